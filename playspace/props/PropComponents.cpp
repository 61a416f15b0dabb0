/*
 * Calls each prop's static Register, which publishes its fields, and for some props a method or
 * enum names, to the component registry.
 */
#include "playspace/props/PropComponents.h"

#include "playspace/props/ConveyorBelt.h"
#include "playspace/props/FactoryGiftSpawner.h"
#include "playspace/props/FactoryGiftSpawnerManager.h"
#include "playspace/props/RadialLayout.h"
#include "playspace/props/SpringLauncher.h"

void RegisterPropComponents() {
  Quorvel::Engine::ConveyorBelt::Register();
  Quorvel::Engine::SpringLauncher::Register();
  FactoryGiftSpawnerManager::Register();
  FactoryGiftSpawner::Register();
  RadialLayout::Register();
}
