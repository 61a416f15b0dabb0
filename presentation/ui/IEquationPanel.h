#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/config/LevelData.h"
#include "platform/base/Event.h"

namespace Quorvel::Engine::UI {

// What the answer input controller asks of the equation panel on its object. The panel
// component implements it; the controller finds it with GetComponent<IEquationPanel>() and skips
// every panel step while there is none.
class IEquationPanel {
 public:
  virtual ~IEquationPanel() = default;

  // Called when the controller switches the panel's object back on after it was off.
  virtual void OnReactivated() = 0;
  // The level being played, handed over as each round is set up: the panel turns and places
  // itself by its objective.
  virtual void SetLevel(std::shared_ptr<const Config::LevelData> /*level*/) {}
  virtual void SetEquationText(const std::string& text) = 0;
  virtual bool ReplaceActiveQuestionMarkWithNumber(int number, bool showCorrectVfx,
                                                   const std::optional<std::string>& equationTemplate) = 0;
  virtual bool SetActiveQuestionMark(int ordinal) = 0;
  virtual int GetQuestionMarkCount() const = 0;
  virtual void RefreshQuestionMarkEffects() = 0;
  virtual void HighlightQuestionMark() = 0;
  virtual void StopQuestionMarkHighlight() = 0;
  virtual void DestroyHelpingHand() = 0;
  virtual void PlayCorrectNumbersVFX(std::span<const int> numbers) = 0;
  virtual void SetPanelToDefaultMaterial() = 0;
  virtual void SetPanelToAnswerProvidedMaterial() = 0;
  virtual void SetPanelToAnswerCorrectMaterial() = 0;
  virtual void SetPanelToIncorrectMaterial() = 0;
  virtual void SetBlendShapeValue(float value) = 0;
  virtual void AnimateUIObjectDisappearance() = 0;

  // The presses of the panel's submit and cancel buttons; null on a panel without them.
  virtual platform::Event<>* SubmitButtonClicked() { return nullptr; }
  virtual platform::Event<>* CancelButtonClicked() { return nullptr; }
};

}  // namespace Quorvel::Engine::UI
