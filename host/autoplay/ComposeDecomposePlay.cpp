/*
 * Decides how many objects each zone should hold and then steers the round by comparing the zones'
 * counts with that plan. WantsMore, DropPoint and TakeOut each make sure of the plan first, while
 * Answer reads it as it stands and so relies on one of them having run. The splits used so far
 * live in the level's memory, which is held by reference and must outlive this object.
 */
#include "host/autoplay/ComposeDecomposePlay.h"

#include <functional>
#include <numeric>

#include "platform/base/TextForms.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

namespace Quorvel::Autoplay {

namespace {

// The counts 2 and 3 give "2+3=5". Order matters, so 3 and 2 make a different key and count as a
// new split.
std::string Key(const std::vector<int>& split) {
  std::vector<std::string> parts;
  for (int n : split) parts.push_back(std::to_string(n));
  return platform::Join(parts, "+") + "=" + std::to_string(std::accumulate(split.begin(), split.end(), 0));
}

}  // namespace

ComposeDecomposePlay::ComposeDecomposePlay(const Config::LevelData& level,
                                           std::shared_ptr<const Config::RoundData> round, LevelMemory& memory)
    : difficulty_(level.playerDifficultyLevel), round_(std::move(round)), memory_(memory) {}

std::vector<int> ComposeDecomposePlay::ChooseSplit(int total, int zones, bool even, const std::set<std::string>& made) {
  if (zones <= 0) return {};
  // An even split ignores the splits already made: 6 objects over 2 zones give 3 and 3 each time.
  if (even) return std::vector<int>(static_cast<std::size_t>(zones), total / zones);
  std::vector<int> split(static_cast<std::size_t>(zones), 0);
  std::vector<int> found;
  // Depth-first over the first zones' counts; the last zone takes the rest.
  std::function<bool(std::size_t, int)> fill = [&](std::size_t i, int left) {
    if (i + 1 == split.size()) {
      if (left < 1) return false;
      split[i] = left;
      if (made.contains(Key(split))) return false;
      found = split;
      return true;
    }
    // Small counts come first. With 4 objects, 2 zones and "1+3=4" already made, n = 1 is refused
    // and n = 2 leaves 2, so the result is 2 and 2. At n = left nothing remains for the next zone,
    // and that branch fails.
    for (int n = 1; n <= left; ++n) {
      split[i] = n;
      if (fill(i + 1, left - n)) return true;
    }
    return false;
  };
  // The search fails when each split has been made or there are fewer objects than zones.
  // Everything then goes into the first zone: 2 objects over 3 zones become 2, 0, 0.
  if (fill(0, total)) return found;
  std::vector<int> fallback(static_cast<std::size_t>(zones), 0);
  fallback[0] = total;
  return fallback;
}

void ComposeDecomposePlay::Plan(std::size_t zones) {
  // The plan holds as long as the number of zones does, which also keeps its indexes in step with
  // the zone list. A split is recorded as made when it is planned, not when the round is
  // completed.
  if (plan_.size() == zones) return;
  const int total = round_ ? round_->GetTotalManipulativeCount() : 0;
  const bool even = round_ && round_->forcedEvenDistribution;
  plan_ = ChooseSplit(total, static_cast<int>(zones), even, memory_.splitsMade);
  memory_.splitsMade.insert(Key(plan_));
}

bool ComposeDecomposePlay::WantsMore(const std::vector<DropZone*>& zones) {
  Plan(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (zones[i] && zones[i]->GetDroppedItemCount() < plan_[i]) return true;
  return false;
}

std::optional<platform::Vec3> ComposeDecomposePlay::DropPoint(const DraggableObject&, const std::vector<DraggableObject*>&,
                                                              const std::vector<DropZone*>& zones) {
  Plan(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (zones[i] && zones[i]->GetDroppedItemCount() < plan_[i]) return NextPointIn(*zones[i]);
  return std::nullopt;
}

DraggableObject* ComposeDecomposePlay::TakeOut(const std::vector<DraggableObject*>&,
                                              const std::vector<DropZone*>& zones) {
  Plan(zones.size());
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (!zones[i] || zones[i]->GetDroppedItemCount() <= plan_[i]) continue;
    const auto items = zones[i]->GetDroppedItems();
    // Searches from the end of the zone's list and skips frozen objects; if all are frozen, the
    // next overfull zone is tried.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (*it && !(*it)->IsDragFrozen()) return *it;
  }
  return nullptr;
}

std::vector<int> ComposeDecomposePlay::Answer(const std::vector<DropZone*>& zones) const {
  if (difficulty_ == Config::PlayerDifficultyLevel::K) return plan_;
  const int total = round_ ? round_->GetTotalManipulativeCount() : 0;
  // Below K the answer is one number, the share of a single zone: 6 objects over 2 zones give 3.
  // Without zones it is 0, which avoids a division by zero.
  return {zones.empty() ? 0 : total / static_cast<int>(zones.size())};
}

}  // namespace Quorvel::Autoplay
