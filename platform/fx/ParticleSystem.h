#pragma once

#include <cstdint>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/base/Math.h"
#include "platform/base/Random.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/World.h"

namespace platform {

// A value drawn per particle: a constant, a range between two constants, or a curve (or a range
// between two curves) over the particle's normalised age.
struct MinMaxCurve {
  enum class Mode { Constant, TwoConstants, Curve, TwoCurves };
  Mode mode = Mode::Constant;
  float constant = 0;
  float constantMin = 0;
  float constantMax = 0;
  float curveMultiplier = 1;
  AnimationCurve curve;     // Curve, and the upper curve of TwoCurves
  AnimationCurve curveMin;  // lower curve of TwoCurves

  MinMaxCurve() = default;
  MinMaxCurve(float value) : constant(value) {}  // NOLINT: a plain number reads as a constant
  static MinMaxCurve Range(float min, float max);
  static MinMaxCurve FromCurve(AnimationCurve c, float multiplier = 1);
  static MinMaxCurve Between(AnimationCurve lower, AnimationCurve upper, float multiplier = 1);

  // `t` is the position on a curve (0..1), `lerp` the per-particle place between min and max.
  float Evaluate(float t, float lerp) const;
  // The constant, the larger of two constants, or a curve's largest key value times the multiplier.
  float ConstantMax() const;
  bool HasCurve() const { return (mode == Mode::Curve || mode == Mode::TwoCurves) && !curve.Keys().empty(); }
  bool HasCurveMin() const { return mode == Mode::TwoCurves && !curveMin.Keys().empty(); }
};

enum class SimulationSpace { Local, World };
// Which scale applies to the emission shape: the whole chain, the object's own, or the shape only
// (taken from the whole chain, as particles are not scaled themselves here).
enum class ScalingMode { Hierarchy, Local, Shape };
enum class StopBehavior { StopEmitting, StopEmittingAndClear };
enum class EmitShape { Point, Sphere, Box };
enum class SheetAnimation { WholeSheet, SingleRow };

struct MainModule {
  float duration = 5;  // seconds of one emission cycle
  bool loop = true;
  MinMaxCurve startLifetime = 5;
  MinMaxCurve startSpeed = 5;
  MinMaxCurve startSize = 1;
  MinMaxCurve startRotation = 0;  // degrees
  Color startColor = Color::kWhite;
  float gravityModifier = 0;  // times 9.81 down the world y axis
  float simulationSpeed = 1;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  ScalingMode scalingMode = ScalingMode::Local;
  bool playOnAwake = true;
  int maxParticles = 1000;
};

struct Burst {
  float time = 0;  // seconds into the cycle
  int count = 1;
};

struct EmissionModule {
  bool enabled = true;
  MinMaxCurve rateOverTime = 10;  // particles per second, evaluated over the cycle
  std::vector<Burst> bursts;
};

struct ShapeModule {
  bool enabled = true;
  EmitShape shape = EmitShape::Point;
  float radius = 1;         // sphere
  Vec3 boxSize{1, 1, 1};    // box
  Vec3 position{0, 0, 0};   // offset of the shape in the system's space
};

// Colour multiplied into the start colour, from `from` at birth to `to` at death.
struct ColorOverLifetimeModule {
  bool enabled = false;
  Color from = Color::kWhite;
  Color to = Color::kWhite;
};

struct TextureSheetModule {
  bool enabled = false;
  int numTilesX = 1;
  int numTilesY = 1;
  SheetAnimation animation = SheetAnimation::WholeSheet;
  int rowIndex = 0;
  float cycleCount = 1;
  // Progress through the frames over the particle's age; by default straight from 0 to 1.
  MinMaxCurve frameOverTime = MinMaxCurve::FromCurve(AnimationCurve::Linear(0, 0, 1, 1));
  int FrameCount() const { return numTilesX * numTilesY; }
};

struct Particle {
  Vec3 position{0, 0, 0};  // in the simulation space
  float rotation = 0;      // degrees
  Vec3 velocity{0, 0, 0};
  float size = 1;
  Color color = Color::kWhite;  // current colour
  float remainingLifetime = 0;
  float startLifetime = 0;
  Color startColor = Color::kWhite;
};

// A particle emitter. Systems advance in FramePhase::Animation on scaled game time (through the
// ParticleSystemService), each drawing from a Random stream of its own so effects never shift
// gameplay draws. "Children" are the systems on the descendants of its object.
//
//  - Play starts a cycle at time 0, or resumes a paused system; it does nothing while playing.
//  - Stop ends emission at once and rewinds the cycle; live particles go on ageing unless cleared.
//  - A one-shot system stops playing by itself once its duration is over and its particles died.
//  - Simulate advances by a span at once (in fixed steps of kFixedStep when asked) and leaves
//    the system paused, so the frame does not advance it again until Play. On a stopped system
//    without restart it only ages the particles there are.
//  - Local space keeps positions in the system's own frame, unscaled; World space keeps world
//    positions, so particles stay behind when the system moves.
//  - playOnAwake plays when the component is enabled on an active object (inside Instantiate for
//    a copy of a template), unless a sibling already called Play or Stop on it in that same
//    activation; disabling it stops it and clears its particles.
//  - A particle emitted within a step is aged by the rest of that step; one whose remaining
//    lifetime reaches 0 is gone.
class ParticleSystem : public Component {
  QV_COMPONENT(ParticleSystem)
 public:
  static void Register();

