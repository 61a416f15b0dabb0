#pragma once

// Sample levels of the game modes played to their end by the scripted child in the main scene
// with the packed default content, and what the rest of the game heard and showed meanwhile:
// the round flow, the voice lines, the answer inputs that stood on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Time.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/TextMesh.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

namespace modelevel {

using Quorvel::Engine::GameEngine;
using Quorvel::Engine::RoundEvents;

constexpr double kLevelBudgetSeconds = 400.0;  // game time; a three-round level takes far less
const std::vector<int> kWrongNumbers = {0, 9, 8};  // what `quorvel playthrough --wrong 3` presses

using testsupport::ReadExample;

// The round flow, every voice line as it starts, every tile press and the pad's header text
// when an answer's sound starts, and the answer events over the level.
struct Journal {
  explicit Journal(std::function<UI_NumberSelection*()> pad = [] { return nullptr; },
                   std::function<bool()> panelShown = [] { return false; })
      : pad_(std::move(pad)), panelShown_(std::move(panelShown)) {
    subs += RoundEvents::OnRoundInit.Subscribe([this](const auto& e) { Add("RoundInit " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnRoundStart.Subscribe([this](const auto& e) { Add("RoundStart " + std::to_string(e.RoundIndex())); });
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) {
      Add("RoundComplete " + std::to_string(e.RoundIndex()) + " " + Quorvel::Engine::ToText(e.Result()));
    });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe(
        [this](const auto& e) { Add("AllRoundsComplete " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { ++correct; });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { ++incorrect; });
    subs += RoundEvents::OnNumberInputShown.Subscribe([this](const auto&) { ++padShown; });
    subs += GameEngine::OnLevelCompletedSignal.Subscribe([this] { Add("Completed"); });
    subs += AudioManager::OnVoStarted.Subscribe([this](const platform::AudioClip& clip, float) {
      Add("vo " + clip.Name());
      if (clip.Name().rfind("SfxUIAnswer", 0) != 0) return;
      UI_NumberSelection* pad = pad_();
      if (pad && pad->headerText) Add("text " + pad->headerText->Text());
      if (panelShown_()) ++answersWithPanel;
    });
  }
  // The pad exists once the scene is loaded; its presses are journalled from then on.
  void WatchPad() {
    if (UI_NumberSelection* pad = pad_())
      subs += pad->OnButtonClicked->Subscribe([this](int n) { Add("press " + std::to_string(n)); });
  }

  void Add(std::string what) { entries.push_back({platform::Time::GameTime(), std::move(what)}); }

  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& e : entries)
      if (e.what.rfind("Round", 0) == 0 || e.what.rfind("All", 0) == 0 || e.what == "Completed") out.push_back(e.what);
    return out;
  }
  std::size_t Find(const std::string& prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < entries.size(); ++i)
      if (entries[i].what.rfind(prefix, 0) == 0) return i;
    return entries.size();
  }
  // What round `r` answered: from its first press to its end, presses, voices and texts.
  std::vector<std::string> Answering(int r) const {
    const std::size_t start = Find("RoundStart " + std::to_string(r));
    const std::size_t end = Find("RoundComplete " + std::to_string(r), start);
    std::vector<std::string> out;
    std::size_t first = Find("press ", start);
    // The tile's own voice starts in the same frame, just before the press is heard.
    if (first < end && first > start && entries[first - 1].what == "vo Number" + entries[first].what.substr(6)) --first;
    for (std::size_t i = first; i < end; ++i) out.push_back(entries[i].what);
    return out;
  }
  // The voice lines of round r that belong to the answers: from the first answer sound on, up to
  // the round's closing line; the drops' running totals left out.
  std::vector<std::string> AnswerVoices(int r) const {
    std::vector<std::string> out;
    bool inRound = false, answering = false;
    for (const auto& e : entries) {
      if (e.what == "RoundStart " + std::to_string(r)) inRound = true;
      if (!inRound || e.what.rfind("vo ", 0) != 0) continue;
      const std::string voice = e.what.substr(3);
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
    for (const auto& e : entries) out += std::to_string(e.at) + " " + e.what + "\n";
    return out;
  }

  struct Entry {
    double at;
    std::string what;
  };
  std::vector<Entry> entries;
  int answersWithPanel = 0;  // answer sounds heard while the equation panel was up
  int correct = 0, incorrect = 0, padShown = 0;
  platform::SubscriptionSet subs;

 private:
  std::function<UI_NumberSelection*()> pad_;
  std::function<bool()> panelShown_;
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

// One sample level played to its end by the scripted child, giving `wrong` wrong answers (9)
// a question, with what was journalled and watched meanwhile. Fills `play` in place; a failed
// boot, start or play is a fatal failure the caller sees in HasFatalFailure().
struct PlayedExample {
  testsupport::LogCapture log;
  testsupport::HeadlessWorld game;
  std::optional<Journal> journal;
  InputWatcher* watcher = nullptr;
  std::optional<testsupport::HeadlessChild> child;
};

inline void PlayExample(PlayedExample& play, const std::string& file, int wrong) {
  std::string error;
  ASSERT_TRUE(play.game.Boot(error)) << error;
  play.journal.emplace();
  play.watcher = &Watch(play.game);
  auto& child = play.child.emplace(play.game);
  child.SetWrongAnswers(std::vector<int>(static_cast<std::size_t>(wrong), 9));
  ASSERT_TRUE(play.game.StartLevel(ReadExample(file), error)) << error;
  ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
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

// The round flow of a level whose rounds end with these results, as Journal::Events gives it.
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

// What one round of a sample level asks.
struct RoundAsks {
  std::vector<int> answer;   // empty: nothing is asked
  int countedAloudTo = 0;    // after the third wrong answer, 1 to this is counted aloud
  bool answerSpoken = true;  // the reveal says the answer's numbers after "the answer is"
};

// The answering of one round as journalled: each attempt's press or presses, then its sound,
// the pad's text and the voice; after the third wrong answer the answer is spoken and, where
// the mode does, every unit counted.
inline std::vector<std::string> ExpectedAnswering(const RoundAsks& asks, bool wrong, const std::string& correctText,
                                                  const std::string& revealText) {
  std::vector<std::string> out;
  auto press = [&](int n) {
    out.push_back("vo Number" + std::to_string(n));  // the tile says its number as it is pressed
    out.push_back("press " + std::to_string(n));
  };
  if (!wrong) {
    for (int n : asks.answer) press(n);
    out.insert(out.end(), {"vo SfxUIAnswerCorrect", "text " + correctText, "vo AnswerCorrect"});
    return out;
  }
  const char* voices[] = {"vo AnswerTryAgain", "vo AnswerNotRight", "vo AnswerIs"};
  const char* texts[] = {"text Try again!", "text Not quite.", nullptr};
  for (int attempt = 0; attempt < 3; ++attempt) {
    press(kWrongNumbers[static_cast<std::size_t>(attempt)]);
    for (std::size_t k = 1; k < asks.answer.size(); ++k) press(asks.answer[k]);
    out.push_back("vo SfxUIAnswerIncorrect");
    out.push_back(texts[attempt] ? texts[attempt] : "text " + revealText);
    out.push_back(voices[attempt]);
  }
  if (asks.answerSpoken)
    for (int n : asks.answer) out.push_back("vo Number" + std::to_string(n));
  for (int n = 1; n <= asks.countedAloudTo; ++n) out.push_back("vo Number" + std::to_string(n));
  return out;
}

// Plays a sample level right and counts the answers given while the equation panel was up.
inline int AnswersWithThePanelUp(const std::string& file) {
  testsupport::HeadlessWorld game;
  std::string error;
  EXPECT_TRUE(game.Boot(error)) << error;
  Journal journal(
      [&game]() -> UI_NumberSelection* { return game.Input() ? game.Input()->GetNumberSelection() : nullptr; },
      [&game] { return game.Input() && game.Input()->IsEquationPanelActive(); });
  testsupport::HeadlessChild child(game);
  EXPECT_TRUE(game.StartLevel(ReadExample(file), error)) << error;
  EXPECT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
  return journal.answersWithPanel;
}

// Plays a sample level with no or three wrong answers per question and checks the round flow,
// the numbers pressed and the feedback of every attempt.
inline void PlaysToItsEnd(const std::string& file, const std::vector<RoundAsks>& rounds, bool wrong) {
  SCOPED_TRACE(file + (wrong ? " wrong 3" : " wrong 0"));
  testsupport::LogCapture log;
  testsupport::HeadlessWorld game;
  std::string error;
  ASSERT_TRUE(game.Boot(error)) << error;
  Journal journal([&game]() -> UI_NumberSelection* {
    auto* input = game.Input();
    return input ? input->GetNumberSelection() : nullptr;
  });
  journal.WatchPad();
  testsupport::HeadlessChild child(game);
  if (wrong) child.SetWrongAnswers(kWrongNumbers);
  ASSERT_TRUE(game.StartLevel(ReadExample(file), error)) << error;
  ASSERT_EQ(game.Level()->rounds.size(), rounds.size());
  ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
  SCOPED_TRACE(journal.Dump());

  std::vector<std::string> results;
  for (const auto& asks : rounds) results.push_back(wrong && !asks.answer.empty() ? "Incorrect" : "Correct");
  ASSERT_EQ(journal.Events(), LevelEvents(results));

  for (std::size_t r = 0; r < rounds.size(); ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const auto& round = *game.Level()->rounds[r];
    if (rounds[r].answer.empty()) {
      EXPECT_TRUE(journal.Answering(static_cast<int>(r)).empty()) << "nothing is asked";
      continue;
    }
    std::string answers;
    for (int n : rounds[r].answer) answers += (answers.empty() ? "" : " and ") + std::to_string(n);
    EXPECT_EQ(journal.Answering(static_cast<int>(r)),
              ExpectedAnswering(rounds[r], wrong, round.correctAnswerText(), "The answer is " + answers));
  }
}

}  // namespace modelevel
