#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

// The subtraction hint: an effect over the place objects are taken to, shown each time the
// round engine switches this object on for a subtraction round and hidden at the first body
// that reaches the trigger volume.
class SubtractModeSpecialCaseController : public platform::Component {
  QV_COMPONENT(SubtractModeSpecialCaseController)

 public:
  static void Register();

  platform::Ref<platform::SceneObject> subtractTargetVFX;
  platform::Ref<platform::SceneObject> subtractVolumeTrigger;

  SubtractModeSpecialCaseController() = default;
  SubtractModeSpecialCaseController(const SubtractModeSpecialCaseController&) = default;

  void OnTriggerVolumeEntered();
  void OnEnable() override;
};

}  // namespace Quorvel::Engine
