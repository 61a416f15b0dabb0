#pragma once

// What the end-to-end mode levels share: the round flow and the voice lines as the rest of the
// game hears them, and which answer inputs were up while the level played.

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"

namespace modeplay {

inline std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Round events, answer events and voice lines in the order they happened.
struct Journal {
  Journal() {
    using Quorvel::Engine::RoundEvents;
    subs += RoundEvents::OnRoundInit.Subscribe(
        [this](const auto& e) { Add("RoundInit " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnRoundStart.Subscribe(
        [this](const auto& e) { Add("RoundStart " + std::to_string(e.RoundIndex())); });
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) {
      Add("RoundComplete " + std::to_string(e.RoundIndex()) + " " + Quorvel::Engine::ToText(e.Result()));
    });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe(
        [this](const auto& e) { Add("AllRoundsComplete " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { ++correct; });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { ++incorrect; });
    subs += RoundEvents::OnNumberInputShown.Subscribe([this](const auto&) { ++padShown; });
    subs += Quorvel::Engine::GameEngine::OnLevelCompletedSignal.Subscribe([this] { Add("Completed"); });
    subs += AudioManager::OnVoStarted.Subscribe(
        [this](const platform::AudioClip& clip, float) { entries.push_back("vo " + clip.Name()); });
  }
  void Add(std::string what) { entries.push_back(std::move(what)); }

  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& e : entries)
      if (e.rfind("vo ", 0) != 0) out.push_back(e);
    return out;
  }
  // The voice lines of round r that belong to the answers: from the first answer sound on, up to
  // the round's closing line; the drops' running totals left out.
  std::vector<std::string> AnswerVoices(int r) const {
    std::vector<std::string> out;
    bool inRound = false, answering = false;
    for (const auto& e : entries) {
      if (e == "RoundStart " + std::to_string(r)) inRound = true;
      if (!inRound) continue;
      if (e.rfind("vo ", 0) != 0) continue;
      const std::string voice = e.substr(3);
      if (voice == "RoundComplete") break;
      if (voice.rfind("SfxUIAnswer", 0) == 0) answering = true;
      // A number is a drop's running total, unless it counts the answer aloud after "the answer is".
      const bool countsAloud = !out.empty() && (out.back() == "AnswerIs" || out.back().rfind("Number", 0) == 0);
      if (voice.rfind("Number", 0) == 0 && !countsAloud) continue;
      if (answering) out.push_back(voice);
    }
    return out;
  }
  std::string Dump() const {
    std::string out;
    for (const auto& e : entries) out += e + "\n";
    return out;
  }

  std::vector<std::string> entries;
  int correct = 0, incorrect = 0, padShown = 0;
  platform::SubscriptionSet subs;
};

// Which answer inputs stood on screen at any frame of the level, and the equations the panel
// showed. Lives in the main scene's world, so it sees every frame the game plays.
class InputWatcher : public platform::Component {
  QV_COMPONENT(InputWatcher)
 public:
  bool confirmUp = false, panelUp = false, panelButtonsUp = false;
  std::set<std::string> equations;  // every text the panel stood with
  void OnUpdate() override {
    auto* input = GetWorld()->FindFirst<Quorvel::Engine::UI::PlayerInputController>();
    if (!input) return;
    if (input->ConfirmButton() && input->ConfirmButton()->Object().ActiveInHierarchy()) confirmUp = true;
    if (!input->IsEquationPanelActive()) return;
    panelUp = true;
    if (auto* panel = dynamic_cast<UI_EquationPanel*>(input->GetEquationPanelComponent())) {
      equations.insert(panel->equationString);
      if (panel->ui_eqationSubmitButton && panel->ui_eqationSubmitButton->ActiveInHierarchy()) panelButtonsUp = true;
    }
  }
};

inline InputWatcher& Watch(testsupport::HeadlessWorld& game) {
  return game.World().CreateObject("InputWatcher").AddComponent<InputWatcher>();
}

// Warnings and errors of a played level.
inline std::vector<std::string> Complaints(const testsupport::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines)
    if (line.type == platform::LogType::Warning || line.type == platform::LogType::Error ||
        line.type == platform::LogType::Exception || line.type == platform::LogType::Assert)
      out.push_back(line.text);
  return out;
}

inline std::vector<std::string> LevelEvents(const std::vector<std::string>& results) {
  std::vector<std::string> out{"RoundInit " + std::to_string(results.size())};
  for (std::size_t r = 0; r < results.size(); ++r) {
    out.push_back("RoundStart " + std::to_string(r));
    out.push_back("RoundComplete " + std::to_string(r) + " " + results[r]);
  }
  out.push_back("AllRoundsComplete " + std::to_string(results.size()));
  out.push_back("Completed");
  return out;
}

}  // namespace modeplay
