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
class DropZone;
class UI_NumberSelection;
class UI_SubmitButton;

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
// zones, taps each object while counting, presses number tiles and push buttons. Counting is
// built in; the other modes' ways of playing are RoundPlay objects: some only choose objects,
// zones and answers, others take the child's turn through the helpers below. Acts once per
// frame, between the frames the game steps. Behind `quorvel host --autoplay` and
// `quorvel playthrough`.
class ScriptedChild {
 public:
  // A world someone else steps (the host runtime): call Act() once before each frame. The child
  // plays every level that starts in it, one after another.
  explicit ScriptedChild(platform::World& world);
  ~ScriptedChild();
  ScriptedChild(const ScriptedChild&) = delete;
  ScriptedChild& operator=(const ScriptedChild&) = delete;

  // Numbers pressed before the right one in every round's question; after the third attempt of
  // a round the child stops, as the question does. Where a round asks by a confirm or a drop, as
  // many wrong answers are given there.
  void SetWrongAnswers(std::vector<int> numbers) { wrongAnswers_ = std::move(numbers); }
  std::size_t WrongAnswerCount() const { return wrongAnswers_.size(); }

  // One action: a step of a queued gesture, or the next thing the round asks for.
  void Act();
  // What the child is waiting for, for failure messages.
  std::string Waiting() const;

  bool LevelCompleted() const { return completed_; }
  // The numbers the pad took, in order, over the whole level.
  const std::vector<int>& PressedNumbers() const { return pressed_; }
  int Drags() const { return drags_; }
  int Taps() const { return taps_; }
  // Presses of the confirm button and of the equation panel's submit button, over the level.
  int ConfirmPresses() const { return confirmPresses_; }

  // --- what the modes' ways of playing share
  const std::shared_ptr<Quorvel::Config::RoundData>& Round() const { return round_; }
  Quorvel::Engine::GameEngine* Engine() const;
  Quorvel::Engine::UI::PlayerInputController* Input() const;
  // Every object of the round is there and has lain still a moment.
  bool SpawnsSettled();
  // Carries the item to `to` (slowly, released at rest) when the pointer can reach it.
  bool DragItemTo(DraggableObject& item, platform::Vec3 to);
  int RoundDrags() const { return roundDrags_; }
  // Taps a push button where it stands, when it is up.
  bool PressButton(UI_SubmitButton& button);
  // The equation panel's submit button, when the panel is up with one.
  bool PressPanelSubmit();
  // Presses the pad's tile of that number, when it is up.
  bool PressPadNumber(int number);
  void QueueWait(int frames);

 private:
  bool TryAnswer();
  bool TryCount();
  bool TryDrag();
  void QueueDrag(DraggableObject& item, platform::Vec2 pressAt, platform::Vec3 to);
  platform::Vec2 ScreenOf(platform::Vec3 world) const;
  int ValidCount() const;
  std::vector<int> RightAnswer() const;
  void OnNumberPressed(int number);
  UI_SubmitButton* PanelSubmitButton() const;
  void EndAttempt();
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
  int confirmPresses_ = 0;
};

}  // namespace Quorvel::Autoplay
