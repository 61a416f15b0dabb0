/*
 * Passes entries into the hint's trigger volume on to the hint's controller, skipping any object
 * tagged as a validation collider; while the controller reference yields nothing, an entry has no
 * effect.
 */
#include "core/engine/SubtractModeTriggerDetector.h"

#include "platform/physics/Collider.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "playspace/DropZone.h"

namespace Quorvel::Engine {

void SubtractModeTriggerDetector::OnTriggerEnter(platform::Collider& other) {
  if (other.Object().CompareTag(DropZone::kValidationTag)) return;
  if (auto* owner = controller.Get()) owner->OnTriggerVolumeEntered();
}

void SubtractModeTriggerDetector::Register() {
  platform::ComponentRegistry::Instance()
      .Register<SubtractModeTriggerDetector>("SubtractModeTriggerDetector")
      .Field("controller", &SubtractModeTriggerDetector::controller);
}

}  // namespace Quorvel::Engine
