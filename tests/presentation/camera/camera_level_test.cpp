// The main camera of the main scene with the default content: framed for the headless screen,
// the level-start intro toward the mascot, and the framing it leaves the round with.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/config/CidConfigLoader.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "core/modes/GameModeCameraController.h"
#include "platform/base/Time.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "presentation/camera/CameraAdjust.h"
#include "presentation/camera/CameraTransitionController.h"
#include "tests/support/HeadlessChild.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/Examples.h"

namespace {

using platform::Vec3;
using Quorvel::Engine::RoundEvents;

using testsupport::ReadExample;

// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Looks at the camera after every frame: the first frame of the intro and the first after it.
class CameraWatcher : public platform::Component {
  QV_COMPONENT(CameraWatcher)
 public:
  // One frame's snapshot. The target's position is stored with it, so the expected close view can
  // be computed later from where the target stood in that frame.
  struct Seen {
    double at;
    Vec3 position, target;
    float fieldOfView;
    bool framingEnabled;
  };
  void OnLateUpdate() override {
    // The references are assigned only after AddComponent, so a late update before that has
    // nothing to look at.
    if (!moves || !framing) return;
    const platform::Camera* camera = framing->Object().GetComponent<platform::Camera>();
    const Seen now{platform::Time::GameTime(), camera->GetTransform().Position(),
                   moves->introTargetObject->GetTransform().Position(), camera->fieldOfView, framing->Enabled()};
    // Both snapshots are written once and then kept. In the frame that fills the first, the intro
    // is still active, so the second has to wait for a later frame.
    if (!intro && moves->IsIntroActive()) intro = now;
    if (intro && !afterIntro && !moves->IsIntroActive()) afterIntro = now;
  }
  platform::Ref<CameraTransitionController> moves;
  platform::Ref<CameraAdjust> framing;
  std::optional<Seen> intro, afterIntro;
};

class CameraLevelTest : public ::testing::Test {
 protected:
  // A failed ASSERT here also keeps the test body from running, so the tests may use the three
  // pointers without checking them again.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    camera = platform::Camera::Main();
    ASSERT_NE(camera, nullptr);
    framing = camera->Object().GetComponent<CameraAdjust>();
    moves = camera->Object().GetComponent<CameraTransitionController>();
    ASSERT_NE(framing, nullptr) << "the main camera frames itself";
    ASSERT_NE(moves, nullptr) << "the main camera has its moves";
  }
  Vec3 Position() const { return camera->GetTransform().Position(); }

  testsupport::HeadlessWorld game;
  platform::Camera* camera = nullptr;
  CameraAdjust* framing = nullptr;
  CameraTransitionController* moves = nullptr;
};

TEST_F(CameraLevelTest, TheLevelOpensOnTheMascotAndPlaysInTheFraming) {
  // A reference to the component's own record, which stays valid while the level plays and is read
  // again for the expected close view.
  const CameraSettings& framed = framing->GetCurrentAspectRatioSettings();
  EXPECT_EQ(&framed, &framing->defaultSettings) << "the headless screen is 16:9";
  EXPECT_FLOAT_EQ(framed.fieldOfView, 12);
  EXPECT_EQ(framed.position, Vec3(0, 20.5f, -16.8f));
  // The watcher reads the intro target without a check, so a missing one has to end the test here.
  ASSERT_NE(moves->introTargetObject.Get(), nullptr);
  ASSERT_NE(moves->outroTargetObject.Get(), nullptr);

  // Whether the intro's close view was seen, and how the camera stood when each round's mode
  // was at work.
  struct RoundView {
    bool moving;
    Vec3 position;
    float fieldOfView;
  };
  std::vector<RoundView> roundViews;
  // Declared after roundViews and therefore destroyed before it, as the callback writes into that
  // vector.
  platform::SubscriptionSet subs;
  subs += RoundEvents::OnRoundStart.Subscribe(
      [&](const auto&) { roundViews.push_back({moves->IsTransitionActive(), Position(), camera->fieldOfView}); });

  // Added before the level runs, or the first frame of the intro could be missed.
  auto& watcher = game.World().CreateObject("Camera watcher").AddComponent<CameraWatcher>();
  watcher.moves = moves;
  watcher.framing = framing;
  testsupport::HeadlessChild child(game);
  auto level = Quorvel::CidConfigLoader::ParseCidJson(ReadExample("counting_k_tubes.json"), false, {});
  ASSERT_TRUE(level);
  ASSERT_NE(game.Engine(), nullptr);
  game.Engine()->InitializeAndRun(level);
  std::string error;
  ASSERT_TRUE(child.PlayLevel(240.0, error)) << error;

  ASSERT_TRUE(watcher.intro) << "the intro opens the level";
  // The close view is worked out from the framing's position, not from where the camera stands in
  // that frame, which is already the close view.
  ExpectNear(watcher.intro->position,
             CameraTransitionController::FocusPosition(watcher.intro->target, framed.position, moves->focusDistance,
                                                       moves->focusHeight));
  EXPECT_FALSE(watcher.intro->framingEnabled);
  ASSERT_TRUE(watcher.afterIntro);
  ExpectNear(watcher.afterIntro->position, Vec3(0, 20.5f, -16.8f));
  EXPECT_FLOAT_EQ(watcher.afterIntro->fieldOfView, 12);
  EXPECT_TRUE(watcher.afterIntro->framingEnabled);
  ASSERT_FALSE(roundViews.empty());
  // Starts at 1: nothing is claimed about the camera at the first round start, but from the second
  // on it must stand still in the framing.
  for (std::size_t i = 1; i < roundViews.size(); ++i) {
    SCOPED_TRACE("round " + std::to_string(i));
    EXPECT_FALSE(roundViews[i].moving);
    ExpectNear(roundViews[i].position, Vec3(0, 20.5f, -16.8f));
    EXPECT_FLOAT_EQ(roundViews[i].fieldOfView, 12);
  }
  // This flag is static and would hold back later framings if the level ended with it still set.
  EXPECT_FALSE(Quorvel::Engine::Modes::GameModeCameraController::IsAnyInTransitionPosition());
}

}  // namespace
