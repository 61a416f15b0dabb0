#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/GameTextData.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "core/config/WorldThemeAsset.h"
#include "platform/anim/Ease.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/TextMesh.h"
#include "playspace/themes/ThemeController.h"
#include "presentation/ui/UI_NumberButton.h"

// The number pad standing in the 3D scene: its tiles, the header line above them and the
// attempts of the current question. It swings in when shown, takes one press per 2 s and plays
// the correct and wrong-answer sequences the answer input controller asks for.
class UI_NumberSelection : public platform::Component {
  QV_COMPONENT(UI_NumberSelection)
 public:
  static void Register();

  struct ThemeZPositionData {
    std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset> themeAsset;
    float zPosition = 0;
  };

  static constexpr float buttonPressCooldown = 2.0f;
  // The content's text record, taken when the pad is given none.
  static constexpr const char* kGameTextDataKey = "Config/GameTextData";

  platform::Ref<platform::TextMesh> headerText;
  std::shared_ptr<const Quorvel::GameTextData> gameTextData;
  std::shared_ptr<const Quorvel::Config::RoundData> currentRound;
  float hideScaleDuration = 0.5f;
  float incorrectColorDuration = 0.3f;
  float correctButtonHideDelay = 1.0f;
  platform::Ease hideScaleEase = platform::Ease::InBack;
  float hideUIShrinkDuration = 0.4f;
  platform::Ease hideUIShrinkEase = platform::Ease::InBack;
  float introStartDelay = 0.3f;
  float introScaleDuration = 0.6f;
  float introDelayBetweenButtons = 0.05f;
  platform::Vec3 uiObjectStartScale{0, 0, 0};
  platform::Vec3 uiObjectStartRotation{-100, 0, 0};
  platform::Vec3 uiObjectTargetRotation{35, 0, 0};
  platform::Vec3 uiObjectTargetRotationType3{65, 0, 0};
  float uiObjectAnimationDuration = 1.0f;
  platform::Ease uiObjectScaleEase = platform::Ease::OutBack;
  platform::Ease uiObjectRotationEase = platform::Ease::OutBack;
  platform::Ref<Quorvel::Engine::Themes::ThemeController> themeController;
  std::vector<ThemeZPositionData> themeZPositions;
  platform::Ref<platform::SceneObject> inputBlocker;  // active only while the pad stands fully shown
  float incorrectTextRevertDelay = 5.0f;
  bool debug = false;

  // An accepted press of a tile, with its number.
  platform::Transient<platform::Event<int>> OnButtonClicked;
  platform::Transient<platform::Event<>> OnAllButtonsHidden;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  void SetRoundData(std::shared_ptr<const Quorvel::Config::RoundData> round);
  void Initialize(int maxAttempts, std::shared_ptr<const Quorvel::Config::LevelData> levelData,
                  bool doScaleInAnimations, bool dontHideAfterCorrectButtonPress);
  void ShowCorrectFeedback(int selectedNumber, const std::string& feedbackText);
  void ShowCorrectFeedback(int selectedNumber) { ShowCorrectFeedback(selectedNumber, GetCorrectText()); }
  void ShowIncorrectFeedback(const std::string& feedbackText);
  void ShowIncorrectFeedback(int correctAnswer);
  void greyoutNumberButton(int buttonNumber);

  bool IsProcessingAnswer() const { return isProcessingAnswer; }
  bool IsAnimatingButtonsIn() const { return isAnimatingButtonsIn; }
  std::vector<UI_NumberButton*> GetNumberButtons() const;

  void SimulateButtonPress(int number);
  void SetAttemptNumber(int attempt) { numAttempts = attempt; }
  void IncrementAttempt() { ++numAttempts; }
  void ResetAttemptCounter() { numAttempts = 0; }
  void SetGameTextData(std::shared_ptr<const Quorvel::GameTextData> data);
  void ResetTransform();
  std::string GetCorrectText() const;
  std::string GetIncorrectText(int correctAnswer) const;
  void HideAllButtons();

  // Sets the pad's local depth for the theme it stands in; the pad does it when it wakes.
  void ApplyThemeDepth(const std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& activeTheme);

  int NumAttempts() const { return numAttempts; }
  int MaxAttempts() const { return maxAttempts; }
  const std::set<int>& GreyedOutButtons() const { return greyedOutButtons; }

 private:
  void Reset(bool doScaleInAnimations, bool dontHideAfterCorrect);
  void SetEntryInitialState();
  void RequestEntry();
  void RunEntry();
  void RunTileScaleIn();
  void HandleButtonPressed(UI_NumberButton& tile);
  void HideUIDisplay(std::function<void()> onComplete);
  void ShowHeaderText(const std::string& message);
  void StopHeaderRevert();
  platform::Routine RevertHeaderText();
  void SetInputBlocker(bool on);
  // The text record's set-up checks: missing, or failing its validation.
  void CheckGameTextData() const;
  void DebugLog(std::string_view line) const;

  bool setUp = false;  // tiles found when the pad woke; without them the pad never reacts
  std::string originalHeaderText;
  platform::Vec3 originalScale{1, 1, 1};
  int numAttempts = 0;
  int maxAttempts = 3;
  std::shared_ptr<const Quorvel::Config::LevelData> currentLevelData;
  platform::Transient<std::vector<platform::Ref<UI_NumberButton>>> numberButtons;  // hierarchy order
  bool isProcessingAnswer = false;
  bool isAnimatingButtonsIn = false;
  bool buttonsHaveAnimated = false;
  bool dontHideAfterCorrectButtonPress = false;
  double lastButtonPressTime = -999;  // game seconds
  platform::Transient<platform::RoutineHandle> headerRevertRoutine;
  std::set<int> greyedOutButtons;
  platform::Transient<platform::SubscriptionSet> tileSubscriptions;
};
