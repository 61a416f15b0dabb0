#pragma once

// Internal state of tweens and sequences, shared by the handles, the factories and the manager.
// Game code uses Tween.h, Sequence.h and Tweens.h instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/anim/Ease.h"
#include "platform/base/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace platform {

// How a tween with several loops starts each new loop.
enum class LoopType : std::uint8_t {
  Restart,  // jump back to the start
  Yoyo,     // play backwards, then forwards again
};

namespace tweencore {

// What a tween writes. Transform kinds write the owner's transform directly, so the common
// tweens cost a switch and no callback.
enum class Kind : std::uint8_t {
  Position, PositionY, LocalPosition, LocalPositionY,
  Rotation, LocalRotation,
  LocalScale, PunchScale, ShakeScale,
  Vec4Property,  // float, Vec3, Vec4 and Color through getter and setter, packed in a Vec4
  QuatProperty,
  Value,         // from..to into a per-step callback
  Call,          // no value: a delayed call, or a callback placed in a sequence
  Sequence,
};

struct Core;

// A member of a sequence: where it sits on the sequence's timeline and where it was last drawn.
struct Child {
  std::shared_ptr<Core> core;
  double start = 0;
  double span = 0;   // its delay plus all its loops
  double last = -1;  // local time last drawn at; -1 = not reached in this pass
};

// The rarely used parts of a tween, allocated on first need so the per-frame state stays small.
struct Extra {
  std::function<void()> onComplete, onUpdate, onStepComplete;
  std::function<void()> call;  // a delayed call's or an appended callback's function
  std::function<Vec4()> get4;
  std::function<void(Vec4)> set4;
  std::function<Quat()> getQ;
  std::function<void(Quat)> setQ;
  std::function<void(float)> onStep;
  std::vector<Vec3> shakeKeys;  // offsets at the ends of the shake's segments, made at start
  std::vector<Child> children;  // sequences only, in placement order
  double sequencePos = 0;       // playhead within the current loop
  double lastStart = 0;         // where the latest added member starts (for Join)
};

struct Core {
  Kind kind = Kind::Call;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  bool active = true;
  bool playing = true;
  bool started = false;     // start values captured: at the first update after the delay
  bool unscaled = false;    // runs on the unscaled clock
  bool hasOwner = false;    // an owner was given; its death kills the tween silently
  bool inSequence = false;  // driven by its sequence, not by the manager
  bool atEnd = false;       // reached its end in the current pass (for the end callbacks)
  bool fadeOut = true;      // shake: the offsets shrink towards the end
  bool hasCallbacks = false;
  int loops = 1;            // -1 = endless
  int loop = 0;             // the loop the playhead is in
  float duration = 0;       // one loop, delay excluded
  float delay = 0;
  float param0 = 0;         // punch and shake: segments; Value: from
  float param1 = 0;         // punch: elasticity; shake: randomness in degrees
  std::uint32_t seed = 0;   // shake: its own random stream
  double delayLeft = 0;
  double time = 0;          // playhead, delay excluded, all loops
  double lastClock = 0;     // clock reading of the last update; a tween made mid-frame starts at 0
  Ref<SceneObject> owner;
  const void* target = nullptr;  // optional key for killing by target (a material, say)
  Vec4 from{0.0f}, to{0.0f};
  Quat qfrom{1, 0, 0, 0}, qto{1, 0, 0, 0};
  std::weak_ptr<Core> parent;
  std::unique_ptr<Extra> extra;

  Extra& X() {
    if (!extra) extra = std::make_unique<Extra>();
    return *extra;
  }
};

// Reading of the clock a tween runs on.
double ClockNow(bool unscaled);
// A new tween state on the given owner's world (or the current world when there is no owner),
// registered with that world's tween manager. Null when there is no world to run it, or when the
// owner is a template or already dead.
std::shared_ptr<Core> Create(Kind kind, Ref<SceneObject> owner, float duration);

// The manager's step: moves a top-level tween on by dt of its clock.
void Advance(Core& c, double dt);
// Ends the tween where it stands: no callbacks, no writes. Members of a sequence go with it.
void KillSilently(Core& c);
// Jumps to the end value and runs the end callbacks.
void Complete(Core& c);
// Length of one pass over all loops, delay excluded; infinity for endless loops.
double TotalTime(const Core& c);
}  // namespace tweencore
}  // namespace platform
