// Whole counting levels from start documents, played through the pointer by the scripted child
// in the main scene with the packed default content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/config/GameTuningConfig.h"
#include "core/content/ContentRegistry.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/input/PlayerInputController.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "presentation/audio/AudioManager.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Examples.h"

using Quorvel::Config::GameTuningConfig;
using Quorvel::Engine::GameEngine;
using Quorvel::Engine::RoundEvents;

namespace {

// Each timed check builds on the frame length and the steps below, so expected times come out as
// whole frames instead of raw seconds.
constexpr double kLevelBudgetSeconds = 240.0;  // game time; a three-round level takes far less
constexpr double kFrame = testsupport::HeadlessWorld::kFrame;
constexpr double kVoRecheckStep = 0.15;       // the round-complete voice waits in these steps
constexpr double kLevelLineAfterSound = 0.2;  // the level's closing line follows its sound
// The main scene's end overlay: 1.5 s of show, then the iris for 1 s, which ends the level.
constexpr double kEndOverlayAnimation = 2.5;

using testsupport::ReadExample;

// The round flow as the rest of the game hears it, and every voice line as it starts, each with
// the game time it happened at.
struct Journal {
  // Round events and voice lines share this list, which keeps their relative order even when both
  // happen in the same frame and carry the same time.
  struct Entry {
    double at;
    std::string what;
    double length = 0;  // voice lines only
    // The trailing space in the prefix matters: voice lines are stored as "vo RoundComplete" and
    // the event as "RoundComplete 0 Correct", so the two can't be confused although the names
    // overlap.
    bool IsVoice() const { return what.rfind("vo ", 0) == 0; }
    // Cuts the three characters of the prefix, so call it on voice entries only; on an event it
    // would eat the start of the name.
    std::string Voice() const { return what.substr(3); }
  };

  // The handlers capture this, so a Journal must stay where it was built and must exist before the
  // level starts, or RoundInit is missed.
  Journal() {
    subs += RoundEvents::OnRoundInit.Subscribe(
        [this](const auto& e) { Add("RoundInit " + std::to_string(e.TotalRounds())); });
    subs += RoundEvents::OnRoundStart.Subscribe(
        [this](const auto& e) { Add("RoundStart " + std::to_string(e.RoundIndex())); });
    subs += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) {
      Add("RoundComplete " + std::to_string(e.RoundIndex()) + " " + Quorvel::Engine::ToText(e.Result()));
    });
    subs += RoundEvents::OnAllRoundsComplete.Subscribe(
        [this](const auto& e) { Add("AllRoundsComplete " + std::to_string(e.TotalRounds())); });
    // Answers are only counted, not listed. Events() is compared with an exact list of round
    // steps, and an answer entry in between would break that comparison.
    subs += RoundEvents::OnCorrectAnswer.Subscribe([this](const auto&) { ++correct; });
    subs += RoundEvents::OnIncorrectAnswer.Subscribe([this](const auto&) { ++incorrect; });
    subs += GameEngine::OnLevelCompletedSignal.Subscribe([this] { Add("Completed"); });
    // The clip's length is kept with its start time because VoiceEndBefore needs both to tell
    // whether a line is still sounding.
    subs += AudioManager::OnVoStarted.Subscribe(
        [this](const platform::AudioClip& clip, float) { Add("vo " + clip.Name(), clip.Length()); });
  }

  void Add(std::string what, double length = 0) {
    entries.push_back({platform::Time::GameTime(), std::move(what), length});
  }

  // Leaves out the voice, so the round flow can be compared as one exact list whatever was spoken
  // in between.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& e : entries)
      if (!e.IsVoice()) out.push_back(e.what);
    return out;
  }
  // Index of the first entry at or after `from` that starts with `prefix`; entries.size() if none.
  std::size_t Find(const std::string& prefix, std::size_t from = 0) const {
    // Matching by prefix lets "RoundComplete 0" find the entry whatever its result is. A miss
    // returns the size, and a search starting there returns the size again, so a chain of searches
    // can be checked once at its end.
    for (std::size_t i = from; i < entries.size(); ++i)
      if (entries[i].what.rfind(prefix, 0) == 0) return i;
    return entries.size();
  }
  // Voice lines of the entries [from, to).
  std::vector<std::string> Voices(std::size_t from, std::size_t to) const {
    // The upper bound is cut to the list's size, so the result of a failed Find can be passed as
    // `to` and then means everything up to the end.
    std::vector<std::string> out;
    for (std::size_t i = from; i < to && i < entries.size(); ++i)
      if (entries[i].IsVoice()) out.push_back(entries[i].Voice());
    return out;
  }
  // When the last voice line started before entry `index` ends.
  double VoiceEndBefore(std::size_t index) const {
    // Takes the latest end, not the end of the latest line: a line started at 1.0 s lasting 2.0 s
    // ends at 3.0 s and outlasts one started at 2.0 s lasting 0.5 s. With no voice before the
    // entry the result is 0.
    double end = 0;
    for (std::size_t i = 0; i < index && i < entries.size(); ++i)
      if (entries[i].IsVoice()) end = std::max(end, entries[i].at + entries[i].length);
    return end;
  }
  // A snapshot of the moment it is called, which is why the tests trace it after the level has
  // been played.
  std::string Dump() const {
    std::string out;
    for (const auto& e : entries) out += std::to_string(e.at) + " " + e.what + "\n";
    return out;
  }

  // Entries are appended as they happen, so index order is time order and an index can serve as a
  // point in time.
  std::vector<Entry> entries;
  int correct = 0, incorrect = 0;
  // Declared last and therefore destroyed first, before the list and the counters that the
  // handlers write to.
  platform::SubscriptionSet subs;
};

