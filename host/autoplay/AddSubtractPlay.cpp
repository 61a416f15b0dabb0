#include "host/autoplay/AddSubtractPlay.h"

#include <algorithm>

#include "core/engine/GameEngine.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/Type1BasicAddSubtract.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/ui/UI_SubmitButton.h"

namespace Quorvel::Autoplay {

using platform::Vec3;
using Quorvel::Config::PlayerDifficultyLevel;
using Quorvel::Engine::Modes::Type1BasicAddSubtract;

namespace {

constexpr int kStillFramesBeforeConfirm = 30;
constexpr double kAnswerAnimation = 0.5;
constexpr double kRespawnStep = 0.2;  // each object sent back, one after another
constexpr double kAfterRespawn = 1.0;
constexpr double kMargin = 1.0;

double Now() { return platform::Time::GameTime(); }

// Where an object taken out of the zone is put down: where it came from when that lies outside
// the zone, else where the other loose objects came from, else in front of the zone.
Vec3 OutsidePoint(const DropZone& zone, const DraggableObject& item, const std::vector<DraggableObject*>& items) {
  const platform::Bounds bounds = zone.GetVolumeBounds();
  auto outside = [&](Vec3 p) { return !zone.ContainsPoint(p); };
  if (outside(item.GetOriginalPosition())) return item.GetOriginalPosition() + Vec3(0, 0.5f, 0);
  for (DraggableObject* other : items)
    if (other && other != &item && outside(other->GetOriginalPosition()))
      return other->GetOriginalPosition() + Vec3(0.6f, 0.5f, 0);
  return bounds.center + Vec3(0, 0.5f, -(bounds.Extents().z + 3.0f));
}

}  // namespace

int AddSubtractPlay::GoalCount(ScriptedChild& child, int target, int start, bool manual) const {
  if (!manual || wrongGiven_ >= static_cast<int>(child.WrongAnswerCount())) return target;
  const int available = static_cast<int>(child.Engine()->GetSpawnedDraggableObjects().size());
  const bool adding = Type1BasicAddSubtract::IsAddition(*child.Round());
  // One off the target, in the operation's direction first, so the confirm button comes up.
  for (int wrong : {adding ? target + 1 : target - 1, adding ? target - 1 : target + 1}) {
    if (wrong < 0 || wrong > available || wrong == target) continue;
    if (adding ? wrong > start : wrong < start) return wrong;
  }
  return target;
}

bool AddSubtractPlay::Act(ScriptedChild& child) {
  auto* engine = child.Engine();
  const auto& round = child.Round();
  if (!engine || !round || !child.SpawnsSettled()) return true;
  const auto zones = engine->GetActiveDropZones();
  if (zones.empty() || !zones.front() || Now() < resumeAt_) return true;
  DropZone& zone = *zones.front();
  const auto& level = engine->CurrentLevel();
  const auto difficulty = level ? level->playerDifficultyLevel : PlayerDifficultyLevel::TT;
  const bool manual = difficulty == PlayerDifficultyLevel::PK || difficulty == PlayerDifficultyLevel::K;
  const int target = Type1BasicAddSubtract::TargetCount(*round);
  const int start = Type1BasicAddSubtract::StartCount(*round);
  const int goal = GoalCount(child, target, start, manual);

  const int count = zone.GetDroppedItemCount();
  stillFrames_ = count == lastCount_ ? stillFrames_ + 1 : 0;
  lastCount_ = count;
  const auto items = engine->GetSpawnedDraggableObjects();
  if (count < goal) {
    // The zone's own list says what it holds: an object sent back keeps its old zone mark.
    const auto inZone = zone.GetDroppedItems();
    for (DraggableObject* item : items)
      if (item && std::find(inZone.begin(), inZone.end(), item) == inZone.end() &&
          child.DragItemTo(*item, DropPointIn(zone, child.RoundDrags())))
        return true;
    return true;
  }
  if (count > goal) {
    for (DraggableObject* item : zone.GetDroppedItems())
      if (item && child.DragItemTo(*item, OutsidePoint(zone, *item, items))) return true;
    return true;
  }
  if (!manual || stillFrames_ < kStillFramesBeforeConfirm) return true;
  auto* input = child.Input();
  UI_SubmitButton* button = input ? input->ConfirmButton() : nullptr;
  if (!button || !child.PressButton(*button)) return true;
  if (goal != target) ++wrongGiven_;
  resumeAt_ = Now() + kAnswerAnimation + kRespawnStep * static_cast<double>(items.size()) + kAfterRespawn + kMargin;
  return true;
}

}  // namespace Quorvel::Autoplay
