#include "presentation/tutorial/TutorialObjectTracker.h"

#include "platform/scene/ComponentRegistry.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"

using namespace platform;

namespace Quorvel::Tutorial {

void TutorialObjectTracker::Register() {
  ComponentRegistry::Instance()
      .Register<TutorialObjectTracker>("TutorialObjectTracker")
      .Field("debugMode", &TutorialObjectTracker::debugMode);
}

void TutorialObjectTracker::InitializeForRound(const std::vector<DropZone*>&, const std::vector<DraggableObject*>*,
                                               std::shared_ptr<const Quorvel::Config::RoundData>) {}
void TutorialObjectTracker::Initialize(bool debug) { debugMode = debug; }
void TutorialObjectTracker::UpdateDraggableObjects(const std::vector<DraggableObject*>&) {}
void TutorialObjectTracker::ClearTappingTargets() {}
std::pair<int, int> TutorialObjectTracker::GetObjectCounts() const { return {0, 0}; }
bool TutorialObjectTracker::HasObjectsForDragTutorial() const { return false; }
std::vector<DraggableObject*> TutorialObjectTracker::GetUnplacedDraggables() const { return {}; }
std::vector<DraggableObject*> TutorialObjectTracker::GetPlacedDraggables() const { return {}; }
std::pair<DraggableObject*, DropZone*> TutorialObjectTracker::GetFirstAvailableObjects() const { return {}; }
DraggableObject* TutorialObjectTracker::GetAppropriateDraggableForZone(int) const { return nullptr; }
bool TutorialObjectTracker::HasObjectsForReverseDragTutorial() const { return false; }
std::pair<DraggableObject*, DropZone*> TutorialObjectTracker::GetFirstAvailablePlacedObjects() const { return {}; }
DropZone* TutorialObjectTracker::GetDropZoneContainingDraggable(const DraggableObject*) const { return nullptr; }
Transform* TutorialObjectTracker::GetFirstAvailableDraggableTransform() const { return nullptr; }
bool TutorialObjectTracker::IsObjectInDropZone(const DraggableObject*, const DropZone*) const { return false; }
DraggableObject* TutorialObjectTracker::GetNextUntargetedPlacedDraggable() { return nullptr; }
DropZone* TutorialObjectTracker::GetFirstAvailableDropZone() const { return nullptr; }

}  // namespace Quorvel::Tutorial
