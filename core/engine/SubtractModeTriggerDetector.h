#pragma once

#include "core/engine/SubtractionHintController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// On the hint's trigger volume: tells the hint when anything but a zone's validation collider
// enters.
class SubtractModeTriggerDetector : public platform::Component {
  QV_COMPONENT(SubtractModeTriggerDetector)

 public:
  static void Register();

  platform::Ref<SubtractModeSpecialCaseController> controller;

  SubtractModeTriggerDetector() = default;
  SubtractModeTriggerDetector(const SubtractModeTriggerDetector&) = default;

  void SetController(SubtractModeSpecialCaseController* owner) { controller = owner; }
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace Quorvel::Engine