// Builds the clip name of a spoken number, so Number(3) is "Number3", the form in which the
// journal holds it.
std::string Number(int n) { return "Number" + std::to_string(n); }

// Warnings and errors of a played level.
std::vector<std::string> Complaints(const testsupport::LogCapture& log) {
  // Plain log messages are passed over; the texts are returned instead of a count so that a
  // failing comparison prints what was logged.
  std::vector<std::string> out;
  for (const auto& line : log.lines)
    if (line.type == platform::LogType::Warning || line.type == platform::LogType::Error ||
        line.type == platform::LogType::Exception || line.type == platform::LogType::Assert)
      out.push_back(line.text);
  return out;
}

// A wait on game time ends on the first frame at or past it.
double Frames(double seconds) { return std::ceil(seconds / kFrame - 1e-6) * kFrame; }

// Within two frames of the frame-stepped expectation.
void ExpectAbout(double actual, double expected, const std::string& what) {
  // The band is lopsided: an expected wait of 10 frames passes from 9 to 12, since a chain of
  // waits tends to pick up frames. The 1e-6 only absorbs rounding.
  EXPECT_GE(actual, expected - kFrame - 1e-6) << what;
  EXPECT_LE(actual, expected + 2 * kFrame + 1e-6) << what;
}

// The round-complete voice waits while an earlier line still sounds, in whole re-check steps.
double RoundCompleteVoiceWait(const Journal& journal, std::size_t roundComplete) {
  // With 0.35 s still to sound, 0.35 / 0.15 is 2.33, so three steps are needed. Each costs a whole
  // number of frames, hence Frames(0.15) per step instead of 0.15. The small subtraction keeps a
  // remainder of exactly 0.30 s at two steps. A line that ended earlier gives a negative value and
  // no wait.
  const double sounding = journal.VoiceEndBefore(roundComplete) - journal.entries[roundComplete].at;
  const double steps = sounding <= 0 ? 0.0 : std::ceil(sounding / kVoRecheckStep - 1e-6);
  return steps * Frames(kVoRecheckStep);
}

// The flag decides whether a round ends after the count or goes on to the number question, which
// changes the expected voices and the answer count.
struct LevelCase {
  const char* file;
  bool asksTheNumber;
};