  static constexpr float kFixedStep = 0.02f;

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  TextureSheetModule textureSheetAnimation;
  // Seeds the stream at each start of a cycle; with useAutoRandomSeed each start takes a fresh seed
  // from a process-wide sequence of its own (not the shared gameplay generator).
  bool useAutoRandomSeed = true;
  std::uint32_t randomSeed = 0;
  bool rendererEnabled = true;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Simulate(float t, bool withChildren = false, bool restart = false, bool fixedTimeStep = true);
  // Emits `count` particles now, whether playing or not.
  void Emit(int count);

  bool IsPlaying() const { return run_->playing && !run_->paused; }
  bool IsPaused() const { return run_->paused; }
  bool IsEmitting() const;
  // Playing, or some particle still alive (in the children too, when asked). Named apart from
  // Component::IsAlive, which tells whether the component itself still exists.
  bool IsEffectAlive(bool withChildren = true) const;
  int ParticleCount() const { return static_cast<int>(run_->particles.size()); }
  const std::vector<Particle>& GetParticles() const { return run_->particles; }
  float PlaybackTime() const { return static_cast<float>(run_->time); }  // seconds into the cycle

  void SetRendererEnabled(bool on) { rendererEnabled = on; }
  bool RendererEnabled() const { return rendererEnabled; }

  // One step of `seconds`; the service calls it every frame for systems that are not paused.
  void Advance(float seconds);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Runtime {
    std::vector<Particle> particles;
    bool playing = false;
    bool paused = false;
    bool cycleStart = false;  // bursts at the cycle's time 0 are still due
    bool steered = false;     // Play or Stop was called since the last disable
    double time = 0;          // seconds into the cycle
    double rateCarry = 0;     // fraction of a particle owed by the rate
    Random random{0};
  };
  std::vector<ParticleSystem*> Family(bool withChildren) const;
  void StartCycle();
  void EmitSegment(double fromLocal, double toLocal, double segmentStart, double stepLength);
  void EmitOne(float age, float cycleFraction);
  void Move(Particle& p, float seconds) const;
  Vec3 Gravity() const;

  // Run-time state is not copied: a copy starts stopped with no particles.
  Transient<Runtime> run_;
};

// Advances every system on an active object, enabled and not paused, in FramePhase::Animation,
// in the order the systems were created.
class ParticleSystemService : public FrameService {
 public:
  explicit ParticleSystemService(World&) {}
  void OnPhase(FramePhase phase, World& world) override;
  void Add(ParticleSystem& system) { systems_.emplace_back(&system); }

 private:
  std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace platform
