#pragma once

#include <memory>
#include <string>

#include "platform/anim/Sequence.h"
#include "platform/anim/Tween.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "presentation/tutorial/TutorialConfig.h"

namespace platform {
class Renderer;
class SceneObject;
}  // namespace platform

namespace Quorvel::Tutorial {

enum class HandAnimationState { Idle = 0, DragGuidance = 1, ReverseDragGuidance = 2, TapGuidance = 3 };

// The pointing hand, made from its template for one guidance: a drag loop from an object to a
// zone, the same loop from a placed object to a fixed point (reverse drag), or a tap. It fades
// by the alpha of its renderer's material and hides with a fade-out, staying in the scene
// inactive. Every tween it runs belongs to its own object and dies with it.
class TutorialHelpingHand : public platform::Component {
  QV_COMPONENT(TutorialHelpingHand)
 public:
  static void Register();

  platform::Ref<platform::SceneObject> handVisual;  // the picture: turned, offset and punched when tapping
  platform::Ref<platform::SceneObject> tapVFX;      // switched on by TriggerTapVFX
  platform::Ref<platform::SceneObject> handTransform;  // what moves; the hand's own object when unset
  // Fades; the first renderer beneath when unset. The hand's other parts whose material has the
  // same name share its copy, so a hand made of several shapes fades as one.
  platform::Ref<platform::Renderer> handRenderer;
  std::shared_ptr<const TutorialConfig> config;    // set by the controller right after creating
  HandAnimationState currentState = HandAnimationState::Idle;
  platform::Transient<platform::Sequence> currentAnimation;  // the gesture or the fade-out
  platform::Transient<platform::Tween> currentRotationTween;  // the tap hand's rocking
  platform::Vec3 sourcePosition{0.0f};  // world; each loop starts here (object raised by 0.5)
  platform::Vec3 targetPosition{0.0f};  // world; the drag loop ends here

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  void SetConfig(std::shared_ptr<const TutorialConfig> settings);
  void ShowDragGuidance(platform::Vec3 source, platform::Vec3 target);
  void ShowReverseDragGuidance(platform::Vec3 source, platform::Vec3 target);
  void ShowTapGuidance(platform::Vec3 tapPosition);
  void Hide();
  void StopCurrentAnimation();
  void SetVisibility(bool visible);
  void StopAndHide();
  void SetMaterialAlpha(float alpha);
  void TriggerTapVFX();

  // How far above the object each gesture starts, on the world up axis.
  static constexpr float kSourceLift = 0.5f;
  static constexpr float kTapVfxSeconds = 0.5f;

 private:
  void StartDragLoop(platform::Vec3 source, platform::Vec3 target, bool reverse);
  void StartRocking();
  void ShareHandMaterial();
  platform::SceneObject& Mover() const;
  platform::Material* HandMaterial() const;
  float MaterialAlpha() const;
  platform::Tween FadeTo(float alpha, float duration);
  void Debug(const std::string& message) const;
};

}  // namespace Quorvel::Tutorial
