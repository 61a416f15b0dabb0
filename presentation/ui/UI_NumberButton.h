#pragma once

#include <memory>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMesh.h"
#include "presentation/ui/ButtonFeedbackState.h"
#include "presentation/ui/UI_PushButtonBase.h"

// One numbered tile of the number pad: a 3D push control that punches and flashes a colour.
class UI_NumberButton : public UI_PushButtonBase {
  QV_COMPONENT(UI_NumberButton)
 public:
  static void Register();

  int buttonNumber = 1;
  platform::Ref<platform::TextMesh> numberText;
  float punchScale = 0.2f;
  float punchDuration = 0.3f;
  int vibrato = 10;
  float elasticity = 1.0f;
  bool enableColorTween = true;
  platform::Ref<platform::Renderer> targetRenderer;
  platform::Color correctColor{0, 1, 0, 1};
  platform::Color incorrectColor{1, 0, 0, 1};
  platform::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
  float colorTweenDuration = 0.3f;

  // A press that hit this tile while no punch runs.
  platform::Transient<platform::Event<>> OnButtonClicked;

  void OnCreate() override;

  void PerformPunchScale(ButtonFeedbackState state);
  void TriggerPunchScale(ButtonFeedbackState state) { PerformPunchScale(state); }
  void TriggerCorrectAnimation() { PerformPunchScale(ButtonFeedbackState::Correct); }
  void TriggerIncorrectAnimation() { PerformPunchScale(ButtonFeedbackState::Incorrect); }
  void TriggerDisabledAnimation();
  void SetColliderEnabled(bool on);
  void ReEnableButton();

  int GetButtonNumber() const { return buttonNumber; }
  void SetButtonNumber(int number);
  int ReportAndGetNumber() const;
  void SetPunchParameters(float scale, float duration, int vibratoCount, float elasticityValue);
  void SetColorParameters(bool enableColor, platform::Color correctCol, platform::Color incorrectCol,
                          float colorDuration);
  void UpdateOriginalColor();
  platform::Color GetColorForFeedbackState(ButtonFeedbackState state) const;
  ButtonFeedbackState GetPlaceholderFeedbackState() const;
  void ValidateSetup() const;

  bool IsAnimating() const { return *isAnimating; }
  platform::Color OriginalColor() const { return *originalColor; }

 protected:
  bool IsBusy() const override { return *isAnimating; }
  void OnOwnColliderPressed() override;

 private:
  void CaptureMaterial();
  void WriteNumberText();

  platform::Transient<bool> isAnimating;  // a punch runs
  platform::Transient<std::shared_ptr<platform::Material>> targetMaterial;  // the renderer's own copy
  // White until captured, so a re-enable without a capture never blackens a tile.
  platform::Transient<platform::Color> originalColor{};
};
