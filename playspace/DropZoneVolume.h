#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class DropZone;

// An extra trigger box of a drop zone: its entries and exits go to the zone unchanged, so one
// zone can be fed by several boxes.
class DropZoneVolume : public platform::Component {
  QV_COMPONENT(DropZoneVolume)

 public:
  static void Register();

  platform::Ref<DropZone> dropZone;  // required

  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
};
