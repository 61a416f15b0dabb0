#include "playspace/DropZoneVolume.h"

#include "playspace/DropZone.h"

void DropZoneVolume::OnTriggerEnter(platform::Collider& other) {
  if (dropZone) dropZone->HandleEnter(other);
}

void DropZoneVolume::OnTriggerExit(platform::Collider& other) {
  if (dropZone) dropZone->HandleExit(other);
}
