/*
 * Plays rounds through the scripted pointer, one small step per call of Act. Round events reset
 * the per-round state and choose a RoundPlay; Act then runs the next queued step of a gesture, or,
 * with the queue empty, lets the play take the turn or tries answering, counting and dragging in
 * that order. Longer gestures are queued in script_ as one closure per call, so no new decision is
 * made until the last one has finished. Presses and counts are booked from the game's own events,
 * not from the taps, so a tap that misses is tried again.
 */
#include "host/autoplay/ScriptedChild.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/content/ContentRegistry.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/CountingPhaseState.h"
#include "platform/base/Time.h"
#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/ui/UI_NumberButton.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "presentation/ui/UI_SubmitButton.h"
#include "platform/scene/World.h"

namespace Quorvel::Autoplay {

using platform::Vec2;
using platform::Vec3;
using Quorvel::Engine::RoundEvents;

namespace {

constexpr int kDragMoveFrames = 30;  // slow enough not to shove the objects already there
constexpr int kHoldStillFrames = 20;  // a release at rest drops dead, no throw
constexpr int kSettleFrames = 60;
constexpr double kSpawnSettleSeconds = 0.75;
constexpr int kCameraStillFramesBeforeTap = 3;
// Wrong answers use these up too: with two of them the third attempt is the right one, with three
// or more the right one is not reached.
constexpr int kMaxAttempts = 3;  // the question's attempts
constexpr double kPanelResetSeconds = 2.5;

double Now() { return platform::Time::GameTime(); }

// A screen point whose pointer ray meets the item first, if any: objects lie on one another
// and some roll out of view.
std::optional<Vec2> ReachablePoint(DraggableObject& item, const std::function<Vec2(Vec3)>& screenOf) {
  auto* camera = platform::Camera::Main();
  if (!camera) return std::nullopt;
  // Objects on these two layers neither block the ray nor count as a hit.
  const platform::LayerMask mask =
      ~(platform::LayerMask::Of(platform::Layers::kIgnoreRaycast) | platform::LayerMask::Of(platform::Layers::kUI));
  const Vec3 c = item.GetTransform().Position();
  // The centre is tried first, then points 0.3 units off it, so an object whose middle is covered
  // can still be taken by an edge that shows.
  for (Vec3 d : {Vec3(0, 0, 0), Vec3(0, 0.3f, 0), Vec3(0.3f, 0, 0), Vec3(-0.3f, 0, 0), Vec3(0, 0, -0.3f),
                 Vec3(0, 0, 0.3f), Vec3(0.3f, 0.3f, -0.3f), Vec3(-0.3f, 0.3f, -0.3f)}) {
    const Vec2 screen = screenOf(c + d);
    if (screen.x < 0 || screen.y < 0 || screen.x >= platform::Screen::Width() || screen.y >= platform::Screen::Height())
      continue;
    const auto hit = platform::Physics::Raycast(camera->ScreenPointToRay(screen), std::numeric_limits<float>::infinity(),
                                                mask, platform::QueryTriggers::Ignore);
    // The collider hit may sit on a child object, so the owner is looked up through its parents;
    // another object in front fails the comparison.
    if (hit && hit->object && hit->object->GetComponentInParent<DraggableObject>() == &item) return screen;
  }
  return std::nullopt;
}

}  // namespace

ScriptedChild::ScriptedChild(platform::World& world) : world_(world) {
  platform::Pointer::Current();  // the scripted source is in place before the first press
  // script_ is not cleared here, so a gesture still under way when the round starts is finished
  // before the new round is played.
  subs_ += RoundEvents::OnRoundStart.Subscribe([this](const RoundEvents::RoundStartEventArgs& e) {
    round_ = e.RoundData();
    // A target of 5 requires 5; a target of 0 with 7 manipulatives requires 7. The value is at
    // least 1, also when there is no round data.
    required_ = round_ ? (round_->targetCount > 0 ? round_->targetCount
                                                  : std::max(1, round_->GetTotalManipulativeCount()))
                       : 1;
    // Reset first, so that without an engine or a level no play of the previous round stays in
    // use.
    play_.reset();
    if (auto* engine = Engine())
      if (const auto& level = engine->CurrentLevel()) play_ = MakeRoundPlay(*level, round_, memory_);
    attemptPresses_.clear();
    attempts_ = 0;
    // Starting over at the first entry makes the child give the whole list of wrong answers again
    // in every round.
    wrongIndex_ = 0;
    roundPresses_ = 0;
    roundDrags_ = 0;
    answeredRight_ = false;
    nextPressAt_ = 0;
    lastSpawnCount_ = 0;
    spawnStableSince_ = Now();
    // These sets hold plain object pointers, which mean nothing once the round's objects are
    // replaced.
    watched_.clear();
    counted_.clear();
    tapSubs_.clear();
  });
  subs_ += RoundEvents::OnRoundInit.Subscribe([this](const RoundEvents::RoundInitEventArgs&) {
    completed_ = false;
    // Cleared on init rather than on round start, so that what the plays remember carries over
    // from round to round.
    memory_ = LevelMemory{};
  });
  subs_ += Quorvel::Engine::GameEngine::OnLevelCompletedSignal.Subscribe([this] { completed_ = true; });
}

ScriptedChild::~ScriptedChild() = default;

// Describes where the round stands, for reporting a run that is stuck. The pressed count spans
// rounds, since pressed_ is not reset with the round, while the counted one belongs to this round.
std::string ScriptedChild::Waiting() const {
  if (!round_) return "waiting for the first round to start";
  std::string what = "in round " + std::to_string(round_->roundIndex) + " (required " + std::to_string(required_) +
                     ", in zones " + std::to_string(ValidCount()) + ", counted " + std::to_string(counted_.size()) +
                     ", pressed " + std::to_string(pressed_.size()) + ")";
  if (CountingPhaseState::IsActive()) what += " counting";
  if (auto* engine = Engine())
    for (DraggableObject* item : engine->GetSpawnedDraggableObjects()) {
      if (!item || item->IsInDropZone()) continue;
      const Vec3 p = item->GetTransform().Position();
      what += "; outside a zone at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
      what += " worth " + std::to_string(item->GetNumericValue());
      if (item->IsDragFrozen()) what += " frozen";
      if (item->IsBeingDragged()) what += " held";
    }
  return what;
}

// Looked up anew on each call instead of cached, so an engine that has gone away shows as null;
// Act relies on that to notice the end of a level.
Quorvel::Engine::GameEngine* ScriptedChild::Engine() const {
  return world_.FindFirst<Quorvel::Engine::GameEngine>(true);
}

Quorvel::Engine::UI::PlayerInputController* ScriptedChild::Input() const {
  return world_.FindFirst<Quorvel::Engine::UI::PlayerInputController>(true);
}

// The level went away under the child (the host cleaned the activity up): drop the gesture
// under way and wait for the next level's first round.
void ScriptedChild::Abandon() {
  script_.clear();
  // The queued release has just been dropped with the script, so the pointer would stay down into
  // the next level without this.
  if (pressing_) platform::Pointer::Scripted()->Release();
  pressing_ = false;
  // With no round, Act does nothing but track the camera until the next round start sets one.
  round_.reset();
  pad_ = {};
  watched_.clear();
  counted_.clear();
  tapSubs_.clear();
}

void ScriptedChild::Act() {
  if (round_ && !Engine()) {
    Abandon();
    return;
  }
  if (auto* camera = platform::Camera::Main()) {
    const Vec3 p = camera->GetTransform().Position();
    // Counted ahead of the script, so frames spent waiting in a gesture add to the still time as
    // well. Any move of 0.0001 or more starts again from 0.
    cameraStillFrames_ = glm::distance(p, lastCameraPos_) < 1e-4f ? cameraStillFrames_ + 1 : 0;
    lastCameraPos_ = p;
  }
  if (!script_.empty()) {
    // Taken off the queue before it runs, so the queue is already consistent if the step itself
    // changes it.
    auto step = std::move(script_.front());
    script_.pop_front();
    step();
    return;
  }
  if (!round_) return;
  if (play_ && play_->Act(*this)) return;
  // Both also return true when they merely wait, which keeps the child from dragging while a
  // question or the counting phase is open.
  if (TryAnswer() || TryCount()) return;
  TryDrag();
}

// The depth is dropped. Without a camera the result is (0, 0), which is a real screen corner and
// not a sign of failure.
Vec2 ScriptedChild::ScreenOf(Vec3 world) const {
  auto* camera = platform::Camera::Main();
  if (!camera) return Vec2(0, 0);
  const Vec3 s = camera->WorldToScreenPoint(world);
  return Vec2(s.x, s.y);
}

// Each empty step uses up one call of Act, during which nothing new is decided.
void ScriptedChild::QueueWait(int frames) {
  for (int i = 0; i < frames; ++i) script_.emplace_back([] {});
}

// False means that no number pad is showing; true means that the turn is spent, whether or not
// anything was pressed.
bool ScriptedChild::TryAnswer() {
  auto* input = Input();
  if (!input || !input->IsNumberSelectionActive()) return false;
  UI_NumberSelection* pad = input->GetNumberSelection();
  if (!pad || !pad->Object().ActiveInHierarchy()) return false;
  // Subscribing once per pad matters: a second subscription would book each press twice and end a
  // two-number attempt after one.
  if (pad_.Get() != pad) {
    pad_ = platform::Ref<UI_NumberSelection>(pad);
    subs_ += pad->OnButtonClicked->Subscribe([this](int number) { OnNumberPressed(number); });
  }
  if (answeredRight_ || attempts_ >= kMaxAttempts) return true;
  if (Now() < nextPressAt_) return true;
  const std::vector<int> right = RightAnswer();
  // On the panel, as a child watches it: an attempt starts once its blanks show, and is handed
  // in with the submit button once the numbers stand in them.
  if (PanelSubmitButton()) {
    const int blanks = input->GetEquationPanelComponent()->GetQuestionMarkCount();
    if (attemptPresses_.empty() && blanks == 0) return true;
    // This check also keeps `slot` below within `right`: a full attempt waits here for its submit,
    // while without a submit button OnNumberPressed has already closed and emptied it.
    if (attemptPresses_.size() >= right.size()) {
      if (blanks == 0 && PressPanelSubmit()) {
        EndAttempt();
        nextPressAt_ += kPanelResetSeconds;  // a wrong answer's blanks come back a while after it
      }
      return true;
    }
  }
  // A wrong attempt gets its wrong number in the first slot; the other slots are right.
  const std::size_t slot = attemptPresses_.size();
  // With the right answer {2, 3} and the wrong answers {7}, the first attempt presses 7 and 3, the
  // second 2 and 3.
  PressPadNumber(wrongIndex_ < wrongAnswers_.size() && slot == 0 ? wrongAnswers_[wrongIndex_] : right[slot]);
  return true;  // pressed, or the tile is not up yet
}

// Asked again for each press, since a play may derive its answer from what the zones hold. An
// empty answer, or no play, falls back to required_, so the result has at least one number.
std::vector<int> ScriptedChild::RightAnswer() const {
  std::vector<int> answer;
  if (auto* engine = Engine(); play_ && engine) answer = play_->Answer(engine->GetActiveDropZones());
  if (answer.empty()) answer.push_back(required_);
  return answer;
}

// An attempt is judged once it has a number for every blank of the answer, and, where the
// equation panel is up with a submit button, once that is pressed.
void ScriptedChild::OnNumberPressed(int number) {
  pressed_.push_back(number);
  ++roundPresses_;
  attemptPresses_.push_back(number);
  // Leaves a short gap between the numbers of one attempt; EndAttempt replaces it with a longer
  // one.
  nextPressAt_ = Now() + 0.3;
  if (attemptPresses_.size() < RightAnswer().size() || PanelSubmitButton()) return;
  EndAttempt();
}

void ScriptedChild::EndAttempt() {
  ++attempts_;
  // The whole sequence must match in order. The wrong-answer index moves on only after a failed
  // attempt, and the presses are cleared after the comparison that needs them.
  if (attemptPresses_ == RightAnswer()) {
    answeredRight_ = true;
  } else if (wrongIndex_ < wrongAnswers_.size()) {
    ++wrongIndex_;
  }
  attemptPresses_.clear();
  float delay = 1.0f;
  if (auto tuning = Quorvel::Content::ContentRegistry::GameTuningConfig()) delay = tuning->incorrectAttemptDelay;
  // A configured delay of 2 gives 2.5 s; one below 1, or no tuning at all, gives 1.5 s. After a
  // panel submit, TryAnswer adds kPanelResetSeconds, making 4 s of the latter.
  nextPressAt_ = Now() + std::max(delay, 1.0f) + 0.5;  // the next attempt opens after the wrong answer's pause
}

// Doubles as the test for which way an attempt ends: null, for whatever reason, means that the
// last number closes it, a button means that a submit is needed.
UI_SubmitButton* ScriptedChild::PanelSubmitButton() const {
  auto* input = Input();
  if (!input || !input->IsEquationPanelActive()) return nullptr;
  auto* panel = dynamic_cast<UI_EquationPanel*>(input->GetEquationPanelComponent());
  platform::SceneObject* submit = panel ? panel->ui_eqationSubmitButton.Get() : nullptr;
  return submit ? submit->GetComponent<UI_SubmitButton>() : nullptr;
}

bool ScriptedChild::PressPanelSubmit() {
  UI_SubmitButton* button = PanelSubmitButton();
  return button && PressButton(*button);
}

// False while the button is hidden or animating, with nothing tapped or queued, so the caller can
// simply try again on a later turn.
bool ScriptedChild::PressButton(UI_SubmitButton& button) {
  if (!button.Object().ActiveInHierarchy() || button.IsAnimating()) return false;
  platform::Pointer::Scripted()->Tap(ScreenOf(button.GetTransform().Position()));
  ++confirmPresses_;
  QueueWait(10);
  return true;
}

// True only says that a tile was tapped. The number joins the attempt when the pad reports the
// click, and the ten waiting steps give that time to happen before the next decision.
bool ScriptedChild::PressPadNumber(int number) {
  auto* input = Input();
  UI_NumberSelection* pad = input ? input->GetNumberSelection() : nullptr;
  if (!pad || !pad->Object().ActiveInHierarchy() || pad->IsAnimatingButtonsIn() || pad->IsProcessingAnswer())
    return false;
  for (UI_NumberButton* tile : pad->GetNumberButtons()) {
    if (!tile || tile->buttonNumber != number || !tile->Object().ActiveInHierarchy()) continue;
    platform::Pointer::Scripted()->Tap(ScreenOf(tile->GetTransform().Position()));
    QueueWait(10);
    return true;
  }
  return false;
}

// Has to be asked turn after turn, because it is this call that notices a changed count and
// restarts the 0.75 s. Too few objects for the round fail even when the count is steady.
bool ScriptedChild::SpawnsSettled() {
  auto* engine = Engine();
  if (!engine || !round_) return false;
  const auto items = engine->GetSpawnedDraggableObjects();
  if (items.size() != lastSpawnCount_) {
    lastSpawnCount_ = items.size();
    spawnStableSince_ = Now();
  }
  if (static_cast<int>(items.size()) < round_->GetTotalManipulativeCount()) return false;
  return Now() - spawnStableSince_ >= kSpawnSettleSeconds;
}

// For plays that take their own turns. False means that nothing was pressed or queued, so the play
// can go on to another object in the same turn.
bool ScriptedChild::DragItemTo(DraggableObject& item, Vec3 to) {
  if (item.IsBeingDragged() || item.IsBeingMovedProgrammatically() || item.IsDragFrozen()) return false;
  auto screenOf = [this](Vec3 p) { return ScreenOf(p); };
  auto screen = ReachablePoint(item, screenOf);
  if (!screen) return false;
  QueueDrag(item, *screen, to);
  return true;
}

bool ScriptedChild::TryCount() {
  if (!CountingPhaseState::IsActive()) return false;
  auto* engine = Engine();
  auto* camera = platform::Camera::Main();
  // A tap is aimed through the camera, so one sent while it still moves could land beside the
  // object.
  if (!engine || !camera || cameraStillFrames_ < kCameraStillFramesBeforeTap) return true;
  const auto items = engine->GetSpawnedDraggableObjects();
  // A tap counts the object the pointer ray meets first, so every object is watched.
  for (DraggableObject* item : items)
    if (item && item->IsInCountingPhase() && watched_.insert(item).second)
      tapSubs_.push_back(item->OnTapped->Subscribe([this, item](DraggableObject&) { counted_.insert(item); }));
  DraggableObject* fallback = nullptr;
  auto screenOf = [this](Vec3 p) { return ScreenOf(p); };
  for (DraggableObject* item : items) {
    // An object leaves the running only once its own tap event has come, so whichever object a tap
    // really reached is the one marked.
    if (!item || !item->IsInCountingPhase() || counted_.count(item)) continue;
    if (!fallback) fallback = item;
    if (auto screen = ReachablePoint(*item, screenOf)) {
      platform::Pointer::Scripted()->Tap(*screen);
      ++taps_;
      QueueWait(6);
      return true;
    }
  }
  if (fallback) {  // hidden under the others: a tap anywhere on it still reaches the top one
    platform::Pointer::Scripted()->Tap(ScreenOf(fallback->GetTransform().Position()));
    ++taps_;
    QueueWait(6);
  }
  return true;
}

// Counts objects, not their values. With zones holding 2 and 3 the result is 5 when the round
// counts across zones, otherwise 2, from the first zone alone.
int ScriptedChild::ValidCount() const {
  auto* engine = Engine();
  if (!engine) return 0;
  const auto zones = engine->GetActiveDropZones();
  if (zones.empty()) return 0;
  if (round_ && round_->countAcrossAllDropZones) {
    int sum = 0;
    for (DropZone* z : zones) sum += z ? z->GetDroppedItemCount() : 0;
    return sum;
  }
  return zones.front() ? zones.front()->GetDroppedItemCount() : 0;
}

// Starts at most one drag per call. The zones are looked at afresh after it has settled, so an
// object that missed is still loose and gets picked again.
bool ScriptedChild::TryDrag() {
  auto* engine = Engine();
  if (!engine || DraggableObject::AreDraggableObjectsFrozen() || !SpawnsSettled()) return false;
  const auto items = engine->GetSpawnedDraggableObjects();
  const auto zones = engine->GetActiveDropZones();
  if (zones.empty() || !zones.front()) return false;
  auto screenOf = [this](Vec3 p) { return ScreenOf(p); };
  if (play_) {
    std::vector<DraggableObject*> loose;
    for (DraggableObject* item : items)
      if (item && !item->IsInDropZone()) loose.push_back(item);
    // One pushed or bounced in where it spoils the round goes back to where it came from.
    if (DraggableObject* out = play_->TakeOut(loose, zones))
      if (auto screen = ReachablePoint(*out, screenOf)) {
        QueueDrag(*out, *screen, out->GetOriginalPosition());
        return true;
      }
  }
  // A play decides by its own rule; the built-in counting stops as soon as enough objects are in.
  if (play_ ? !play_->WantsMore(zones) : ValidCount() >= required_) return false;
  for (DraggableObject* item : items) {
    if (!item || item->IsInDropZone() || item->IsBeingDragged() || item->IsBeingMovedProgrammatically() ||
        item->IsDragFrozen())
      continue;
    auto screen = ReachablePoint(*item, screenOf);
    if (!screen) continue;  // out of view or under another: take the next one
    if (play_) {
      std::vector<DraggableObject*> loose;
      for (DraggableObject* other : items)
        if (other && !other->IsInDropZone()) loose.push_back(other);
      // The play may refuse this object where another would fit, so a refusal moves on to the next
      // one instead of ending the turn.
      const auto to = play_->DropPoint(*item, loose, zones);
      if (!to) continue;
      QueueDrag(*item, *screen, *to);
      return true;
    }
    // Fill the zones in turn; each drop of the round a little apart from the last.
    const int n = roundDrags_;
    // With two zones, drags 0, 1 and 2 go to the first, second and first. n counts drags begun,
    // not objects landed, so a miss still moves on to the next zone and point.
    DropZone* zone = round_->countAcrossAllDropZones ? zones[static_cast<std::size_t>(n) % zones.size()] : zones.front();
    QueueDrag(*item, *screen, DropPointIn(*zone, n));
    return true;
  }
  return false;
}

// Presses at once and queues the rest: 30 moves, 20 still steps, the release and 60 settling
// steps, so 111 calls of Act pass before the next decision.
void ScriptedChild::QueueDrag(DraggableObject& item, Vec2 pressAt, Vec3 to) {
  ++drags_;
  ++roundDrags_;
  const Vec3 from = item.GetTransform().Position();
  platform::Pointer::Scripted()->Press(pressAt);
  pressing_ = true;
  // The object may disappear during the drag; the moves then go on at the height of the straight
  // path instead of reading it.
  platform::Ref<DraggableObject> held(&item);
  for (int i = 1; i <= kDragMoveFrames; ++i) {
    // i starts at 1 and ends at kDragMoveFrames, so step 15 is halfway and step 30 lies exactly on
    // `to`.
    const Vec3 p = glm::mix(from, to, static_cast<float>(i) / kDragMoveFrames);
    // Aim on the plane the object is carried on, so it ends above the drop point.
    script_.emplace_back([this, p, held] {
      const float y = held ? held->GetTransform().Position().y : p.y;
      platform::Pointer::Scripted()->MoveTo(ScreenOf(Vec3(p.x, y, p.z)));
    });
  }
  QueueWait(kHoldStillFrames);
  script_.emplace_back([this] {
    platform::Pointer::Scripted()->Release();
    // Tells Abandon that there is no longer a press to let go of.
    pressing_ = false;
  });
  QueueWait(kSettleFrames);
}

}  // namespace Quorvel::Autoplay
