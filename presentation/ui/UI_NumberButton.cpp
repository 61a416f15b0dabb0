/*
 * A tile that shows a number, reports presses on its own collider and plays feedback on request.
 * Creation captures the renderer's material and resting colour, which the flash and ReEnableButton
 * later return to. A press only logs and raises OnButtonClicked; the punch, the disabled tint and
 * the collider switch are separate calls.
 */
#include "presentation/ui/UI_NumberButton.h"

#include <string>

#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/UiTweens.h"

using namespace platform;

void UI_NumberButton::OnCreate() {
  *originalColor = Color{1, 1, 1, 1};
  UI_PushButtonBase::OnCreate();
  // If the capture returns early, the white set above stays as the original colour.
  CaptureMaterial();
  if (!numberText)
    Log::Warning("UI_NumberButton on " + Object().Name() + ": Number Text (Glyphra) is not assigned!");
  WriteNumberText();
}

void UI_NumberButton::CaptureMaterial() {
  if (!enableColorTween) return;
  Renderer* renderer = targetRenderer.Get();
  if (!renderer || !renderer->SharedMaterial()) {
    Log::Warning("UI_NumberButton on " + Object().Name() +
                 ": Color tweening is enabled but Target Renderer is not assigned or has no material!");
    return;
  }
  *targetMaterial = renderer->GetMaterial();
  *originalColor = (*targetMaterial)->GetColor();
}

void UI_NumberButton::WriteNumberText() {
  if (TextMesh* text = numberText.Get()) text->SetText(std::to_string(buttonNumber));
}

void UI_NumberButton::OnOwnColliderPressed() {
  Log::Info("Number button pressed: {0}", buttonNumber);
  OnButtonClicked->Raise();
}

void UI_NumberButton::PerformPunchScale(ButtonFeedbackState state) {
  // A request made during a punch is dropped, not queued, so punches never overlap on the tile's
  // scale.
  if (*isAnimating) return;
  *isAnimating = true;
  Ref<SceneObject> self(&Object());
  // The completion callback goes through this reference rather than a raw pointer, because the
  // tile may be gone by the time it runs.
  Ref<UI_NumberButton> me(this);
  Sequence sequence = Tweens::MakeSequence(self);
  sequence.Append(Tweens::PunchScale(Object(), Vec3(punchScale), punchDuration, vibrato, elasticity));
  Renderer* renderer = targetRenderer.Get();
  if (enableColorTween && *targetMaterial && renderer) {
    Sequence flash = Tweens::MakeSequence(self);
    // Each leg takes half of colorTweenDuration: at 0.4 seconds, 0.2 to the feedback colour and
    // 0.2 back to the original.
    flash.Append(Tweens::MaterialColor(*renderer, GetColorForFeedbackState(state), colorTweenDuration * 0.5f));
    flash.Append(Tweens::MaterialColor(*renderer, *originalColor, colorTweenDuration * 0.5f));
    // Joined, the flash runs alongside the punch instead of after it, so the tile unlocks when the
    // longer of the two ends.
    sequence.Join(flash);
  }
  sequence.OnComplete([me] {
    if (UI_NumberButton* b = me.Get()) *b->isAnimating = false;
  });
  // Without a world to run it the punch never ends; the tile must not lock for good.
  if (!sequence.IsValid()) *isAnimating = false;
}

// One-way tint: the colour stays at disabledColor until something else sets it, as ReEnableButton
// does. The collider is untouched, so blocking presses takes a separate SetColliderEnabled(false).
void UI_NumberButton::TriggerDisabledAnimation() {
  Renderer* renderer = targetRenderer.Get();
  if (enableColorTween && *targetMaterial && renderer)
    Tweens::MaterialColor(*renderer, disabledColor, colorTweenDuration);
}

void UI_NumberButton::SetColliderEnabled(bool on) {
  if (Collider* c = OwnCollider()) c->SetEnabled(on);
}