// Plays each file in a fresh world and checks it from the outside: first the order of events, then
// what the child did, then each round's voices and timing, and last the closing of the level. The
// order of the checks matters, as later ones index the journal on the strength of earlier asserts.
TEST(CountingLevelTest, EachDifficultyPlaysItsThreeRoundsToTheEnd) {
  const LevelCase cases[] = {{"counting_tt_tubes.json", false},
                             {"counting_ps_market.json", false},
                             {"counting_pk_factory.json", true},
                             {"counting_k_tubes.json", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The capture opens before the world does, so warnings from booting count among the complaints
    // at the end as well.
    testsupport::LogCapture log;
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    platform::SceneObject* fade = fresh.World().FindObject("IntroFade");
    ASSERT_NE(fade, nullptr);
    // Held as a Ref because it is looked at again after the whole level, where the assert first
    // makes sure the animator still exists.
    platform::Ref<platform::Animator> fadeAnimator(fade->GetComponent<platform::Animator>());
    ASSERT_TRUE(fadeAnimator);
    EXPECT_FALSE(fadeAnimator->Enabled()) << "the fade is held until the level starts";
    // Subscribed after the boot and before StartLevel, so the journal holds the level from its
    // first event on.
    Journal journal;
    testsupport::HeadlessChild child(fresh);
    ASSERT_TRUE(fresh.StartLevel(ReadExample(c.file), error)) << error;
    // The event list below is written out for three rounds, so a file with another number of
    // rounds should stop here with a clear message.
    ASSERT_EQ(fresh.Level()->rounds.size(), 3u);
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
    SCOPED_TRACE(journal.Dump());
    ASSERT_TRUE(fadeAnimator);
    EXPECT_TRUE(fadeAnimator->Enabled()) << "the fade plays once the level runs";

    // Compared as a whole, so a missing, repeated or swapped event fails, and so does one that
    // nobody expected.
    const std::vector<std::string> expected{"RoundInit 3",        "RoundStart 0",      "RoundComplete 0 Correct",
                                            "RoundStart 1",       "RoundComplete 1 Correct", "RoundStart 2",
                                            "RoundComplete 2 Correct", "AllRoundsComplete 3", "Completed"};
    ASSERT_EQ(journal.Events(), expected);
    // Sums the targets over the level. The checks are lower bounds, so a drag or tap the child has
    // to repeat does no harm.
    int objects = 0;
    for (const auto& round : fresh.Level()->rounds) objects += round->targetCount;
    EXPECT_GE(child.Drags(), objects) << "every needed object dragged in";
    EXPECT_GE(child.Taps(), objects) << "every object counted";
    if (c.asksTheNumber) {
      // The pressed numbers must match the targets in round order, with nothing pressed in
      // between, so each round is answered at the first try.
      std::vector<int> answers;
      for (const auto& round : fresh.Level()->rounds) answers.push_back(round->targetCount);
      EXPECT_EQ(child.PressedNumbers(), answers);
      EXPECT_EQ(journal.correct, 3);
    } else {
      EXPECT_TRUE(child.PressedNumbers().empty()) << "no number question below PK";
      // Finishing the count raises no answer event; in these levels the event belongs to the
      // number question alone.
      EXPECT_EQ(journal.correct, 0);
    }
    EXPECT_EQ(journal.incorrect, 0);

    // The expected times are computed from the loaded tuning record, so retuning the delays in the
    // content does not break this test.
    auto loadedTuning = Quorvel::Content::ContentRegistry::GameTuningConfig();
    ASSERT_TRUE(loadedTuning) << "the content's tuning record";
    const GameTuningConfig& tuning = *loadedTuning;
    const auto& rounds = fresh.Level()->rounds;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
      SCOPED_TRACE("round " + std::to_string(r));
      const auto& round = *rounds[r];
      const int n = round.targetCount;
      // Each search starts where the one before ended, which ties all three marks to the same
      // round.
      const std::size_t start = journal.Find("RoundStart " + std::to_string(r));
      const std::size_t complete = journal.Find("RoundComplete " + std::to_string(r), start);
      // The last round has no RoundStart after it, so its end is marked by AllRoundsComplete
      // instead.
      const std::size_t next = journal.Find(r + 1 < rounds.size() ? "RoundStart" : "AllRoundsComplete", complete);
      // One check covers all three marks, because a miss in `start` or `complete` carries through
      // to `next`.
      ASSERT_LT(next, journal.entries.size());

      // While dragging, a drop into a zone says that zone's new count, never more than is asked.
      const std::size_t counting = journal.Find("vo CountingPhase", start);
      // The CountingPhase line splits the round: numbers spoken before it come from drops, numbers
      // after it from taps.
      ASSERT_LT(counting, complete);
      std::vector<std::string> lines;
      std::vector<std::string> allowedSums;
      for (int k = 1; k <= n; ++k) allowedSums.push_back(Number(k));
      // Drop counts are checked for range only and kept out of `lines`, as their order depends on
      // which zone each object went to. Three objects over two zones may say 1, 1, 2 or 1, 2, 1.
      for (const auto& voice : journal.Voices(start, counting)) {
        if (voice.rfind("Number", 0) != 0) {
          lines.push_back(voice);
          continue;
        }
        EXPECT_NE(std::find(allowedSums.begin(), allowedSums.end(), voice), allowedSums.end()) << voice;
      }
      // From the counting line on the numbers stay in, because tapping must say them in order. The
      // range includes the counting line itself and ends before the next step.
      for (const auto& voice : journal.Voices(counting, next)) lines.push_back(voice);
      // For a target of 3 with the question this grows to ten lines: the three here, Number1 to
      // Number3, Number3 again for the tile, the two answer lines and RoundComplete.
      std::vector<std::string> expectedLines{"RoundPreIntro", "RoundIntro", "CountingPhase"};
      for (int k = 1; k <= n; ++k) expectedLines.push_back(Number(k));  // one per tap
      if (c.asksTheNumber) {
        expectedLines.push_back(Number(n));  // the pressed tile says its number
        expectedLines.push_back("SfxUIAnswerCorrect");
        expectedLines.push_back("AnswerCorrect");
      }
      expectedLines.push_back("RoundComplete");
      // Must be an assert: the searches below index the journal without a check and rely on these
      // lines being there.
      ASSERT_EQ(lines, expectedLines);

      const double started = journal.entries[start].at;
      const std::size_t preIntro = journal.Find("vo RoundPreIntro", start);
      // Half a frame of tolerance means the same frame, stricter than the other timings.
      EXPECT_NEAR(journal.entries[preIntro].at, started, kFrame / 2) << "pre-intro line as the round starts";
      const std::size_t intro = journal.Find("vo RoundIntro", start);
      // The prefilled pass, the remaining pass (one frame) and the intro's own delay.
      const double introAt =
          Frames(tuning.prefilledSpawnDelay) + Frames(tuning.leverToSpawnDelay) + kFrame + Frames(tuning.introVoDelay);
      // Each delay was rounded up by itself because each wait ends on its own frame; rounding the
      // sum would come out too short.
      ExpectAbout(journal.entries[intro].at - started, introAt, "intro line after the spawns");

      const double completed = journal.entries[complete].at;
      // Used twice below: a voice held back by an earlier line moves the end of the round by the
      // same amount.
      const double wait = RoundCompleteVoiceWait(journal, complete);
      const std::size_t completeVo = journal.Find("vo RoundComplete", complete);
      ExpectAbout(journal.entries[completeVo].at - completed, wait, "round-complete line");
      // The poof of every object, one stagger apart, then the two pauses.
      const double end = wait + n * Frames(tuning.poofStaggerDelay) + Frames(tuning.poofDelay) +
                         Frames(tuning.roundCompletionDelay);
      // The stagger is counted once per object, the last included, so a target of 3 adds three
      // staggers before the pauses.
      ExpectAbout(journal.entries[next].at - completed, end, "round end to the next step");
    }

    // Only the event matches here, as the voice of the same name is stored with its prefix and is
    // found by the next search.
    const std::size_t all = journal.Find("AllRoundsComplete");
    const std::size_t allVo = journal.Find("vo AllRoundsComplete", all);
    ASSERT_LT(allVo, journal.entries.size());
    EXPECT_EQ(journal.Voices(all, journal.entries.size()), std::vector<std::string>{"AllRoundsComplete"});
    ExpectAbout(journal.entries[allVo].at - journal.entries[all].at, Frames(kLevelLineAfterSound),
                "the level's line after its sound");
    // The Completed entry is known to exist from the event comparison above, so it can be indexed
    // directly.
    const double done = journal.entries[journal.Find("Completed")].at - journal.entries[all].at;
    // Two frames more: the state machine and the wait each see the other's change a frame late.
    ExpectAbout(done, Frames(tuning.endGameOverlayDelay) + Frames(kEndOverlayAnimation) + 2 * kFrame,
                "completion signal, after the end overlay's animation");

    EXPECT_EQ(Complaints(log), std::vector<std::string>{});
  }
}

