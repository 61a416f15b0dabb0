/*
 * Holds just the roster: each class names itself and its fields in its own static Register, as
 * UI_EquationPanel does, and is called from here in turn.
 */
#include "presentation/ui/AnswerInputComponents.h"

#include "core/input/PlayerInputController.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "presentation/ui/UI_HelpingHand.h"
#include "presentation/ui/UI_NumberButton.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "presentation/ui/UI_SubmitButton.h"

void RegisterAnswerInputComponents() {
  UI_NumberButton::Register();
  UI_NumberSelection::Register();
  UI_SubmitButton::Register();
  UI_EquationPanel::Register();
  UI_HelpingHand::Register();
  Quorvel::Engine::UI::PlayerInputController::Register();
}
