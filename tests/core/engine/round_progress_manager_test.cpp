// The round lights follow the round events: one light per round, the current one lit, the
// finished ones completed, the rest off; too few lights are reported, extra ones hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RoundLightLetters.h"
#include "core/engine/RoundEvents.h"
#include "core/engine/RoundProgressManager.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Engine::RoundEvents;
using Quorvel::Engine::RoundProgressManager;
using Quorvel::Engine::RoundResult;

// Builds a small scene per test and reads the lights back as text. The display is driven through
// the static events alone, so a display left over from an earlier case would react as well.
class RoundProgressManagerTest : public testsupport::WorldFixture {
 protected:
  // The rounds container as the scene holds it: "roundLightsContainer" with `lights` lights,
  // each with its three looks.
  RoundProgressManager& Display(int lights, bool withContainer = true) {
    platform::SceneObject& root = world->CreateObject("roundsContainer");
    if (withContainer) {
      platform::SceneObject& container = root.CreateChild("roundLightsContainer");
      for (int i = 0; i < lights; ++i) {
        platform::SceneObject& light = container.CreateChild("light" + std::to_string(i));
        for (const char* look : {"Sphere_off", "Sphere_currentRound", "Sphere_roundComplete"})
          light.CreateChild(look);
      }
    }
    // Null when the scene was built without a container; Lights() dereferences it, so such a test
    // must not call it.
    container = root.FindChild("roundLightsContainer");
    return root.AddComponent<RoundProgressManager>();
  }

  // One letter per light, in container order: C is the current round, D a completed one, o an
  // unlit one and - a hidden light.
  std::string Lights() const { return testsupport::RoundLightLetters(*container); }

  platform::SceneObject* container = nullptr;
};

TEST_F(RoundProgressManagerTest, FollowsALevelRoundByRound) {
  RoundProgressManager& display = Display(4);
  RoundEvents::TriggerRoundInit(3);
  // Initialising already lights round 0, before any round start; the fourth light is hidden
  // because there are three rounds.
  EXPECT_EQ(Lights(), "Coo-");
  struct Step {
    bool start;
    int round;
    const char* lights;
  };
  // Completing a round lights the next at once, so the start that follows changes nothing: "DCo-"
  // after completing 0 and again after starting 1.
  const Step steps[] = {{true, 0, "Coo-"},  {false, 0, "DCo-"}, {true, 1, "DCo-"},
                        {false, 1, "DDC-"}, {true, 2, "DDC-"},  {false, 2, "DDD-"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.start ? "start " : "complete ") + std::to_string(s.round));
    if (s.start)
      RoundEvents::TriggerRoundStart(s.round, nullptr);
    else
      RoundEvents::TriggerRoundComplete(s.round, RoundResult::Correct, nullptr);
    EXPECT_EQ(Lights(), s.lights);
    // True only at the last step, the completion of round 2; starting the last round is not
    // enough.
    EXPECT_EQ(display.AreAllRoundsCompleted(), !s.start && s.round == 2);
  }
  EXPECT_EQ(display.GetCurrentRoundIndex(), 3) << "the round count once all are done";

  // A further completion past the last light changes nothing.
  RoundEvents::TriggerRoundComplete(2, RoundResult::Correct, nullptr);
  EXPECT_EQ(Lights(), "DDD-");
}

TEST_F(RoundProgressManagerTest, ARoundStartMarksEveryEarlierRoundDone) {
  Display(5);
  RoundEvents::TriggerRoundInit(5);
  // Jumps from round 0 to 3 without any completion, so lights 0 to 2 can only be marked by the
  // start itself.
  RoundEvents::TriggerRoundStart(3, nullptr);
  EXPECT_EQ(Lights(), "DDDCo");
  // A replayed level starts over at round 0.
  RoundEvents::TriggerRoundInit(2);
  // Lights 0 and 1 lose their completed look, and lights 2 to 4 are hidden because the new level
  // has two rounds.
  EXPECT_EQ(Lights(), "Co---");
}

TEST_F(RoundProgressManagerTest, ShowsOneLightPerRoundAndWarnsWhenThereAreTooFew) {
  struct Case {
    int lights, rounds;
    const char* afterInit;
    const char* warning;  // "" for none; repeated at every round start while lights are missing
  };
  // Seven lights for five rounds leave two hidden, three for five are all used and draw the
  // warning, and two for two fit exactly.
  const Case cases[] = {
      {7, 5, "Coooo--", ""},
      {3, 5, "Coo", "RoundProgressManager: Need 5 round lights but only found 3 in prefab. Consider adding more "
                       "to the prefab."},
      {2, 2, "Co", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lights) + " lights, " + std::to_string(c.rounds) + " rounds");
    // Removes the previous case's display, which would otherwise answer the same events and add
    // its own lines to the log.
    ResetWorld();
    Display(c.lights);
    testsupport::LogCapture log;
    RoundEvents::TriggerRoundInit(c.rounds);
    EXPECT_EQ(Lights(), c.afterInit);
    EXPECT_TRUE(log.Contains("RoundProgressManager: Initializing rounds with count: " + std::to_string(c.rounds)));
    EXPECT_TRUE(log.Contains("RoundProgressManager: Found " + std::to_string(c.lights) +
                             " existing round lights in container"));
    const int initWarnings = log.Count(platform::LogType::Warning);
    if (*c.warning) {
      // At least one, because initialising may report the shortage more than once; the round start
      // below must report it exactly once.
      EXPECT_GE(initWarnings, 1);
      EXPECT_TRUE(log.Contains(c.warning));
    } else {
      EXPECT_EQ(initWarnings, 0);
    }
    log.Clear();
    RoundEvents::TriggerRoundStart(1, nullptr);
    EXPECT_EQ(log.Count(platform::LogType::Warning, "Need "), *c.warning ? 1 : 0) << "warned again at a round start";
  }
}

