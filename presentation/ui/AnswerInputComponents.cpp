#include "presentation/ui/AnswerInputComponents.h"

#include <memory>
#include <string>

#include "core/input/PlayerInputController.h"
#include "platform/scene/ComponentRegistry.h"
#include "presentation/ui/LayerMaskField.h"
#include "presentation/ui/UI_NumberButton.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "presentation/ui/UI_SubmitButton.h"

using namespace platform;
using Quorvel::Engine::Themes::WorldThemeAsset;

namespace {

// Per-theme records name their theme by asset name, its identity.
bool ReadTheme(const nlohmann::json& v, std::shared_ptr<const WorldThemeAsset>& out, std::string& error) {
  if (v.is_null()) return out.reset(), true;
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) return error = "expected a theme name", false;
  out = std::make_shared<const WorldThemeAsset>(v.get<std::string>());
  return true;
}

template <class Record, class Value>
bool ReadThemeRecord(const nlohmann::json& v, Record& out, const char* valueKey, Value Record::*value, FieldReader& r,
                     std::string& error) {
  if (!v.is_object()) return error = "expected an object", false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "themeAsset") {
      if (!ReadTheme(it.value(), out.themeAsset, error)) return error = "themeAsset: " + error, false;
    } else if (it.key() == valueKey) {
      if (!FieldCodec<Value>::Read(it.value(), out.*value, r, error)) return error = it.key() + ": " + error, false;
    } else {
      return error = "unknown field '" + it.key() + "'", false;
    }
  }
  return true;
}

}  // namespace

template <>
struct platform::FieldCodec<UI_NumberSelection::ThemeZPositionData> {
  static bool Read(const nlohmann::json& v, UI_NumberSelection::ThemeZPositionData& out, FieldReader& r,
                   std::string& error) {
    return ReadThemeRecord(v, out, "zPosition", &UI_NumberSelection::ThemeZPositionData::zPosition, r, error);
  }
};

template <>
struct platform::FieldCodec<UI_SubmitButton::ThemePositionData> {
  static bool Read(const nlohmann::json& v, UI_SubmitButton::ThemePositionData& out, FieldReader& r,
                   std::string& error) {
    return ReadThemeRecord(v, out, "position", &UI_SubmitButton::ThemePositionData::position, r, error);
  }
};

void RegisterAnswerInputComponents() {
  using Quorvel::Engine::UI::PlayerInputController;
  auto& registry = ComponentRegistry::Instance();

  registry.Register<UI_NumberButton>("UI_NumberButton")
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
      .Field("colorTweenDuration", &UI_NumberButton::colorTweenDuration)
      .Field<LayerMask>("interactionLayer", &UI_NumberButton::interactionLayer);

  registry.Register<UI_NumberSelection>("UI_NumberSelection")
      .Field("headerText", &UI_NumberSelection::headerText)
      .Field("hideScaleDuration", &UI_NumberSelection::hideScaleDuration)
      .Field("incorrectColorDuration", &UI_NumberSelection::incorrectColorDuration)
      .Field("correctButtonHideDelay", &UI_NumberSelection::correctButtonHideDelay)
      .Field("hideScaleEase", &UI_NumberSelection::hideScaleEase)
      .Field("hideUIShrinkDuration", &UI_NumberSelection::hideUIShrinkDuration)
      .Field("hideUIShrinkEase", &UI_NumberSelection::hideUIShrinkEase)
      .Field("introStartDelay", &UI_NumberSelection::introStartDelay)
      .Field("introScaleDuration", &UI_NumberSelection::introScaleDuration)
      .Field("introDelayBetweenButtons", &UI_NumberSelection::introDelayBetweenButtons)
      .Field("uiObjectStartScale", &UI_NumberSelection::uiObjectStartScale)
      .Field("uiObjectStartRotation", &UI_NumberSelection::uiObjectStartRotation)
      .Field("uiObjectTargetRotation", &UI_NumberSelection::uiObjectTargetRotation)
      .Field("uiObjectTargetRotationType3", &UI_NumberSelection::uiObjectTargetRotationType3)
      .Field("uiObjectAnimationDuration", &UI_NumberSelection::uiObjectAnimationDuration)
      .Field("uiObjectScaleEase", &UI_NumberSelection::uiObjectScaleEase)
      .Field("uiObjectRotationEase", &UI_NumberSelection::uiObjectRotationEase)
      .Field("themeController", &UI_NumberSelection::themeController)
      .Field("themeZPositions", &UI_NumberSelection::themeZPositions)
      .Field("inputBlocker", &UI_NumberSelection::inputBlocker)
      .Field("incorrectTextRevertDelay", &UI_NumberSelection::incorrectTextRevertDelay)
      .Field("debug", &UI_NumberSelection::debug);

  registry.Register<UI_SubmitButton>("UI_SubmitButton")
      .Field("answerAnimationDelay", &UI_SubmitButton::answerAnimationDelay)
      .Field("animationTriggerName", &UI_SubmitButton::animationTriggerName)
      .Field("buttonBaseMeshRenderer", &UI_SubmitButton::buttonBaseMeshRenderer)
      .Field("buttonRimMeshRenderer", &UI_SubmitButton::buttonRimMeshRenderer)
      .Field("buttonAnimator", &UI_SubmitButton::buttonAnimator)
      .Field<LayerMask>("interactionLayer", &UI_SubmitButton::interactionLayer)
      .Field("themeController", &UI_SubmitButton::themeController)
      .Field("themePositions", &UI_SubmitButton::themePositions)
      .Method("ResetAnimationFlag", &UI_SubmitButton::ResetAnimationFlag);

  registry.Register<PlayerInputController>("PlayerInputController")
      .Field("singleNumberPanel", &PlayerInputController::singleNumberPanel)
      .Field("equationPanel", &PlayerInputController::equationPanel)
      .Field("confirmPanel", &PlayerInputController::confirmPanel)
      .Field("numberSelection", &PlayerInputController::numberSelection)
      .Field("confirmButton", &PlayerInputController::confirmButton)
      .Field("hideDelay", &PlayerInputController::hideDelay)
      .Field("mainInputContainer", &PlayerInputController::mainInputContainer)
      .Field("mainInputContainerPosition", &PlayerInputController::mainInputContainerPosition)
      .Field("mainInputContainerScale", &PlayerInputController::mainInputContainerScale)
      .Field("mainInputContainerPositionType3", &PlayerInputController::mainInputContainerPositionType3)
      .Field("mainInputContainerScaleType3", &PlayerInputController::mainInputContainerScaleType3)
      .Field("voDelay", &PlayerInputController::voDelay)
      .Field("sfxDelay", &PlayerInputController::sfxDelay);
}
