#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/WorldThemeAsset.h"
#include "presentation/ui/IEquationPanel.h"
#include "platform/anim/Ease.h"
#include "platform/anim/Sequence.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/ui/TextLayout.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextMesh.h"
#include "playspace/themes/ThemeController.h"
#include "presentation/ui/UI_HelpingHand.h"

// The 3D panel that shows an equation with "?" blanks and fills them with the numbers the child
// picks. It judges nothing: the answer input controller and the modes set its text, fill its
// blanks, pick its looks and listen to its submit and cancel buttons.
//
// Blanks: every "?" of equationString is one open blank. Exactly one is active, named by its
// ordinal among the open blanks (not a character position), so after a fill the same ordinal
// names the next open one. The active blank swings in colour and rocks through rich-text tags;
// two seconds after the blanks appear a highlight effect and a pointing hand are placed on it.
// Every tween and delayed call is owned by the panel's object and checks the panel's life, so
// one that fires after the panel is gone does nothing.
class UI_EquationPanel : public platform::Component, public Quorvel::Engine::UI::IEquationPanel {
  QV_COMPONENT(UI_EquationPanel)
 public:
  struct ThemePositionData {
    std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset> themeAsset;
    platform::Vec3 position{0, 0, 0};  // the panel's local position in that theme
  };

  static void Register();