TEST_F(RoundProgressManagerTest, ACompletionBeforeAnyInitialisationChangesNothing) {
  RoundProgressManager& display = Display(3);
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  // -1 stands for no round yet, so the completion must not move the index to 0 or 1.
  EXPECT_EQ(display.GetCurrentRoundIndex(), -1);
  EXPECT_EQ(Lights(), "???") << "the looks as the scene left them: all three children active";
}

TEST_F(RoundProgressManagerTest, WithoutTheContainerItReportsAndTouchesNoLight) {
  // Starts before the display is built, so the report is caught whether it comes from creating the
  // component or from initialising.
  testsupport::LogCapture log;
  RoundProgressManager& display = Display(0, false);
  RoundEvents::TriggerRoundInit(3);
  EXPECT_TRUE(log.Contains("RoundProgressManager: Could not find roundLightsContainer. Make sure this component is "
                           "on the roundsContainer prefab."));
  RoundEvents::TriggerRoundStart(1, nullptr);
  RoundEvents::TriggerRoundComplete(1, RoundResult::Correct, nullptr);
  // Without lights the index still follows the round start, and the completion leaves it at 1.
  EXPECT_EQ(display.GetCurrentRoundIndex(), 1);
}

TEST_F(RoundProgressManagerTest, ADisabledDisplayDoesNotListen) {
  RoundProgressManager& display = Display(3);
  RoundEvents::TriggerRoundInit(3);
  display.SetEnabled(false);
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  // The completion raised while disabled is lost, not kept for later.
  EXPECT_EQ(Lights(), "Coo");
  display.SetEnabled(true);
  // Raised again without a new initialisation, which shows that the round state survives being
  // disabled.
  RoundEvents::TriggerRoundComplete(0, RoundResult::Correct, nullptr);
  EXPECT_EQ(Lights(), "DCo");
}

TEST_F(RoundProgressManagerTest, BlendShapeWeightGrowsWithTheRoundCountUpTo100) {
  struct Case {
    float perRound;
    int rounds, index;
    float weight;        // expected weight of shape 1 (shape 0 stays 0)
    const char* line;
  };
  // The weight is rounds times value, held between 0 and 100: 6 * 25 = 150 becomes 100, 3 * 12.5
  // gives 37.5, and 3 * -10 = -30 becomes 0. An index outside 0 to 1 changes no weight and is
  // reported.
  const Case cases[] = {
      {25, 6, 1, 100, "RoundProgressManager: Updated blendshape 1 to 100 (minimum: 0, rounds: 6, value per round: 25)"},
      {12.5f, 3, 1, 37.5f,
       "RoundProgressManager: Updated blendshape 1 to 37.5 (minimum: 0, rounds: 3, value per round: 12.5)"},
      {-10, 3, 1, 0, "RoundProgressManager: Updated blendshape 1 to 0"},
      {25, 3, 2, 0, "RoundProgressManager: Invalid blendshape index 2. Mesh has 2 blendshapes."},
      {25, 3, -1, 0, "RoundProgressManager: Invalid blendshape index -1. Mesh has 2 blendshapes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ResetWorld();
    // Six lights cover the largest case, so no shortage warning mixes in.
    RoundProgressManager& display = Display(6);
    auto& mesh = world->CreateObject("bar").AddComponent<platform::SkinnedMeshRenderer>();
    mesh.blendShapes = {"empty", "full"};
    display.targetMeshRenderer = platform::Ref<platform::SkinnedMeshRenderer>(&mesh);
    display.blendShapeIndex = c.index;
    display.blendShapeValuePerRound = c.perRound;
    testsupport::LogCapture log;
    // The weight is worked out when the rounds are initialised, so the renderer, index and value
    // have to be set before this.
    RoundEvents::TriggerRoundInit(c.rounds);
    EXPECT_FLOAT_EQ(mesh.GetBlendShapeWeight(1), c.weight);
    // Catches a weight written to the wrong shape.
    EXPECT_FLOAT_EQ(mesh.GetBlendShapeWeight(0), 0);
    EXPECT_TRUE(log.Contains(c.line));
  }
}

}  // namespace
