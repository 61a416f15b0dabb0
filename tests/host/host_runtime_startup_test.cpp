/*
 * Checks what a runtime sets up when it starts, through real host sessions. One test plays sample
 * levels to completion, compares the clips named in each JSON document with those in the loaded
 * level, and reads the log for proof that they were played. The other runs two sessions in a row,
 * dirties process-wide state between them, and expects the second to start as the first did.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/CidConfigLoader.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Random.h"
#include "platform/physics/Layers.h"
#include "platform/render/Screen.h"
#include "tests/host/HostTeardownSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace hostteardown;
using Quorvel::CidConfigLoader;
using Quorvel::Config::AudioClipPtr;
using Quorvel::Config::LevelData;
using Quorvel::Config::RoundData;
using json = nlohmann::json;

constexpr double kLevelBudgetSeconds = 600.0;  // game time; a three-round level takes far less

// The document keys that name a round's voice lines, with the field each fills.
struct RoundClip {
  const char* key;
  // A pointer to member, so one loop can check every row of the table against any round.
  AudioClipPtr RoundData::*field;
};
// Only keys listed here are checked for each round; a new voice line needs its own row, or its
// absence goes unnoticed.
constexpr RoundClip kRoundClips[] = {
    {"pre_intro_vo_clip_audio_path", &RoundData::preIntroVoClip},
    {"intro_vo_clip_audio_path", &RoundData::introVoClip},
    {"inactivity_nudge_vo_clip_audio_path", &RoundData::inactivityNudgeVoClip},
    {"correct_vo_clip_audio_path", &RoundData::correctVo},
    {"incorrect_vo_try_again_audio_path", &RoundData::incorrectAnswerVoTryAgain},
    {"incorrect_vo_not_right_audio_path", &RoundData::incorrectAnswerVoNotRight},
    {"incorrect_vo_answer_audio_path", &RoundData::incorrectAnswerVoAnswer},
    {"equation_already_created_vo_audio_path", &RoundData::equationAlreadyCreatedVo},
    {"round_complete_vo_audio_path", &RoundData::roundCompleteVo},
    {"counting_phase_vo", &RoundData::countingPhaseVo},
    {"solve_equation_vo", &RoundData::solveEquationVo},
    {"tap_correct_vo", &RoundData::tapCorrectVo},
};

// An absent key, a value that is not a string and an empty string all count as naming no clip, so
// none of them is reported as missing.
bool Names(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

// Every clip the document names that did not arrive in the level, by what names it.
std::vector<std::string> MissingClips(const json& document, const LevelData& level) {
  std::vector<std::string> missing;
  // The const operator[] needs the key to exist, so the document must have activity_info and,
  // inside it, rounds. The optional parts go through value() with an empty default instead.
  const json& info = document["activity_info"];
  if (Names(info, "bgm_audio_path") && !level.bgmGameplay) missing.push_back("bgm_audio_path");
  const json& block = info.value("level_data", json::object());
  if (Names(block, "all_rounds_complete_vo_audio_path") && !level.allRoundsCompletedVo)
    missing.push_back("all_rounds_complete_vo_audio_path");
  // Every position in the array must have a clip. With five entries in the document and four in
  // the level, counting_vo_clips[4] is reported.
  const json& counting = block.value("counting_vo_clips", json::array());
  for (std::size_t n = 0; n < counting.size(); ++n)
    if (n >= level.countingVoClips.size() || !level.countingVoClips[n])
      missing.push_back("counting_vo_clips[" + std::to_string(n) + "]");
  const json& rounds = info["rounds"];
  // Stops at the shorter of the two lists, so rounds that are absent from the level are not
  // reported here.
  for (std::size_t i = 0; i < rounds.size() && i < level.rounds.size(); ++i)
    for (const auto& clip : kRoundClips)
      if (Names(rounds[i], clip.key) && !((*level.rounds[i]).*clip.field))
        missing.push_back("rounds[" + std::to_string(i) + "]." + clip.key);
  return missing;
}

struct LevelCase {
  const char* file;
  // When true, the log must also show the correct-answer voice being played; when false, that line
  // is not checked either way.
  bool asksTheNumber;
};

// The level as a host app embeds it (the runtime every front end starts through), played to its
// end by the scripted child: each voice line the document names reaches the level and is heard.
TEST(HostStartup, APlayedLevelLoadsAndPlaysEveryVoiceLineItsDocumentNames) {
  const LevelCase cases[] = {{"counting_tt_tubes.json", false},
                             {"counting_ps_market.json", false},
                             {"counting_pk_factory.json", true},
                             {"counting_k_tubes.json", true}};
  platform::Log::SetConsoleOutput(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadText(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + c.file);
    // With exceptions off, malformed text gives a discarded value, which the is_object check below
    // turns into a test failure.
    const json document = json::parse(text, nullptr, false);
    ASSERT_TRUE(document.is_object());

    // Made before the session and anew for each case, so it covers startup as well and its counts
    // belong to one level.
    testsupport::LogCapture log;
    HostSession s;
    ASSERT_TRUE(s.Ok()) << s.Error();
    s.Ready();
    s.Start(text);
    std::shared_ptr<const LevelData> level;
    ASSERT_TRUE(s.StepUntil(
        [&] {
          // The engine may not exist in the first frames, so each step looks again until a level
          // is found. The shared pointer then keeps that level readable after play has ended.
          if (auto* engine = Engine(s); engine && !level) level = engine->CurrentLevel();
          return s.IndexOf(kCompleted) >= 0;
        },
        kLevelBudgetSeconds))
        << "the child was " << (s.Child() ? s.Child()->Waiting() : "absent");
    ASSERT_NE(level, nullptr);

    const auto missing = MissingClips(document, *level);
    EXPECT_TRUE(missing.empty()) << "not loaded: " << Join(missing);
    // These two messages must be absent and the next one present: loaded clips alone do not show
    // that the counting voice was used.
    EXPECT_EQ(log.CountContaining("No correct voice audio assigned"), 0u);
    EXPECT_EQ(log.CountContaining("No audio clip available for count"), 0u);
    EXPECT_TRUE(log.Contains("Type2Counting: Played audio for number"));
    if (c.asksTheNumber) {
      EXPECT_TRUE(log.Contains("PlayerInputController: Playing correct voice audio"));
    }
  }
  platform::Log::SetConsoleOutput(true);
}

// What an earlier game left in the process is gone when the next runtime starts, and the clip
// sources go with the runtime that installed them.
TEST(HostStartup, EachRuntimeStartsFromTheSameProcessStateAndTakesItsClipSourcesAway) {
  int firstDraw = 0;
  {
    HostSession first(HostSession::Options{.autoplay = false});
    ASSERT_TRUE(first.Ok()) << first.Error();
    firstDraw = platform::Random::Shared().Range(0, 1 << 30);
  }
  // Held by reference, so the same name shows the sources as removed here and as installed again
  // once the second session exists.
  const auto& sources = CidConfigLoader::GetAudioSources();
  EXPECT_FALSE(sources.loadContentClip || sources.downloadClip || sources.preloadClips)
      << "the clip sources outlived their runtime";
  // What an earlier host and its content leave behind.
  platform::Screen::SetSize(800, 600);
  // Asserted, so that the -1 expected later means the layer was cleared and not that it was never
  // defined.
  ASSERT_TRUE(platform::Layers::Define(20, "Leftover"));
  Quorvel::ActivityBridge::ActivityPayloadStore::Set(R"({"activity_info": {}})");
  (void)platform::Random::Shared().Range(0, 10);

  HostSession second(HostSession::Options{.autoplay = false});
  ASSERT_TRUE(second.Ok()) << second.Error();
  // All three sources must be set, whereas the check after the first session fails if even one is
  // left.
  EXPECT_TRUE(sources.loadContentClip && sources.downloadClip && sources.preloadClips)
      << "the level reader has no way to load a clip";
  // The extra draw above moved the shared sequence on, so the first number comes back only if the
  // new runtime restarted it. The range must match the first draw's, and no other draw may come
  // before it in the test.
  EXPECT_EQ(platform::Random::Shared().Range(0, 1 << 30), firstDraw) << "each runtime replays the same draws";
  EXPECT_EQ(platform::Screen::Width(), platform::Screen::kDefaultWidth);
  EXPECT_EQ(platform::Screen::Height(), platform::Screen::kDefaultHeight);
  EXPECT_EQ(platform::Layers::NameToLayer("Leftover"), -1);
  std::string pending;
  // The payload stored above must be gone, or the second runtime could take it for its own start
  // document.
  EXPECT_FALSE(Quorvel::ActivityBridge::ActivityPayloadStore::TryGet(pending)) << pending;
}

}  // namespace