void UI_NumberButton::ReEnableButton() {
  SetColliderEnabled(true);
  std::shared_ptr<Material> material = *targetMaterial;
  // With no captured material, for instance when colour tweening was off at creation, the
  // renderer's current one is used.
  if (!material) {
    Renderer* renderer = targetRenderer.Get();
    if (renderer && renderer->SharedMaterial()) material = renderer->GetMaterial();
  }
  if (!material) return;
  // Must come before the colour is set, since a tween still running on the material would write
  // over it.
  Tweens::KillTarget(material.get(), false);
  material->SetColor(*originalColor);
}

// Change the number through here: assigning buttonNumber directly leaves the old text showing.
void UI_NumberButton::SetButtonNumber(int number) {
  buttonNumber = number;
  WriteNumberText();
}

// Returns the number without raising OnButtonClicked, unlike a real press.
int UI_NumberButton::ReportAndGetNumber() const {
  Log::Info("Number button pressed: {0}", buttonNumber);
  return buttonNumber;
}

void UI_NumberButton::SetPunchParameters(float scale, float duration, int vibratoCount, float elasticityValue) {
  punchScale = scale;
  punchDuration = duration;
  vibrato = vibratoCount;
  elasticity = elasticityValue;
}

// Stores values for later animations; one already running keeps those it was built with. The
// material is not captured here, so the flash still depends on the capture made at creation.
void UI_NumberButton::SetColorParameters(bool enableColor, Color correctCol, Color incorrectCol, float colorDuration) {
  enableColorTween = enableColor;
  correctColor = correctCol;
  incorrectColor = incorrectCol;
  colorTweenDuration = colorDuration;
}

// Call this while the tile is at rest: in the middle of a flash it would store the passing tint as
// the colour to return to.
void UI_NumberButton::UpdateOriginalColor() {
  if (*targetMaterial) *originalColor = (*targetMaterial)->GetColor();
}

// Every state other than Incorrect gets the correct colour.
Color UI_NumberButton::GetColorForFeedbackState(ButtonFeedbackState state) const {
  return state == ButtonFeedbackState::Incorrect ? incorrectColor : correctColor;
}

// A random pick that looks at neither the number nor an answer.
ButtonFeedbackState UI_NumberButton::GetPlaceholderFeedbackState() const {
  return Random::Shared().Range(0, 2) == 0 ? ButtonFeedbackState::Correct : ButtonFeedbackState::Incorrect;
}

// Only logs. A missing renderer counts as an error only while colour tweening is on; missing text
// is a warning either way.
void UI_NumberButton::ValidateSetup() const {
  if (enableColorTween && !targetRenderer)
    Log::Error("UI_NumberButton on " + Object().Name() +
               ": Color tweening is enabled but no Target Renderer is assigned! Please drag a child object's "
               "Renderer to the Target Renderer field.");
  if (!numberText)
    Log::Warning("UI_NumberButton on " + Object().Name() +
                 ": Number Text (Glyphra) is not assigned! The button number won't be displayed.");
}

void UI_NumberButton::Register() {
  platform::ComponentRegistry::Instance()
      .Register<UI_NumberButton>("UI_NumberButton")
      .Inherit<UI_PushButtonBase>()
      .Field("buttonNumber", &UI_NumberButton::buttonNumber)
      .Field("numberText", &UI_NumberButton::numberText)
      .Field("punchScale", &UI_NumberButton::punchScale)
      .Field("punchDuration", &UI_NumberButton::punchDuration)
      .Field("vibrato", &UI_NumberButton::vibrato)
      .Field("elasticity", &UI_NumberButton::elasticity)
      .Field("enableColorTween", &UI_NumberButton::enableColorTween)
      .Field("targetRenderer", &UI_NumberButton::targetRenderer)
      .Field("correctColor", &UI_NumberButton::correctColor)
      .Field("incorrectColor", &UI_NumberButton::incorrectColor)
      .Field("disabledColor", &UI_NumberButton::disabledColor)
      .Field("colorTweenDuration", &UI_NumberButton::colorTweenDuration);
}