  platform::Ref<platform::TextMesh> equationText;
  std::string equationString;  // plain text, "?" for each open blank
  platform::Ref<platform::SkinnedMeshRenderer> panelRenderer;
  int blendShapeIndex = 0;  // the shape that widens the panel
  float blendShapeValue = 0;
  std::shared_ptr<platform::Material> defaultMaterial;  // the mesh's first material when empty at start
  std::shared_ptr<platform::Material> correctMaterial;
  std::shared_ptr<platform::Material> answerProvidedMaterial;  // the game filled the answer in
  std::shared_ptr<platform::Material> incorrectMaterial;
  bool useTextLengthScaling = true;
  float baseBlendShapeValue = 2;  // width of an empty text
  float scalePerDigit = 2.5f;     // width added per character, spaces and operators included
  float maxBlendShapeClamp = 34;
  bool enableQuestionMarkEffects = true;
  platform::Color questionMarkColor1{1, 0, 0, 1};
  platform::Color questionMarkColor2{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  float oscillationSpeed = 2;
  bool enableRotationOscillation = true;  // the active blank rocks and takes its colour from the clock
  float maxRotationAngle = 8;             // degrees
  float rotationSpeed = 0.5f;             // rocking cycles per second
  platform::Color incorrectNumberColor{1, 0, 0, 1};
  int temporaryNumber = -1;  // for RevertActiveQuestionMark; nothing in the game sets it
  platform::Ref<platform::SceneObject> singleQuestionMarkParticle;  // with exactly one open blank
  std::vector<platform::Ref<platform::SceneObject>> multiQuestionMarkParticlesByPosition;  // per active ordinal
  bool autoPlayParticlesOnQuestionMark = true;
  platform::Ref<UI_HelpingHand> helpingHandPrefab;
  bool autoInstantiateHelpingHand = true;
  float helpingHandScale = 1;
  platform::Ref<platform::SceneObject> correctNumberVFX;
  float correctVFXDuration = 2;  // seconds before a correct-number effect goes
  platform::Vec3 uiObjectStartScale{0, 0, 0};
  platform::Vec3 uiObjectTargetScale{1, 1, 1};
  platform::Vec3 uiObjectStartRotation{-100, 0, 0};
  platform::Vec3 uiObjectTargetRotation{35, 0, 0};
  platform::Vec3 uiObjectTargetRotationType3{65, 0, 0};  // compose/decompose and groups levels
  float uiObjectAnimationDuration = 1;
  platform::Ease uiObjectScaleEase = platform::Ease::OutBack;
  platform::Ref<Quorvel::Engine::Themes::ThemeController> themeController;
  std::vector<ThemePositionData> themePositions;
  platform::Vec3 type6FluencyOffset{0, 0, 0};  // the panel's place in a fluency level
  platform::Ease uiObjectRotationEase = platform::Ease::OutBack;
  float hideUIShrinkDuration = 0.4f;
  platform::Ease hideUIShrinkEase = platform::Ease::InBack;
  platform::Ref<platform::SceneObject> UI_EquationCancelButton;
  platform::Ref<platform::SceneObject> ui_eqationSubmitButton;

  platform::Transient<platform::Event<>> OnCancelButtonClicked;
  platform::Transient<platform::Event<>> OnSubmitButtonClicked;

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // --- IEquationPanel
  void OnReactivated() override;
  void SetLevel(std::shared_ptr<const Quorvel::Config::LevelData> level) override { *currentLevel = std::move(level); }
  void SetEquationText(const std::string& text) override;
  bool ReplaceActiveQuestionMarkWithNumber(int number, bool showCorrectVfx,
                                           const std::optional<std::string>& equationTemplate) override;
  bool SetActiveQuestionMark(int ordinal) override;
  int GetQuestionMarkCount() const override { return static_cast<int>(questionMarkIndices->size()); }
  void RefreshQuestionMarkEffects() override { CheckForQuestionMark(); }
  void HighlightQuestionMark() override;
  void StopQuestionMarkHighlight() override;
  void DestroyHelpingHand() override;
  void PlayCorrectNumbersVFX(std::span<const int> numbers) override;
  void SetPanelToDefaultMaterial() override;
  void SetPanelToAnswerProvidedMaterial() override;
  void SetPanelToAnswerCorrectMaterial() override;
  void SetPanelToIncorrectMaterial() override;
  void SetBlendShapeValue(float value) override;
  void AnimateUIObjectDisappearance() override;
  platform::Event<>* SubmitButtonClicked() override { return &*OnSubmitButtonClicked; }
  platform::Event<>* CancelButtonClicked() override { return &*OnCancelButtonClicked; }

  // --- the rest of the panel
  bool AdvanceToNextQuestionMark();
  int GetCurrentActiveQuestionMarkIndex() const { return *currentActiveQuestionMarkIndex; }
  const std::vector<int>& QuestionMarkIndices() const { return *questionMarkIndices; }
  bool HasQuestionMark() const { return *hasQuestionMark; }
  const std::string& OriginalEquationText() const { return *originalEquationText; }
  void InstantiateHelpingHand();
  void PlayCorrectNumberVFX(platform::Vec3 worldPosition);
  float GetBlendShapeValue() const { return blendShapeValue; }
  void AnimateUIObjectAppearance();
  void ResetForNewRound();
  std::string ApplyIncorrectNumberColor(const std::string& text, int position, int number) const;
  void RevertActiveQuestionMark();
  platform::Vec3 GetTextPositionWorldPosition(int characterIndex);
  platform::Vec3 GetQuestionMarkWorldPosition();
  platform::Vec3 GetQuestionMarkBottomRightPosition();
  void ApplyThemePosition();

  // What is on the panel now.
  platform::SceneObject* ActiveHighlight() const { return instantiatedParticleEffect->Get(); }
  UI_HelpingHand* ActiveHelpingHand() const { return instantiatedHelpingHand->Get(); }
  bool IsHighlightSwinging() const;

  // Development checks nothing in the game calls.
  void TestReplaceFirstQuestionMarkWith5();
  void TestAnimateUIObjectAppearance();
  void TestAnimateUIObjectDisappearance();

 private:
  platform::Vec3 ActiveQuestionMarkPoint(platform::Vec3 (*pick)(const platform::CharacterInfo&));
  void SetupButtonListeners();
  void InitializeShownPanel();
  void CheckForQuestionMark();
  void RebuildQuestionMarkList();
  void ShowText(const std::string& text);
  void UpdateBlendShapeFromTextLength();
  void StartOscillation();
  void StopOscillation();
  void ShowActiveBlank(const std::string& taggedBlank);
  void RefreshActiveQuestionMarkEffects();
  void Later(float seconds, void (UI_EquationPanel::*step)());
  void SetLook(const std::shared_ptr<platform::Material>& material, const char* name, const char* done,
               const char* missing, const char* field);
  bool IsType3Level() const;
  bool IsFluencyLevel() const;

  platform::Transient<platform::Subscription> cancelSubscription;
  platform::Transient<platform::Subscription> submitSubscription;
  platform::Transient<bool> hasQuestionMark;
  platform::Transient<std::string> originalEquationText;  // the plain equation the blank effects draw on
  platform::Transient<platform::Sequence> colorOscillationSequence;
  platform::Transient<platform::Sequence> rotationOscillationSequence;
  platform::Transient<platform::Ref<platform::SceneObject>> instantiatedParticleEffect;
  platform::Transient<platform::Ref<UI_HelpingHand>> instantiatedHelpingHand;
  platform::Transient<std::vector<int>> questionMarkIndices;  // character positions, ascending
  platform::Transient<int> currentActiveQuestionMarkIndex;
  platform::Transient<std::shared_ptr<const Quorvel::Config::LevelData>> currentLevel;
};
