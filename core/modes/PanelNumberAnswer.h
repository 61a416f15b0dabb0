#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/input/PlayerInputController.h"
#include "platform/base/Event.h"
#include "platform/base/LifeFlag.h"

namespace Quorvel::Engine::Modes {

// One attempt at a single number on the pad and the equation panel: a pressed number fills the
// panel's blank (a later press replaces it), the panel's submit hands it in, its clear takes it
// back. A panel without a submit button takes the pressed number as handed in, so the question
// can still be answered. The number handed in goes to `onHandIn` at once, where the mode judges
// it. Lines are logged under the asking mode's name; the handlers go with this object or with
// Release.
class PanelNumberAnswer {
 public:
  PanelNumberAnswer(UI::PlayerInputController& input, std::string equation, std::string mode,
                    platform::LifeToken guard, std::function<void(int)> onHandIn);
  // The handlers hold this object's address.
  PanelNumberAnswer(const PanelNumberAnswer&) = delete;
  PanelNumberAnswer& operator=(const PanelNumberAnswer&) = delete;

  bool Submitted() const { return state_->submitted; }
  // The number handed in; set once Submitted.
  int Number() const { return state_->selected.value_or(-1); }
  void Release() { handlers_.Clear(); }

 private:
  struct State {
    std::optional<int> selected;
    bool submitted = false;
  };
  void OnNumber(int number);
  void OnSubmit();
  void OnClear();
  void HandIn();

  platform::Ref<UI::PlayerInputController> input_;
  std::string equation_;
  std::string mode_;
  std::function<void(int)> onHandIn_;
  bool padSubmits_ = false;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  platform::SubscriptionSet handlers_;
};

}  // namespace Quorvel::Engine::Modes