// A single round asking for 3, played with scripted wrong presses. The first two wrong ones bring
// different voices and another try; the third speaks the answer and ends the round as Incorrect.
TEST(CountingLevelTest, WrongNumbersCountAsAttemptsUntilTheThirdEndsTheRound) {
  // Written inline so the target and the voices are fixed next to the expectations. The clips
  // reach Number7 because 7 is the highest number pressed below.
  const std::string document = R"({"activity_info": {"level_theme_key": "market",
      "level_data": {"learning_objective": "Counting", "difficulty": "PK",
                     "counting_vo_clips": ["", "Audio/VO/Number1", "Audio/VO/Number2", "Audio/VO/Number3",
                                           "Audio/VO/Number4", "Audio/VO/Number5", "Audio/VO/Number6",
                                           "Audio/VO/Number7"]},
      "rounds": [{"target_items": [{"key": "star", "count": 3}], "drop_zone_layout": "Single",
                  "target_count": 3, "any_prefab_is_valid": true, "round_target_text": "Count 3 stars",
                  "counting_phase_vo": "Audio/VO/CountingPhase",
                  "correct_vo_clip_audio_path": "Audio/VO/AnswerCorrect",
                  "incorrect_vo_try_again_audio_path": "Audio/VO/AnswerTryAgain",
                  "incorrect_vo_not_right_audio_path": "Audio/VO/AnswerNotRight",
                  "incorrect_vo_answer_audio_path": "Audio/VO/AnswerIs"}]}})";
  // `wrong` is what the child is told to press first and `pressed` is what it ends up pressing;
  // they differ by the right answer, except where the third wrong press leaves no chance for it.
  struct Case {
    std::vector<int> wrong;
    std::vector<int> pressed;
    const char* result;
    int incorrect, correct;
    std::vector<std::string> feedback;  // the voice from the first press on
  };
  const Case cases[] = {
      {{5}, {5, 3}, "Correct", 1, 1,
       {"Number5", "SfxUIAnswerIncorrect", "AnswerTryAgain",  //
        "Number3", "SfxUIAnswerCorrect", "AnswerCorrect"}},
      {{1, 7}, {1, 7, 3}, "Correct", 2, 1,
       {"Number1", "SfxUIAnswerIncorrect", "AnswerTryAgain",  //
        "Number7", "SfxUIAnswerIncorrect", "AnswerNotRight",  //
        "Number3", "SfxUIAnswerCorrect", "AnswerCorrect"}},
      {{2, 4, 6}, {2, 4, 6}, "Incorrect", 3, 0,
       {"Number2", "SfxUIAnswerIncorrect", "AnswerTryAgain",  //
        "Number4", "SfxUIAnswerIncorrect", "AnswerNotRight",  //
        "Number6", "SfxUIAnswerIncorrect", "AnswerIs", "Number3"}}};  // the answer is three
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.wrong.size()) + " wrong");
    testsupport::LogCapture log;
    testsupport::HeadlessWorld fresh;
    std::string error;
    ASSERT_TRUE(fresh.Boot(error)) << error;
    Journal journal;
    testsupport::HeadlessChild child(fresh);
    // Set before the level is played, since the child works through this list ahead of the right
    // answer.
    child.SetWrongAnswers(c.wrong);
    ASSERT_TRUE(fresh.StartLevel(document, error)) << error;
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
    SCOPED_TRACE(journal.Dump());
    EXPECT_EQ(child.PressedNumbers(), c.pressed);
    EXPECT_EQ(journal.incorrect, c.incorrect);
    EXPECT_EQ(journal.correct, c.correct);
    ASSERT_NE(fresh.Input(), nullptr);
    // The right press is an attempt too: 5 then 3 makes two attempts with one of them incorrect.
    EXPECT_EQ(fresh.Input()->NumAttempts(), static_cast<int>(c.pressed.size()));
    // An Incorrect result changes nothing else in the flow; the level still runs to its completion
    // signal.
    const std::vector<std::string> expected{"RoundInit 1", "RoundStart 0", std::string("RoundComplete 0 ") + c.result,
                                            "AllRoundsComplete 1", "Completed"};
    EXPECT_EQ(journal.Events(), expected);

    // After the counting phase's line and the three taps: the tile's number, then the answer's
    // sound and voice, for every press.
    const std::size_t counting = journal.Find("vo CountingPhase");
    // Stops at the RoundComplete event, so only the count and the answers are in the range.
    std::vector<std::string> afterCount = journal.Voices(counting, journal.Find("RoundComplete"));
    ASSERT_GE(afterCount.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(afterCount.begin(), afterCount.begin() + 4),
              (std::vector<std::string>{"CountingPhase", Number(1), Number(2), Number(3)}));
    // Drops the counting line and the three taps, leaving for the first case exactly the six lines
    // from Number5 to AnswerCorrect.
    afterCount.erase(afterCount.begin(), afterCount.begin() + 4);
    EXPECT_EQ(afterCount, c.feedback);
    EXPECT_EQ(Complaints(log), std::vector<std::string>{});
  }
}

}  // namespace
