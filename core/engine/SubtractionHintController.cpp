/*
 * Shows the hint's effect and arms its trigger volume on enable, then hides the effect when the
 * volume's detector reports an entry. The detector holds a reference back to this controller, set
 * anew on every enable.
 */
#include "core/engine/SubtractionHintController.h"

#include "core/engine/SubtractModeTriggerDetector.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Engine {

void SubtractModeSpecialCaseController::OnEnable() {
  if (auto* vfx = subtractTargetVFX.Get()) vfx->SetActive(true);
  auto* trigger = subtractVolumeTrigger.Get();
  if (!trigger) return;
  trigger->SetActive(true);
  auto* detector = trigger->GetComponent<SubtractModeTriggerDetector>();
  // Reuses the detector left by an earlier enable, so a volume that is switched on repeatedly does
  // not collect several.
  if (!detector) detector = &trigger->AddComponent<SubtractModeTriggerDetector>();
  detector->SetController(this);
}

void SubtractModeSpecialCaseController::OnTriggerVolumeEntered() {
  if (auto* vfx = subtractTargetVFX.Get()) vfx->SetActive(false);
}

void SubtractModeSpecialCaseController::Register() {
  platform::ComponentRegistry::Instance()
      .Register<SubtractModeSpecialCaseController>("SubtractModeSpecialCaseController")
      .Field("subtractTargetVFX", &SubtractModeSpecialCaseController::subtractTargetVFX)
      .Field("subtractVolumeTrigger", &SubtractModeSpecialCaseController::subtractVolumeTrigger);
}

}  // namespace Quorvel::Engine
