#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/WorldThemeAsset.h"
#include "platform/anim/Animator.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "playspace/themes/ThemeController.h"
#include "presentation/ui/UI_PushButtonBase.h"

// A push button in the 3D scene: the equation panel's submit and cancel buttons and the confirm
// button. A press plays the button's animation when it has a working animator.
class UI_SubmitButton : public UI_PushButtonBase {
  QV_COMPONENT(UI_SubmitButton)
 public:
  static void Register();

  struct ThemePositionData {
    std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset> themeAsset;
    platform::Vec3 position{0, 0, 0};
  };
  struct ThemeMaterialData {
    std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset> themeAsset;
    std::shared_ptr<platform::Material> baseMaterial;
    std::shared_ptr<platform::Material> rimMaterial;
  };

  float answerAnimationDelay = 0.5f;
  std::string animationTriggerName = "submitButtonPressed";
  platform::Ref<platform::MeshRenderer> buttonBaseMeshRenderer;
  platform::Ref<platform::MeshRenderer> buttonRimMeshRenderer;
  platform::Ref<platform::Animator> buttonAnimator;
  platform::Ref<Quorvel::Engine::Themes::ThemeController> themeController;
  std::vector<ThemePositionData> themePositions;
  std::vector<ThemeMaterialData> themeMaterials;

  platform::Transient<platform::Event<>> OnButtonClicked;

  float AnswerAnimationDelay() const { return answerAnimationDelay; }

  void OnCreate() override;
  void OnStart() override;

  void TriggerDisappearAnimation();
  // Run by name 0.1 s after an animated press.
  void ResetAnimationFlag() { *isAnimating = false; }
  bool IsAnimating() const { return *isAnimating; }

  // The theme the button stands in; placement runs once, when the button starts.
  void ApplyThemePlacement(const std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& activeTheme);

 protected:
  bool IsBusy() const override { return *isAnimating; }
  void OnOwnColliderPressed() override;

 private:
  bool AnimatorUsable() const;
  void TriggerButtonAnimation();

  platform::Transient<bool> isAnimating;
};
