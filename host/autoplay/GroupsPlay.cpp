#include "host/autoplay/GroupsPlay.h"

#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

namespace Quorvel::Autoplay {

namespace {

int ValueInZones(const std::vector<DropZone*>& zones) {
  int sum = 0;
  for (DropZone* zone : zones) sum += zone ? zone->GetDroppedItemValueSum() : 0;
  return sum;
}

// Whether some of the values add up to `sum` exactly.
bool Reachable(const std::vector<int>& values, int sum) {
  long long total = 0;
  for (int v : values) total += v > 0 ? v : 0;
  if (sum < 0 || sum > total) return false;  // also keeps the table as small as the objects
  std::vector<bool> can(static_cast<std::size_t>(sum) + 1, false);
  can[0] = true;
  for (int v : values)
    for (int s = sum; s >= v && v > 0; --s)
      if (can[static_cast<std::size_t>(s - v)]) can[static_cast<std::size_t>(s)] = true;
  return can[static_cast<std::size_t>(sum)];
}

}  // namespace

GroupsPlay::GroupsPlay(std::shared_ptr<const Config::RoundData> round) : target_(round ? round->targetCount : 0) {}

bool GroupsPlay::WantsMore(const std::vector<DropZone*>& zones) { return ValueInZones(zones) != target_; }

std::optional<platform::Vec3> GroupsPlay::DropPoint(const DraggableObject& item,
                                                    const std::vector<DraggableObject*>& loose,
                                                    const std::vector<DropZone*>& zones) {
  const int rest = target_ - ValueInZones(zones) - item.GetNumericValue();
  std::vector<int> others;
  for (const DraggableObject* other : loose)
    if (other && other != &item) others.push_back(other->GetNumericValue());
  // Only a group after which the target can still be met exactly.
  if (zones.empty() || !Reachable(others, rest)) return std::nullopt;
  DropZone* zone = zones[static_cast<std::size_t>(drops_++) % zones.size()];
  if (!zone) return std::nullopt;
  return NextPointIn(*zone);
}

// The first group in the zones without which the target can be met again from what is left
// outside; the target is out of reach otherwise.
DraggableObject* GroupsPlay::TakeOut(const std::vector<DraggableObject*>& loose, const std::vector<DropZone*>& zones) {
  const int inZones = ValueInZones(zones);
  std::vector<int> outside;
  for (const DraggableObject* item : loose)
    if (item) outside.push_back(item->GetNumericValue());
  if (inZones == target_ || (inZones < target_ && Reachable(outside, target_ - inZones))) return nullptr;
  DraggableObject* any = nullptr;
  for (DropZone* zone : zones)
    for (DraggableObject* item : zone ? zone->GetDroppedItems() : std::vector<DraggableObject*>{}) {
      if (!item) continue;
      if (!any) any = item;
      std::vector<int> withIt = outside;
      withIt.push_back(item->GetNumericValue());
      if (Reachable(withIt, target_ - inZones + item->GetNumericValue())) return item;
    }
  return any;
}

std::vector<int> GroupsPlay::Answer(const std::vector<DropZone*>&) const { return {target_}; }

}  // namespace Quorvel::Autoplay
