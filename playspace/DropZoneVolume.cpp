/*
 * Hands the trigger events of an extra box to the linked zone, which handles them like its own;
 * while no zone is linked they are ignored.
 */
#include "playspace/DropZoneVolume.h"

#include "platform/scene/ComponentRegistry.h"
#include "playspace/DropZone.h"

void DropZoneVolume::OnTriggerEnter(platform::Collider& other) {
  if (dropZone) dropZone->HandleEnter(other);
}

void DropZoneVolume::OnTriggerExit(platform::Collider& other) {
  if (dropZone) dropZone->HandleExit(other);
}

void DropZoneVolume::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DropZoneVolume>("DropZoneVolume")
      .Field("dropZone", &DropZoneVolume::dropZone);
}
