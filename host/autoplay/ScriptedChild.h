#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/config/RoundData.h"
#include "host/autoplay/RoundPlay.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/scene/Ref.h"

class DraggableObject;
class UI_NumberSelection;

namespace platform {
class World;
}
namespace Quorvel::Engine {
class GameEngine;
namespace UI {
class PlayerInputController;
}
}  // namespace Quorvel::Engine

namespace Quorvel::Autoplay {

// Plays a running level the way a child does, through the scripted pointer only: it reads where
// the objects, zones and tiles are and what the round asks, drags the needed objects into the
// zones, taps each object while counting and presses number tiles. Counting is built in; the
// other modes' ways of choosing objects, zones and answers are RoundPlay objects. Acts once per frame,
// between the frames the game steps. Behind `quorvel host --autoplay` and `quorvel playthrough`.
class ScriptedChild {
 public:
  // A world someone else steps (the host runtime): call Act() once before each frame. The child
  // plays every level that starts in it, one after another.
  explicit ScriptedChild(platform::World& world);
  ~ScriptedChild();
  ScriptedChild(const ScriptedChild&) = delete;
  ScriptedChild& operator=(const ScriptedChild&) = delete;

  // Numbers pressed before the right one in every round's question; after the third press of a
  // round the child stops, as the question does.
  void SetWrongAnswers(std::vector<int> numbers) { wrongAnswers_ = std::move(numbers); }

  // One action: a step of a queued gesture, or the next thing the round asks for.
  void Act();
  // What the child is waiting for, for failure messages.
  std::string Waiting() const;

  bool LevelCompleted() const { return completed_; }
  // The numbers the pad took, in order, over the whole level.
  const std::vector<int>& PressedNumbers() const { return pressed_; }
  int Drags() const { return drags_; }
  int Taps() const { return taps_; }

 private:
  bool TryAnswer();
  bool TryCount();
  bool TryDrag();
  void QueueDrag(DraggableObject& item, platform::Vec2 pressAt, platform::Vec3 to);
  void QueueWait(int frames);
  platform::Vec2 ScreenOf(platform::Vec3 world) const;
  int ValidCount() const;
  std::vector<int> RightAnswer() const;
  void OnNumberPressed(int number);
  Quorvel::Engine::GameEngine* Engine() const;
  Quorvel::Engine::UI::PlayerInputController* Input() const;
  void Abandon();

  platform::World& world_;
  std::vector<int> wrongAnswers_;
  platform::SubscriptionSet subs_;
  std::vector<platform::Subscription> tapSubs_;
  std::deque<std::function<void()>> script_;  // one step per frame

  std::shared_ptr<Quorvel::Config::RoundData> round_;
  std::unique_ptr<RoundPlay> play_;  // null: the counting play below
  LevelMemory memory_;
  std::vector<int> attemptPresses_;  // numbers of the attempt under way
  int attempts_ = 0;
  int required_ = 0;
  bool completed_ = false;
  std::size_t wrongIndex_ = 0;
  int roundPresses_ = 0;
  bool answeredRight_ = false;
  double nextPressAt_ = 0;
  double spawnStableSince_ = 0;
  std::size_t lastSpawnCount_ = 0;
  std::set<const void*> watched_;
  std::set<const void*> counted_;
  platform::Ref<UI_NumberSelection> pad_;
  platform::Vec3 lastCameraPos_{0, 0, 0};
  int cameraStillFrames_ = 0;
  bool pressing_ = false;  // a press of ours is down
  std::vector<int> pressed_;
  int drags_ = 0;
  int roundDrags_ = 0;
  int taps_ = 0;
};

}  // namespace Quorvel::Autoplay
