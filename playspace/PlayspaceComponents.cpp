#include "playspace/PlayspaceComponents.h"

#include "playspace/DragRegionPolygon.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/DropZoneVolume.h"
#include "playspace/FollowPositionOnly.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/TransformSpawnProvider.h"

void RegisterPlayspaceComponents() {
  using namespace Quorvel::Engine::Themes;
  DraggableObject::Register();
  FollowPositionOnly::Register();
  DragRegionPolygon::Register();
  TransformSpawnProvider::Register();
  OutOfBoundsTrigger::Register();
  OutOfBoundsManager::Register();
  DropZone::Register();
  DropZoneVolume::Register();
  ThemeController::Register();
}
