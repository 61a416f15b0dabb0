#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/content/AddressableContent.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/base/Log.h"
#include "host/ProcessState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/audio/GenericAudioPlayer.h"
#include "presentation/tutorial/TutorialController.h"
#include "tests/host/HostTeardownSupport.h"

namespace {

using namespace hostteardown;

// How the host lets go of an activity whose round is under way.
struct Ending {
  const char* name;
  // Ends the activity; the session is reset when the runtime goes with it.
  void (*end)(std::unique_ptr<HostSession>& session);
};

void CleanUp(std::unique_ptr<HostSession>& s) {
  const std::size_t from = s->Messages().size();
  s->Cleanup();
  ASSERT_TRUE(s->StepUntilAction(kCleanedUp, 30, from)) << "the cleanup was not answered";
}

void DropRuntime(std::unique_ptr<HostSession>& s) { s.reset(); }

constexpr Ending kEndings[] = {
    {"CleanupByTheHost", CleanUp},
    {"RuntimeDroppedWithoutACleanup", DropRuntime},
};

// Every process-wide state a played round fills is empty again, whichever way the activity
// ends: a state that survived would reach into the next activity's level or world.
TEST(ProcessState, WhatARoundFilledIsGoneAfterTheActivityEnds) {
  platform::Log::SetConsoleOutput(false);
  const std::string level = ShortLevel(1);
  ASSERT_FALSE(level.empty());
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    auto session = std::make_unique<HostSession>(HostSession::Options{.autoplay = false});
    ASSERT_TRUE(session->Ok()) << session->Error();
    session->Ready();
    session->Start(level);
    ASSERT_TRUE(session->StepUntil([&] { return RoundObjectsOut(*session); }, 60)) << "no round started";
    // The round really filled the stores the check reads.
    const std::vector<std::string> filled = ProcessStateLeftovers();
    for (const char* expected : {"the content registry is still initialised", "theme templates are still stored",
                                 "drop zones are still active", "a main-scene handle is still kept",
                                 "the start document's level is still stored", "the level's texts are still held",
                                 "the tutorial is still the instance"})
      EXPECT_NE(std::find(filled.begin(), filled.end(), expected), filled.end()) << "not filled: " << expected;

    ending.end(session);
    const std::vector<std::string> left = ProcessStateLeftovers();
    EXPECT_TRUE(left.empty()) << Join(left);
  }
  platform::Log::SetConsoleOutput(true);
}

// The main scene's tutorial is let go of with the rest: a later main scene's controller would
// otherwise find it and destroy itself as a second one.
TEST(ProcessState, TheResetForgetsTheTutorial) {
  using Quorvel::Tutorial::TutorialController;
  platform::World world;
  world.CreateObject("Tutorial").AddComponent<TutorialController>();
  ASSERT_NE(TutorialController::Instance(), nullptr);
  Quorvel::ProcessState::Reset();
  EXPECT_EQ(TutorialController::Instance(), nullptr);
}

// The container sounds' stamps are of the game clock, which every runtime starts from zero: the
// next runtime sounding at the same game time is not taken for a repeat.
TEST(ProcessState, TheNextRuntimeSoundsItsContainersAtTheSameGameTime) {
  platform::Log::SetConsoleOutput(false);
  auto content = std::make_shared<Quorvel::Content::AudioContent>();
  content->SfxContainerSpawn = platform::AudioClip::Create("spawn", 1, 48000, std::vector<float>(4800, 0.25f));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first runtime" : "next runtime");
    HostSession session(HostSession::Options{.autoplay = false});
    ASSERT_TRUE(session.Ok()) << session.Error();
    for (int i = 0; i < 30; ++i) session.Step();
    Quorvel::Content::AddressableContent::Audio = content;
    auto& zone = session.World().CreateObject("Zone").AddComponent<GenericAudioPlayer>();
    zone.PlayDropZoneAppearSFX();
    EXPECT_EQ(session.World().Service<platform::AudioMixer>().VoiceCount(), 1u);
  }
  platform::Log::SetConsoleOutput(true);
}

}  // namespace
