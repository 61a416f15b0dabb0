/*
 * Builds a small tutorial scene in code and lets overlay tests run it frame by frame. MakeOverlay
 * assembles the canvas while it is inactive, connects the overlay's references and then activates
 * it, so the overlay wakes with everything in place. The recorder watches the help button's
 * animator from before that moment and is emptied afterwards, so a test sees only the triggers it
 * causes itself. RunTo then moves time forward and collects triggers after each frame.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformComponents.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text2D.h"
#include "presentation/RoundPresentationComponents.h"
#include "presentation/overlays/UI_TutorialOverlay.h"
#include "tests/support/TriggerRecorder.h"
#include "tests/support/WorldFixture.h"

namespace overlaytest {

// A silent clip of 10 ms: 80 samples at 8000 Hz.
inline platform::AudioClipPtr MakeClip(const std::string& name) {
  return platform::AudioClip::Create(name, 1, 8000, std::vector<float>(80, 0.0f));
}

// The objective popup and the help button on a canvas, as the main scene has them, with the
// help button's triggers recorded.
class TutorialOverlayFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    RegisterRoundPresentationComponents();
  }

  UI_TutorialOverlay& MakeOverlay() {
    platform::SceneObject& canvas = world->CreateObject("MainCanvas");
    // Kept inactive until line-up is complete; an active canvas would let the overlay start with
    // unset references.
    canvas.SetActive(false);
    canvas.AddComponent<platform::Canvas>();
    canvas.AddComponent<platform::RectTransform>();
    platform::SceneObject& window = canvas.CreateChild("ObjectivePopup");
    // The popup is switched off by itself, so it stays hidden when the canvas above it is
    // activated.
    window.SetActive(false);
    auto& windowRect = window.AddComponent<platform::RectTransform>();
    windowGroup = &window.AddComponent<platform::FadeGroup>();
    platform::SceneObject& labelObject = window.CreateChild("ObjectiveText");
    labelObject.AddComponent<platform::RectTransform>();
    label = &labelObject.AddComponent<platform::Text2D>();
    platform::SceneObject& help = canvas.CreateChild("HelpButton");
    help.AddComponent<platform::RectTransform>();
    button = &help.AddComponent<platform::Button>();
    helpGroup = &help.AddComponent<platform::FadeGroup>();
    auto& animator = help.AddComponent<platform::Animator>(
        testsupport::ParameterOnlyController({"helpButtonAppear", "helpButtonIdle", "callToAttention"}));
    triggers = std::make_unique<testsupport::TriggerRecorder>(animator);

    overlay = &canvas.AddComponent<UI_TutorialOverlay>();
    overlay->textWindow = platform::Ref<platform::RectTransform>(&windowRect);
    overlay->textWindowGroup = platform::Ref<platform::FadeGroup>(windowGroup);
    overlay->textLabel = platform::Ref<platform::Text2D>(label);
    overlay->helpButton = platform::Ref<platform::Button>(button);
    overlay->helpButtonGroup = platform::Ref<platform::FadeGroup>(helpGroup);
    overlay->helpButtonAnimator = platform::Ref<platform::Animator>(&animator);
    // Must come after the last assignment, as this is what brings the overlay to life.
    canvas.SetActive(true);
    // Take moves what the start-up fired into the record and Clear then discards it. Clear alone
    // would leave those triggers to be picked up by the test's first Take.
    triggers->Take();
    triggers->Clear();
    return *overlay;
  }

  platform::SceneObject& Window() const { return windowGroup->Object(); }
  float WindowScale() const { return Window().GetTransform().LocalScale().x; }
  // Steps to game time `t`, taking the triggers after every frame.
  void RunTo(double t) {
    // The small tolerance absorbs rounding in the summed frame times, which could otherwise cost
    // one frame too many. A time already reached runs no frame.
    while (platform::Time::GameTime() < t - 1e-9) {
      Step();
      triggers->Take();
    }
  }

  // These point into the world, which owns the objects, and are null until MakeOverlay has run.
  // Only the recorder belongs to the fixture.
  UI_TutorialOverlay* overlay = nullptr;
  platform::FadeGroup* windowGroup = nullptr;
  platform::FadeGroup* helpGroup = nullptr;
  platform::Text2D* label = nullptr;
  platform::Button* button = nullptr;
  std::unique_ptr<testsupport::TriggerRecorder> triggers;
};

}  // namespace overlaytest
