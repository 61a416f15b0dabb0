/*
 * Works out which object and zone a guidance should use by filtering the round's copied lists
 * afresh on each call, so an answer follows the zones' dropped lists as they stand at that moment.
 * The tests for usable and placed objects split the copy into an unplaced and a placed list, and
 * the drag, reverse-drag and tapping choices build on those two. A zone's position in the copy is
 * also its index in the round data, so the two must come from the same round. Among the choices,
 * only the tapping one changes state: it records what it returned.
 */
#include "presentation/tutorial/TutorialObjectTracker.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

using namespace platform;

namespace Quorvel::Tutorial {

namespace {

template <class T>
std::vector<Ref<T>> Copy(const std::vector<T*>& list) {
  // Keeps order, nulls and duplicates, so an element has the same index in the copy as in the
  // source list.
  return std::vector<Ref<T>>(list.begin(), list.end());
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  // The separator is added only once there is text before it: one name gives "a", two give "a, b".
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

void TutorialObjectTracker::Register() {
  // Only debugMode is registered as a field; the lists and the round data are filled at run time.
  ComponentRegistry::Instance()
      .Register<TutorialObjectTracker>("TutorialObjectTracker")
      .Field("debugMode", &TutorialObjectTracker::debugMode);
}

void TutorialObjectTracker::Debug(const std::string& message) const {
  if (debugMode) Log::Info("[TutorialObjectTracker] " + message);
}

// Zones and round data are replaced together because GetAppropriateDraggableForZone uses one index
// for both; changing one alone would match names against the wrong zone. Round data may be null:
// then no zone names an object and drag pairs come from the fallback.
void TutorialObjectTracker::InitializeForRound(const std::vector<DropZone*>& dropZones,
                                               const std::vector<DraggableObject*>* draggables,
                                               std::shared_ptr<const Quorvel::Config::RoundData> roundData) {
  *availableDropZones = Copy(dropZones);
  if (draggables) *availableDraggables = Copy(*draggables);
  *currentRoundData = std::move(roundData);
  alreadyTargetedForTapping->clear();
  Debug(fmt::format("Initialized tracking - DropZones: {}, Draggables: {}", availableDropZones->size(),
                    availableDraggables->size()));
}

void TutorialObjectTracker::InitializeForRound(const std::vector<Ref<DropZone>>& dropZones,
                                               const std::vector<DraggableObject*>* draggables,
                                               std::shared_ptr<const Quorvel::Config::RoundData> roundData) {
  std::vector<DropZone*> zones;
  // A dead handle is pushed as null instead of being skipped. With zones A, gone, C, the last
  // keeps index 2 and so still reads its own names from the round data.
  for (const Ref<DropZone>& zone : dropZones) zones.push_back(zone.Get());
  InitializeForRound(zones, draggables, std::move(roundData));
}

void TutorialObjectTracker::Initialize(bool debug) { debugMode = debug; }

// Leaves zones, round data and tapping targets alone, so an object already pointed at keeps its
// mark when the list is refreshed.
void TutorialObjectTracker::UpdateDraggableObjects(const std::vector<DraggableObject*>& draggables) {
  *availableDraggables = Copy(draggables);
  Debug(fmt::format("Updated draggables list - Count: {}", availableDraggables->size()));
}

void TutorialObjectTracker::ClearTappingTargets() {
  alreadyTargetedForTapping->clear();
  Debug("Cleared tapping targets");
}

// Counts entries, not usable objects: missing, inactive and repeated ones are included.
std::pair<int, int> TutorialObjectTracker::GetObjectCounts() const {
  return {static_cast<int>(availableDraggables->size()), static_cast<int>(availableDropZones->size())};
}

bool TutorialObjectTracker::IsUsable(const DraggableObject* draggable) {
  // The order matters: the scene object is asked for only after the component is known to exist
  // and be alive. An inactive parent also makes the object unusable.
  return draggable && draggable->IsAlive() && draggable->Object().ActiveInHierarchy();
}

bool TutorialObjectTracker::IsObjectInDropZone(const DraggableObject* draggable, const DropZone* zone) const {
  // Null is refused before the search, so an emptied handle in the dropped list is never compared
  // with a null object.
  if (!draggable || !zone || !zone->IsAlive()) return false;
  const auto& items = zone->DroppedItemsView();
  return std::any_of(items.begin(), items.end(), [draggable](const Ref<DraggableObject>& r) { return r == draggable; });
}

bool TutorialObjectTracker::IsPlaced(const DraggableObject* draggable) const {
  return GetDropZoneContainingDraggable(draggable) != nullptr;
}

// If several zones list the object, the first in round order wins.
DropZone* TutorialObjectTracker::GetDropZoneContainingDraggable(const DraggableObject* draggable) const {
  for (const Ref<DropZone>& zone : *availableDropZones)
    if (IsObjectInDropZone(draggable, zone.Get())) return zone.Get();
  return nullptr;
}

// With no zones, nothing counts as placed and every usable object is returned. Repeated entries
// stay repeated here, unlike in GetPlacedDraggables.
std::vector<DraggableObject*> TutorialObjectTracker::GetUnplacedDraggables() const {
  std::vector<DraggableObject*> out;
  for (const Ref<DraggableObject>& d : *availableDraggables)
    if (IsUsable(d.Get()) && !IsPlaced(d.Get())) out.push_back(d.Get());
  Debug(fmt::format("Found {} unplaced draggables out of {} total", out.size(), availableDraggables->size()));
  return out;
}

// The search in the output keeps each object once: a copy holding A, A, B with both placed gives
// A, B. The order is that of the copy, which sets the turn order for tapping.
std::vector<DraggableObject*> TutorialObjectTracker::GetPlacedDraggables() const {
  std::vector<DraggableObject*> out;
  for (const Ref<DraggableObject>& d : *availableDraggables)
    if (IsUsable(d.Get()) && IsPlaced(d.Get()) && std::find(out.begin(), out.end(), d.Get()) == out.end())
      out.push_back(d.Get());
  Debug(fmt::format("Found {} placed draggables out of {} total", out.size(), availableDraggables->size()));
  return out;
}

bool TutorialObjectTracker::HasObjectsForDragTutorial() const {
  std::size_t unplaced = GetUnplacedDraggables().size();
  // Locked zones count here too, so true does not promise an open zone; GetFirstAvailableObjects
  // can still find no pair.
  bool result = unplaced > 0 && !availableDropZones->empty();
  Debug(fmt::format("HasObjectsForDragTutorial - unplacedDraggables: {}, dropZones: {}, result: {}", unplaced,
                    availableDropZones->size(), ToText(result)));
  return result;
}

bool TutorialObjectTracker::HasObjectsForReverseDragTutorial() const {
  return !GetPlacedDraggables().empty() && !availableDropZones->empty();
}

// Zone order decides before object order. With zone 0 locked, zone 1 naming B, and A and B
// unplaced in that order, zone 0 is skipped and the result is B with zone 1. If zone 1 names
// neither, the fallback gives A with zone 1.
std::pair<DraggableObject*, DropZone*> TutorialObjectTracker::GetFirstAvailableObjects() const {
  if (!HasObjectsForDragTutorial()) return {nullptr, nullptr};
  for (std::size_t i = 0; i < availableDropZones->size(); ++i) {
    DropZone* zone = (*availableDropZones)[i].Get();
    if (zone && zone->IsLocked()) {
      Debug(fmt::format("Skipping locked drop zone {}", i));
      continue;
    }
    if (DraggableObject* found = GetAppropriateDraggableForZone(static_cast<int>(i))) {
      Debug(fmt::format("Found appropriate draggable {} for drop zone {}", found->Object().Name(), i));
      return {found, zone};
    }
  }
  // No zone names an unplaced object: the first unplaced one goes to the first open zone, even
  // when that zone will refuse it.
  DropZone* open = GetFirstAvailableDropZone();
  std::vector<DraggableObject*> unplaced = GetUnplacedDraggables();
  // The open zone is null when every zone is locked, even though the check at the top passed.
  if (!open || unplaced.empty()) return {nullptr, nullptr};
  Debug("Using fallback: first unplaced draggable " + unplaced.front()->Object().Name() + " for unlocked drop zone");
  return {unplaced.front(), open};
}

// Null covers missing round data, a bad index, no names for the zone and no match; the caller
// treats them alike and tries the next zone.
DraggableObject* TutorialObjectTracker::GetAppropriateDraggableForZone(int zoneIndex) const {
  const auto& round = *currentRoundData;
  if (zoneIndex < 0 || !round || zoneIndex >= static_cast<int>(availableDropZones->size())) return nullptr;
  const std::vector<std::string>* names = round->GetValidManipulativeNamesForZone(zoneIndex);
  if (!names || names->empty()) {
    Debug(fmt::format("No validManipulativeNamesProp configured for zone {}, using fallback", zoneIndex));
    return nullptr;
  }
  // The first object in the copy's order wins, not the first name: names B, A with objects A, B
  // give A. Objects without a name are passed over.
  for (DraggableObject* d : GetUnplacedDraggables()) {
    std::string name = d->GetManipulativeName();
    if (name.empty() || std::find(names->begin(), names->end(), name) == names->end()) continue;
    Debug(fmt::format("Found matching draggable {} with manipulative name '{}' for zone {}", d->Object().Name(), name,
                      zoneIndex));
    return d;
  }
  Debug(fmt::format("No matching draggable found for zone {} with valid names: {}", zoneIndex, Join(*names)));
  return nullptr;
}

std::pair<DraggableObject*, DropZone*> TutorialObjectTracker::GetFirstAvailablePlacedObjects() const {
  if (!HasObjectsForReverseDragTutorial()) return {nullptr, nullptr};
  // The check above ran the same query, so the list has a front, and being placed means that some
  // zone contains it.
  DraggableObject* first = GetPlacedDraggables().front();
  return {first, GetDropZoneContainingDraggable(first)};
}

Transform* TutorialObjectTracker::GetFirstAvailableDraggableTransform() const {
  if (availableDraggables->empty()) {
    Debug("No available draggables found");
    return nullptr;
  }
  // Zones matter here only for telling placed from unplaced; a result is possible even when all of
  // them are locked.
  std::vector<DraggableObject*> unplaced = GetUnplacedDraggables();
  if (unplaced.empty()) {
    Debug("No unplaced draggable objects found");
    return nullptr;
  }
  Transform& t = unplaced.front()->GetTransform();
  Debug(fmt::format("Auto-selected unplaced draggable object: {} at position {}", unplaced.front()->Object().Name(),
                    ToText(t.Position())));
  return &t;
}

bool TutorialObjectTracker::AlreadyTargeted(const DraggableObject* draggable) const {
  const auto& list = *alreadyTargetedForTapping;
  return std::any_of(list.begin(), list.end(), [draggable](const Ref<DraggableObject>& r) { return r == draggable; });
}

// With A, B and C placed, successive calls give A, B, C, then A again. An object that leaves its
// zone is not offered, but its mark stays until the cycle restarts or the targets are cleared.
DraggableObject* TutorialObjectTracker::GetNextUntargetedPlacedDraggable() {
  std::vector<DraggableObject*> placed = GetPlacedDraggables();
  for (DraggableObject* d : placed) {
    if (AlreadyTargeted(d)) continue;
    alreadyTargetedForTapping->push_back(Ref<DraggableObject>(d));
    Debug("Selected new tap target: " + d->Object().Name());
    return d;
  }
  if (placed.empty()) {
    Debug("No placed draggables available for tapping");
    return nullptr;
  }
  Debug("All placed draggables have been targeted - resetting and starting over");
  // The new cycle starts with the returned object already marked. Merely emptying the list would
  // make the next call return the same object again.
  alreadyTargetedForTapping->assign({Ref<DraggableObject>(placed.front())});
  return placed.front();
}

// Missing zones are skipped as well as locked ones, so a result is an existing zone.
DropZone* TutorialObjectTracker::GetFirstAvailableDropZone() const {
  for (const Ref<DropZone>& zone : *availableDropZones)
    if (zone && !zone->IsLocked()) return zone.Get();
  return nullptr;
}

}  // namespace Quorvel::Tutorial
