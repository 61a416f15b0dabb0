#include "presentation/tutorial/TutorialHelpingHand.h"

#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

using namespace platform;

namespace Quorvel::Tutorial {

void TutorialHelpingHand::Register() {
  ComponentRegistry::Instance()
      .Register<TutorialHelpingHand>("TutorialHelpingHand")
      .Field("handVisual", &TutorialHelpingHand::handVisual)
      .Field("tapVFX", &TutorialHelpingHand::tapVFX)
      .Field("handTransform", &TutorialHelpingHand::handTransform)
      .Field("handRenderer", &TutorialHelpingHand::handRenderer)
      .Method("TriggerTapVFX", &TutorialHelpingHand::TriggerTapVFX);
}

void TutorialHelpingHand::OnCreate() {}
void TutorialHelpingHand::OnStart() {}
void TutorialHelpingHand::OnDestroy() {}
void TutorialHelpingHand::SetConfig(std::shared_ptr<const TutorialConfig> settings) { config = std::move(settings); }
void TutorialHelpingHand::ShowDragGuidance(Vec3, Vec3) {}
void TutorialHelpingHand::ShowReverseDragGuidance(Vec3, Vec3) {}
void TutorialHelpingHand::ShowTapGuidance(Vec3) {}
void TutorialHelpingHand::Hide() {}
void TutorialHelpingHand::StopCurrentAnimation() {}
void TutorialHelpingHand::SetVisibility(bool) {}
void TutorialHelpingHand::StopAndHide() {}
void TutorialHelpingHand::SetMaterialAlpha(float) {}
void TutorialHelpingHand::TriggerTapVFX() {}

}  // namespace Quorvel::Tutorial
