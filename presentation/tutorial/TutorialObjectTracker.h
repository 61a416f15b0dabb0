#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config/RoundData.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class DraggableObject;
class DropZone;

namespace platform {
class Transform;
}

namespace Quorvel::Tutorial {

// Tells the tutorial which object the hand points at and where: for drag guidance an unplaced
// object and a zone that takes it, for reverse drag an object already in a zone, for counting
// the next placed object in turn. It keeps its own copies of the round's zones and objects and
// reads each zone's dropped-object list; it changes nothing in the play space.
// An object is usable while it is alive and active in the hierarchy; it is placed while it stands
// in the dropped list of at least one of the zones. A missing zone is never locked, holds nothing.
class TutorialObjectTracker : public platform::Component {
  QV_COMPONENT(TutorialObjectTracker)
 public:
  static void Register();

  bool debugMode = false;
  platform::Transient<std::vector<platform::Ref<DropZone>>> availableDropZones;  // the round's order
  platform::Transient<std::vector<platform::Ref<DraggableObject>>> availableDraggables;
  // Objects the counting hand already pointed at in the current cycle.
  platform::Transient<std::vector<platform::Ref<DraggableObject>>> alreadyTargetedForTapping;
  platform::Transient<std::shared_ptr<const Quorvel::Config::RoundData>> currentRoundData;

  // A null object list keeps the previous copy; the tapping targets are emptied.
  void InitializeForRound(const std::vector<DropZone*>& dropZones, const std::vector<DraggableObject*>* draggables,
                          std::shared_ptr<const Quorvel::Config::RoundData> roundData);
  // The same with the round engine's zone handles; a zone gone already stays in as missing.
  void InitializeForRound(const std::vector<platform::Ref<DropZone>>& dropZones,
                          const std::vector<DraggableObject*>* draggables,
                          std::shared_ptr<const Quorvel::Config::RoundData> roundData);
  void Initialize(bool debug);
  void UpdateDraggableObjects(const std::vector<DraggableObject*>& draggables);
  void ClearTappingTargets();

  // (objects, zones) in the two copies.
  std::pair<int, int> GetObjectCounts() const;
  bool HasObjectsForDragTutorial() const;
  std::vector<DraggableObject*> GetUnplacedDraggables() const;
  std::vector<DraggableObject*> GetPlacedDraggables() const;
  // The drag pair: an unplaced object a zone names as valid, else the first unplaced object
  // with the first unlocked zone, which may refuse it; (null, null) when there is none.
  std::pair<DraggableObject*, DropZone*> GetFirstAvailableObjects() const;
  DraggableObject* GetAppropriateDraggableForZone(int zoneIndex) const;
  bool HasObjectsForReverseDragTutorial() const;
  std::pair<DraggableObject*, DropZone*> GetFirstAvailablePlacedObjects() const;
  DropZone* GetDropZoneContainingDraggable(const DraggableObject* draggable) const;
  platform::Transform* GetFirstAvailableDraggableTransform() const;
  bool IsObjectInDropZone(const DraggableObject* draggable, const DropZone* zone) const;
  // Round robin over the placed objects; the one returned counts as pointed at from now on.
  DraggableObject* GetNextUntargetedPlacedDraggable();
  DropZone* GetFirstAvailableDropZone() const;

 private:
  static bool IsUsable(const DraggableObject* draggable);
  bool IsPlaced(const DraggableObject* draggable) const;
  bool AlreadyTargeted(const DraggableObject* draggable) const;
  void Debug(const std::string& message) const;
};

}  // namespace Quorvel::Tutorial
