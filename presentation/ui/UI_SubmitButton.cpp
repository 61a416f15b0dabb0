/*
 * Fits the button to the active theme and answers its presses. OnStart takes a position and
 * materials from the per-theme lists. Later the base's ray test calls OnOwnColliderPressed, which
 * informs the tutorial, starts the animation and raises OnButtonClicked. The isAnimating flag ties
 * these together: an animated press sets it, IsBusy reports it to the base, which then drops
 * presses, and ResetAnimationFlag clears it.
 */
#include "presentation/ui/UI_SubmitButton.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "presentation/ui/ThemeRecordField.h"
#include "presentation/tutorial/TutorialController.h"

using namespace platform;
using Quorvel::Engine::Themes::SameTheme;

void UI_SubmitButton::OnCreate() {
  UI_PushButtonBase::OnCreate();
  // Only a warning, because a button without an animator still raises OnButtonClicked.
  if (!buttonAnimator) Log::Warning("UI_SubmitButton on " + Object().Name() + ": buttonAnimator reference is not assigned!");
}

void UI_SubmitButton::OnStart() {
  // After every component has woken, so the theme controller has applied its theme.
  if (auto* themes = themeController.Get()) ApplyThemePlacement(themes->ActiveThemeAsset());
}

void UI_SubmitButton::ApplyThemePlacement(
    const std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& activeTheme) {
  if (!activeTheme) {
    Log::Warning("UI_SubmitButton: No active theme found.");
    return;
  }
  const ThemePositionData* position = nullptr;
  // The first entry for the theme wins, and entries without a theme asset are skipped.
  for (const auto& p : themePositions)
    if (p.themeAsset && SameTheme(p.themeAsset, activeTheme)) {
      position = &p;
      break;
    }
  if (position)
    GetTransform().SetLocalPosition(position->position);
  else
    Log::Warning("UI_SubmitButton: No position data found for theme " + activeTheme->Name());

  const ThemeMaterialData* materials = nullptr;
  for (const auto& m : themeMaterials)
    if (m.themeAsset && SameTheme(m.themeAsset, activeTheme)) {
      materials = &m;
      break;
    }
  if (!materials) {
    Log::Warning("UI_SubmitButton: No material data found for theme " + activeTheme->Name());
    return;
  }
  // Either part may lack its renderer or its material; it then keeps the material it has, and the
  // other part is still set.
  if (MeshRenderer* base = buttonBaseMeshRenderer.Get(); base && materials->baseMaterial)
    base->SetMaterial(materials->baseMaterial);
  if (MeshRenderer* rim = buttonRimMeshRenderer.Get(); rim && materials->rimMaterial)
    rim->SetMaterial(materials->rimMaterial);
}

bool UI_SubmitButton::AnimatorUsable() const {
  Animator* animator = buttonAnimator.Get();
  return animator && animator->Object().ActiveInHierarchy() && animator->Enabled() && animator->HasController();
}

// The animation starts before the event is raised, so a listener that asks IsAnimating during an
// animated press already gets true.
void UI_SubmitButton::OnOwnColliderPressed() {
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) tutorial->OnUserInteraction();
  TriggerButtonAnimation();
  OnButtonClicked->Raise();
}

void UI_SubmitButton::TriggerButtonAnimation() {
  // Without a usable animator the flag stays false, so IsBusy never holds back the next press.
  if (*isAnimating || !AnimatorUsable()) return;
  *isAnimating = true;
  buttonAnimator->SetTrigger(animationTriggerName);
  // The name must match the one given to Method in Register. The delay is fixed and does not
  // follow the length of the animation.
  Invoke("ResetAnimationFlag", 0.1);
}

void UI_SubmitButton::TriggerDisappearAnimation() {
  if (AnimatorUsable()) buttonAnimator->SetTrigger("submitButtonDisappear");
}

// Stands above Register because C++ wants a specialization declared before the first use that
// would instantiate it.
template <>
struct platform::FieldCodec<UI_SubmitButton::ThemePositionData> {
  static bool Read(const nlohmann::json& v, UI_SubmitButton::ThemePositionData& out, FieldReader& r,
                   std::string& error) {
    return ThemeRecordField::Read(v, out, "position", &UI_SubmitButton::ThemePositionData::position, r, error);
  }
};

void UI_SubmitButton::Register() {
  platform::ComponentRegistry::Instance()
      .Register<UI_SubmitButton>("UI_SubmitButton")
      .Inherit<UI_PushButtonBase>()
      .Field("answerAnimationDelay", &UI_SubmitButton::answerAnimationDelay)
      .Field("animationTriggerName", &UI_SubmitButton::animationTriggerName)
      .Field("buttonBaseMeshRenderer", &UI_SubmitButton::buttonBaseMeshRenderer)
      .Field("buttonRimMeshRenderer", &UI_SubmitButton::buttonRimMeshRenderer)
      .Field("buttonAnimator", &UI_SubmitButton::buttonAnimator)
      .Field("themeController", &UI_SubmitButton::themeController)
      .Field("themePositions", &UI_SubmitButton::themePositions)
      .Method("ResetAnimationFlag", &UI_SubmitButton::ResetAnimationFlag);
}
