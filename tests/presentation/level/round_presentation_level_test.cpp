// A level played by the scripted child in the main scene with the default content, seen from
// what shows the round: the round lights and the theme's reacting scenery.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/RoundEvents.h"
#include "core/engine/RoundProgressManager.h"
#include "playspace/decorations/ParticleObject.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using Quorvel::Engine::RoundEvents;

constexpr double kLevelBudgetSeconds = 240.0;

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The round lights of the main scene, one letter each: '-' hidden, 'o' off, 'C' current,
// 'D' done, '?' any other mix of looks.
std::string Lights(platform::World& world) {
  const platform::SceneObject* container = world.FindObject("roundLightsContainer");
  if (!container) return "no container";
  std::string out;
  for (std::size_t i = 0; i < container->ChildCount(); ++i) {
    const platform::SceneObject* light = container->Child(i);
    if (!light->ActiveSelf()) {
      out += '-';
      continue;
    }
    const platform::SceneObject* off = light->FindChild("Sphere_off");
    const platform::SceneObject* current = light->FindChild("Sphere_currentRound");
    const platform::SceneObject* done = light->FindChild("Sphere_roundComplete");
    if (!off || !current || !done) return "light without its looks";
    const int shown = off->ActiveSelf() + current->ActiveSelf() + done->ActiveSelf();
    out += shown != 1 ? '?' : off->ActiveSelf() ? 'o' : current->ActiveSelf() ? 'C' : 'D';
  }
  return out;
}

class RoundPresentationLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
  }
  void Play(const char* example) {
    testsupport::HeadlessChild child(game);
    std::string error;
    ASSERT_TRUE(game.StartLevel(ReadExample(example), error)) << error;
    ASSERT_TRUE(child.PlayLevel(kLevelBudgetSeconds, error)) << error;
  }

  testsupport::HeadlessWorld game;
};

TEST_F(RoundPresentationLevelTest, TheRoundLightsFollowTheRounds) {
  std::vector<std::string> seen;
  platform::SubscriptionSet subs;
  // Subscribed after the scene's display, so each snapshot shows what the display made of it.
  subs += RoundEvents::OnRoundInit.Subscribe([&](const auto&) { seen.push_back("init " + Lights(game.World())); });
  subs += RoundEvents::OnRoundStart.Subscribe(
      [&](const auto& e) { seen.push_back("start " + std::to_string(e.RoundIndex()) + " " + Lights(game.World())); });
  subs += RoundEvents::OnRoundComplete.Subscribe(
      [&](const auto& e) { seen.push_back("done " + std::to_string(e.RoundIndex()) + " " + Lights(game.World())); });
  Play("counting_tt_tubes.json");
  const std::vector<std::string> expected{"init Coo-----",    "start 0 Coo-----", "done 0 DCo-----", "start 1 DCo-----",
                                          "done 1 DDC-----", "start 2 DDC-----", "done 2 DDD-----"};
  EXPECT_EQ(seen, expected);
  auto* display = game.World().FindFirst<Quorvel::Engine::RoundProgressManager>();
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->AreAllRoundsCompleted());
}

TEST_F(RoundPresentationLevelTest, TheThemesConfettiPlaysAfterEveryCorrectRound) {
  std::vector<std::string> seen;
  platform::SubscriptionSet subs;
  auto confettiPlays = [&] {
    auto* confetti = game.World().FindFirst<Quorvel::Engine::ParticleObject>();
    return confetti && confetti->IsPlaying();
  };
  // The theme's scenery exists once the level has applied the theme; listening from the first
  // round start on puts these listeners after the confetti's own.
  subs += RoundEvents::OnRoundStart.Subscribe([&](const auto& e) {
    if (e.RoundIndex() != 0) return;
    seen.push_back(std::string("start 0") + (confettiPlays() ? " playing" : ""));
    subs += RoundEvents::OnRoundComplete.Subscribe([&](const auto& done) {
      seen.push_back(std::to_string(done.RoundIndex()) + (confettiPlays() ? " playing" : " still"));
    });
    subs += RoundEvents::OnRoundStart.Subscribe([&](const auto& next) {
      seen.push_back("start " + std::to_string(next.RoundIndex()) + (confettiPlays() ? " playing" : ""));
    });
  });
  Play("counting_ps_market.json");
  const std::vector<std::string> expected{"start 0", "0 playing", "start 1", "1 playing", "start 2", "2 playing"};
  EXPECT_EQ(seen, expected) << "stopped again by every new round";
}

}  // namespace
