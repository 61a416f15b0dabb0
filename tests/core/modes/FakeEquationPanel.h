/*
 * Keeps an equation as plain text and lets a test play both sides of it: code under test writes
 * numbers into the '?' blanks, and the test presses submit or clear by raising the events the
 * panel hands out. The blanks are counted from the text itself, so setting a new equation is
 * enough to reset them. Materials, highlights and effects do nothing.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "presentation/ui/IEquationPanel.h"
#include "platform/base/Event.h"
#include "platform/scene/Component.h"

namespace modetest {

// The equation panel as the modes see it: the text with its "?" blanks, filled left to right,
// and its submit and clear buttons pressed by the test.
class FakeEquationPanel : public platform::Component, public Quorvel::Engine::UI::IEquationPanel {
  QV_COMPONENT(FakeEquationPanel)
 public:
  std::string text;
  std::vector<int> written;  // every number written into the panel, in order

  void OnReactivated() override {}
  void SetEquationText(const std::string& value) override { text = value; }
  // The number is noted before a blank is looked for, so written also holds numbers that found no
  // place and returned false.
  bool ReplaceActiveQuestionMarkWithNumber(int number, bool, const std::optional<std::string>&) override {
    written.push_back(number);
    const auto at = text.find('?');
    if (at == std::string::npos) return false;
    text.replace(at, 1, std::to_string(number));
    return true;
  }
  bool SetActiveQuestionMark(int) override { return text.find('?') != std::string::npos; }
  int GetQuestionMarkCount() const override { return static_cast<int>(std::count(text.begin(), text.end(), '?')); }
  void RefreshQuestionMarkEffects() override {}
  void HighlightQuestionMark() override {}
  void StopQuestionMarkHighlight() override {}
  void DestroyHelpingHand() override {}
  void PlayCorrectNumbersVFX(std::span<const int>) override {}
  void SetPanelToDefaultMaterial() override {}
  void SetPanelToAnswerProvidedMaterial() override {}
  void SetPanelToAnswerCorrectMaterial() override {}
  void SetPanelToIncorrectMaterial() override {}
  void SetBlendShapeValue(float) override {}
  void AnimateUIObjectDisappearance() override {}
  // Hands out the same event that PressSubmit raises, so a press reaches whoever subscribed
  // through this pointer.
  platform::Event<>* SubmitButtonClicked() override { return &*submit; }
  platform::Event<>* CancelButtonClicked() override { return &*cancel; }

  void PressSubmit() { submit->Raise(); }
  void PressClear() { cancel->Raise(); }

  platform::Transient<platform::Event<>> submit;
  platform::Transient<platform::Event<>> cancel;
};

}  // namespace modetest
