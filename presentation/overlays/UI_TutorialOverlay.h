#pragma once

#include <memory>
#include <string>

#include "core/config/ConfigTypes.h"
#include "core/config/GameTextData.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "platform/anim/Ease.h"
#include "platform/anim/Sequence.h"
#include "platform/anim/Tween.h"
#include "platform/base/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class Button;
class FadeGroup;
class RectTransform;
class Text2D;
}  // namespace platform

// The per-round objective popup and the help button beside it. Each round the round engine
// hides both, then has the objective pop in, linger and pop out, after which the help button
// fades in. A help click hides the button, pops up the help that fits what the child is doing
// (counting, the pad, the equation panel, or the objective) and brings the button back after it.
// Every reference may be missing: the popup, the fades or the triggers are then skipped.
class UI_TutorialOverlay : public platform::Component {
  QV_COMPONENT(UI_TutorialOverlay)
 public:
  static void Register();
  static constexpr const char* kGameTextDataKey = "Config/GameTextData";

  using LevelPtr = std::shared_ptr<const Quorvel::Config::LevelData>;
  using RoundPtr = std::shared_ptr<const Quorvel::Config::RoundData>;

  platform::Ref<platform::RectTransform> textWindow;
  platform::Ref<platform::FadeGroup> textWindowGroup;
  platform::Ref<platform::Text2D> textLabel;
  platform::Ref<platform::Button> helpButton;
  // Also switches the button's interactivity and hit testing.
  platform::Ref<platform::FadeGroup> helpButtonGroup;
  std::shared_ptr<const Quorvel::GameTextData> gameTextData;  // loaded when left empty
  platform::Ref<platform::Animator> helpButtonAnimator;  // "helpButtonAppear", "helpButtonIdle", "callToAttention"
  float popupScaleInDuration = 0.35f;
  float popupFadeInDuration = 0.25f;
  platform::Ease popupScaleInEase = platform::Ease::OutBack;
  float popupLingerSeconds = 2;
  float popupScaleOutDuration = 0.25f;
  float popupFadeOutDuration = 0.25f;
  platform::Ease popupScaleOutEase = platform::Ease::InBack;
  float helpFadeInDuration = 0.25f;
  float helpFadeOutDuration = 0.2f;

  UI_TutorialOverlay() = default;
  UI_TutorialOverlay(const UI_TutorialOverlay&) = default;

  // A round starts: both the popup and the help button hide at once.
  void BeginRound(LevelPtr level, RoundPtr round);
  // The round's objective after the delay, without a voice, then the help button. Nothing
  // before the first BeginRound.
  void ShowObjectivePopupAfterDelay(float delaySeconds);
  void SetHelpVisible(bool visible, bool instant);
  void OnHelpButtonIdle();
  void OnHelpButtonCallAttention();
  // A popup already running is stopped where it stands and this one starts from scale 0.
  void ShowPopup(const std::string& message, float delay, bool fadeInHelpAfter, bool playVo,
                 Quorvel::Config::AudioClipPtr voClip);
  void SetPopupVisible(bool visible, bool instant);
  void OnHelpClicked();

  const RoundPtr& CurrentRound() const { return *currentRound; }
  bool IsPopupRunning() const { return popupSequence->IsActive(); }

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  struct HelpContent {
    std::string text;
    Quorvel::Config::AudioClipPtr voice;
  };
  HelpContent ChooseHelpContent() const;
  void LoadGameTextData();
  void FireHelpTrigger(const char* trigger);
  void EndPopup(bool fadeInHelpAfter);

  platform::Transient<platform::Sequence> popupSequence;
  platform::Transient<platform::Tween> helpFadeTween;
  platform::Transient<LevelPtr> currentLevel;
  platform::Transient<RoundPtr> currentRound;
  platform::Transient<platform::Subscription> helpClick;
};
