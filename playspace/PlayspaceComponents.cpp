/*
 * Makes the component types known by calling the static Register of each, so the names and fields
 * stay with the type and this function only holds the list.
 */
#include "playspace/PlayspaceComponents.h"

#include "playspace/DragRegionPolygon.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/DropZoneVolume.h"
#include "playspace/FollowPositionOnly.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"
#include "playspace/props/ConveyorBelt.h"
#include "playspace/props/FactoryGiftSpawner.h"
#include "playspace/props/FactoryGiftSpawnerManager.h"
#include "playspace/props/RadialLayout.h"
#include "playspace/props/SpringLauncher.h"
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
  // Qualified in full because the using-directive above opens only the Themes namespace, not
  // Quorvel::Engine around it.
  Quorvel::Engine::DecorationObject::Register();
  // Also enters the names of RoundResult, the type of its triggerOnRoundCompleteResult field.
  Quorvel::Engine::ParticleObject::Register();
  // Scenery props: placed in the theme scenes, called by nothing.
  Quorvel::Engine::ConveyorBelt::Register();
  Quorvel::Engine::SpringLauncher::Register();
  FactoryGiftSpawnerManager::Register();
  FactoryGiftSpawner::Register();
  RadialLayout::Register();
}
