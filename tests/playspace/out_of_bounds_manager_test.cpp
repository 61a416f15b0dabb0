/*
 * Checks what happens to draggable objects that enter an out-of-bounds volume, and the clear
 * effect, or poof, that they leave behind. A trigger volume waits, then passes the object to the
 * manager, which picks a destination from the theme's spawn provider or falls back to the object's
 * own spawn position. Some tests let physics carry or drag the object into a volume, while others
 * call the manager, trigger or object directly to isolate one decision. Timings are counted in
 * steps of 1/64 second.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config/LevelData.h"
#include "platform/audio/AudioClip.h"
#include "platform/fx/ParticleSystem.h"
#include "playspace/OutOfBoundsManager.h"
#include "playspace/OutOfBoundsTrigger.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/TransformSpawnProvider.h"
#include "presentation/audio/AudioManager.h"
#include "tests/playspace/DraggableObjectFixture.h"

namespace playspacetest {
namespace {

using platform::LogType;
using platform::Quat;
using Quorvel::Engine::Themes::ThemeController;
using Quorvel::Engine::Themes::TransformSpawnProvider;

class OutOfBoundsTest : public DraggableObjectFixture {
 protected:
  void TearDown() override {
    // The drop sound is set through a static call and would otherwise carry over into later tests.
    DraggableObject::SetDropSfx(nullptr);
    DraggableObjectFixture::TearDown();
  }

  // Publishes the effects with a clear effect whose particles outlive the 3 s floor.
  void PublishPoof() {
    poofTemplate = platform::SceneObject::CreateTemplate("poof");
    auto& particles = poofTemplate->AddComponent<platform::ParticleSystem>();
    particles.main.duration = 1;
    particles.main.loop = false;
    particles.main.startLifetime = platform::MinMaxCurve::Range(0.5f, 2.5f);
    auto vfx = std::make_shared<Quorvel::Content::AddressableContent::VfxContent>();
    // The published content holds only a raw pointer, so the fixture member must keep the template
    // alive for as long as effects may be spawned.
    vfx->ClearVfx = poofTemplate.get();
    Quorvel::Content::AddressableContent::Vfx = vfx;
    Quorvel::Content::ContentRegistry::SetInitialized(true);
  }
  // Counts particle systems in the world. The template itself is not among them, so an empty
  // result means that no poof is showing.
  std::vector<platform::ParticleSystem*> Poofs() const { return world->FindAll<platform::ParticleSystem>(); }

  OutOfBoundsTrigger& Volume(Vec3 center, Vec3 size) {
    auto& object = world->CreateObject("OutOfBounds");
    object.GetTransform().SetPosition(center);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.size = size;
    // Made a trigger before the OutOfBoundsTrigger is added, since that component warns about a
    // solid collider and changes it itself.
    box.SetTrigger(true);
    return object.AddComponent<OutOfBoundsTrigger>();
  }

  // A theme whose environment holds a spawn provider with spawn markers at x 50.. and respawn
  // markers at x 100.., and the theme's manager.
  TransformSpawnProvider& WireTheme(OutOfBoundsManager*& manager) {
    auto& environment = world->CreateObject("Environment");
    auto& provider = environment.AddComponent<TransformSpawnProvider>();
    provider.randomizeRotation = false;
    provider.cyclePerType = false;
    for (int i = 0; i < 3; ++i) {
      auto& spawn = world->CreateObject("spawn");
      // The x position tells which list and which entry was used: 50, 51 and 52 are spawn points,
      // 100, 101 and 102 respawn points.
      spawn.GetTransform().SetPosition({50.0f + static_cast<float>(i), 0.5f, 0});
      provider.spawnPoints.emplace_back(&spawn);
      auto& respawn = world->CreateObject("respawn");
      respawn.GetTransform().SetPosition({100.0f + static_cast<float>(i), 0.5f, 0});
      provider.respawnPoints.emplace_back(&respawn);
    }
    manager = &world->CreateObject("OutOfBoundsManager").AddComponent<OutOfBoundsManager>();
    auto& controller = world->CreateObject("ThemeController").AddComponent<ThemeController>();
    // One asset object is shared by the available themes, the scene assignment and the level,
    // which ties the level to this wiring.
    auto theme = std::make_shared<const Quorvel::Engine::Themes::WorldThemeAsset>("themeTubes_asset");
    controller.availableThemes = {theme};
    controller.spawnDynamicThemePrefab = false;
    Quorvel::Engine::Themes::ThemeSceneAssignment wiring;
    wiring.themeAsset = theme;
    wiring.environmentRoot = &environment;
    wiring.spawnProvider = &provider;
    wiring.outOfBoundsManager = manager;
    controller.sceneAssignments.push_back(wiring);
    Quorvel::Config::LevelData level;
    level.worldThemeAsset = theme;
    // Applied last, when the provider, manager and assignment are all in place.
    controller.ApplyTheme(&level);
    return provider;
  }

  std::unique_ptr<platform::SceneObject> poofTemplate;
};

TEST_F(OutOfBoundsTest, AnObjectThatLeavesComesBackHalfASecondLaterWithAPoof) {
  PublishPoof();
  world->CreateObject("OutOfBoundsManager").AddComponent<OutOfBoundsManager>();
  // The box is 2 wide around x 4, so it spans x 3 to 5, in the path of a ball moving right from 0.
  Volume({4, 0.5f, 0}, {2, 3, 6});
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: No ThemeController found in scene."));
  ball.Object().GetComponent<platform::RigidBody>()->SetVelocity({8, 0, 0});

  // The count stops the loop if the ball never arrives. Giving up leaves frames at 101, which
  // fails the assertion below instead of hanging the test.
  int frames = 0;
  while (ball.GetTransform().Position().x < 2.5f && frames++ < 100) Step();
  ASSERT_LT(frames, 100);
  Steps(24);  // 0.375 s into the wait, allowing a step for the entry
  EXPECT_FALSE(logs.Contains("OutOfBoundsManager: Handling out-of-bounds for apple"));
  EXPECT_TRUE(Poofs().empty());
  // Brings the wait to 40 steps, or 0.625 s, which is past the half-second delay.
  Steps(16);
  EXPECT_EQ(logs.CountContaining("OutOfBoundsManager: Handling out-of-bounds for apple"), 1u);
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: No spawn provider available, using original position for apple"));
  EXPECT_TRUE(logs.Contains("DraggableObject: Out-of-bounds respawn for apple to position (0.00, 0.50, 0.00)"));

  ASSERT_EQ(Poofs().size(), 1u);
  EXPECT_GT(Poofs()[0]->GetTransform().Position().x, 2.5f) << "the poof shows where the object had got to";
  auto* body = ball.Object().GetComponent<platform::RigidBody>();
  // The ball entered at 8 units a second; without clearing that speed it would roll straight back
  // into the volume.
  EXPECT_LT(glm::length(body->Velocity()), 0.2f);
  EXPECT_NEAR(ball.GetTransform().Position().x, 0, 0.1f);

  // The poof lives as long as its particles: max(3, 1 + 2.5) seconds.
  Steps(215);  // 3.36 s
  EXPECT_EQ(Poofs().size(), 1u);
  // The respawn came about 33 steps after entry, so the poof was some 7 steps old before the long
  // wait. It is then about 222 steps old, just short of the 224 that make 3.5 s, and these 13
  // steps take it past its end.
  Steps(13);
  EXPECT_TRUE(Poofs().empty());
}

// Both volumes cover the same box and each runs its own delay, so one entry leads to two respawns:
// the first goes to x 100, the second to 101.
TEST_F(OutOfBoundsTest, TwoVolumesRespawnTwiceAndAdvanceTheRespawnCycleTwice) {
  OutOfBoundsManager* manager = nullptr;
  TransformSpawnProvider& provider = WireTheme(manager);
  Volume({4, 0.5f, 0}, {2, 3, 6});
  Volume({4, 0.5f, 0}, {2, 3, 6});
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  ball.Object().GetComponent<platform::RigidBody>()->SetVelocity({8, 0, 0});
  Steps(80);
  EXPECT_EQ(logs.CountContaining("OutOfBoundsManager: Respawning apple to"), 2u);
  EXPECT_NEAR(ball.GetTransform().Position().x, 101, 0.1f) << "second respawn marker";
  platform::Vec3 next;
  Quat q;
  // Asking for a point also advances the cycle. Getting the third marker, x 102, shows that the
  // two respawns used up exactly two entries.
  ASSERT_TRUE(provider.TryGetRespawnPoint(&ball, next, q));
  EXPECT_FLOAT_EQ(next.x, 102);
}

TEST_F(OutOfBoundsTest, ManagerChoosesThemeRespawnThenSpawnPointThenSpawnPosition) {
  OutOfBoundsManager* manager = nullptr;
  WireTheme(manager);
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  ASSERT_NE(manager->CurrentSpawnProvider(), nullptr);
  manager->RefreshSpawnProvider();
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: Refreshed spawn provider: TransformSpawnProvider"));
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: Found 1 DraggableObjects in scene after refresh"));
  // These volumes lie well below the ball and no step follows, so only the direct calls below move
  // it.
  OutOfBoundsTrigger* triggers[] = {&Volume({0, -5, 0}, {1, 1, 1}), &Volume({0, -7, 0}, {1, 1, 1})};
  manager->RegisterTriggerVolumes(triggers);
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: Registered 2 out-of-bounds trigger volumes"));

  // A direct call has no delay; the ball has moved by the time the call returns.
  manager->HandleOutOfBounds(&ball);
  EXPECT_NEAR(ball.GetTransform().Position().x, 100, 1e-3f) << "theme respawn point";

  // With theme respawn points off, the same provider is asked for a spawn point instead, so x goes
  // from the 100s to the 50s.
  manager->useThemeRespawnPoints = false;
  manager->HandleOutOfBounds(&ball);
  EXPECT_NEAR(ball.GetTransform().Position().x, 50, 1e-3f) << "spawn point";
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: Using spawn provider fallback for apple"));

  // The theme assignment names the other manager, so this one has no provider and uses the
  // position where the ball was spawned.
  auto& bare = world->CreateObject("Bare manager").AddComponent<OutOfBoundsManager>();
  bare.HandleOutOfBounds(&ball);
  EXPECT_NEAR(ball.GetTransform().Position().x, 0, 1e-3f) << "spawn position";
  EXPECT_TRUE(logs.Contains("OutOfBoundsManager: No spawn provider available, using original position for apple"));

  bare.HandleOutOfBounds(nullptr);
  EXPECT_EQ(logs.Count(LogType::Warning, "OutOfBoundsManager: Attempted to handle null DraggableObject"), 1);
}

TEST_F(OutOfBoundsTest, AHeldObjectIsReleasedWithTheDropSoundWhenItIsRespawned) {
  // 8000 samples at 8000 a second last one second. A sound started anywhere in the final 40 steps,
  // 0.625 s, is therefore still playing when it is checked.
  DraggableObject::SetDropSfx(platform::AudioClip::Create("drop", 1, 8000, std::vector<float>(8000, 0.2f)));
  world->CreateObject("OutOfBoundsManager").AddComponent<OutOfBoundsManager>();
  // Spans x 2.5 to 3.5, so a drag of 3 units from the origin ends at its centre.
  Volume({3, 1, 0}, {1, 3, 6});
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  Step();
  PressOn(ball);
  Steps(20);
  DragBy({3, 0, 0}, 1.0f);  // into the volume, still held
  EXPECT_TRUE(ball.IsBeingDragged());
  Steps(40);
  EXPECT_FALSE(ball.IsBeingDragged());
  EXPECT_TRUE(logs.Contains("Stopped dragging apple"));
  EXPECT_TRUE(AudioManager::Instance()->SfxSource()->IsPlaying());
  EXPECT_NEAR(ball.GetTransform().Position().x, 0, 0.1f);
}

TEST_F(OutOfBoundsTest, PoofAndDestroyShowsAPoofOnlyOnceTheTemplateIsThere) {
  DraggableObject& early = SpawnBall({0, 0.5f, 0}, "early");
  Step();
  // Without a published template the object goes without a poof, and publishing one afterwards
  // must not bring up a late effect.
  early.PoofAndDestroy();  // the effects are not published yet
  Step();
  PublishPoof();
  Steps(5);
  EXPECT_TRUE(Poofs().empty());

  DraggableObject& late = SpawnBall({2, 0.5f, 0}, "late");
  late.vfxOffset = &late.Object().CreateChild("anchor");
  // The anchor is one unit above an object at (2, 0.5, 0), so the poof belongs at (2, 1.5, 0).
  late.vfxOffset->GetTransform().SetLocalPosition({0, 1, 0});
  Step();
  // A Ref tests false once its object is destroyed, whereas a plain reference to late would dangle
  // after the call below.
  platform::Ref<platform::SceneObject> lateObject(&late.Object());
  late.PoofAndDestroy(Quorvel::Config::LevelData{});
  // No step runs in between, so the object must be gone, and the poof present, as soon as the call
  // returns.
  EXPECT_FALSE(lateObject);
  ASSERT_EQ(Poofs().size(), 1u);
  EXPECT_NEAR(glm::distance(Poofs()[0]->GetTransform().Position(), platform::Vec3(2, 1.5f, 0)), 0, 1e-3f);
}

TEST_F(OutOfBoundsTest, VolumesFixTheirColliderAndFallBackToTheObjectWithoutAManager) {
  auto& bare = world->CreateObject("Bare").AddComponent<OutOfBoundsTrigger>();
  auto& solidObject = world->CreateObject("Solid");
  auto& solid = solidObject.AddComponent<platform::BoxCollider>();
  // With no delay, RequestRespawn acts within the call, so the checks below need no step.
  solidObject.AddComponent<OutOfBoundsTrigger>().respawnDelay = 0;
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  // The colliders are corrected during this step: Bare is given one and Solid's is turned into a
  // trigger.
  Step();
  // The added box is solid at first, so it is also made a trigger, with the second warning.
  EXPECT_EQ(logs.Count(LogType::Warning, "OutOfBoundsTrigger on Bare"), 2);
  ASSERT_NE(bare.Object().GetComponent<platform::Collider>(), nullptr);
  EXPECT_TRUE(bare.Object().GetComponent<platform::Collider>()->IsTrigger());
  EXPECT_EQ(logs.Count(LogType::Warning, "OutOfBoundsTrigger on Solid"), 1);
  EXPECT_TRUE(solid.IsTrigger());

  // Without a manager the object is put back at its spawn position, still held.
  PressOn(ball);
  Steps(20);
  DragBy({2, 0, 0}, 1.0f);
  solidObject.GetComponent<OutOfBoundsTrigger>()->RequestRespawn(&ball);
  EXPECT_TRUE(logs.Contains("DraggableObject: Invalid placement detected for apple, respawning instantly"));
  EXPECT_NEAR(ball.GetTransform().Position().x, 0, 1e-3f);
  // A respawn through the manager ends the drag; this fallback leaves it running.
  EXPECT_TRUE(ball.IsBeingDragged());
}

TEST_F(OutOfBoundsTest, PhysicsBasedRespawnDropsTheObjectFromThere) {
  DraggableObject& ball = SpawnBall({0, 0.5f, 0});
  // Starts kinematic so that the call has something to switch off; otherwise the ball would hang
  // at y 3.
  ball.Object().GetComponent<platform::RigidBody>()->SetKinematic(true);
  Step();
  ball.HandlePhysicsBasedRespawn({1, 3, 0}, Quat(1, 0, 0, 0));
  EXPECT_TRUE(logs.Contains("DraggableObject: Physics-based respawn for apple to (1.00, 3.00, 0.00) - physics enabled"));
  auto* body = ball.Object().GetComponent<platform::RigidBody>();
  EXPECT_FALSE(body->IsKinematic());
  Steps(10);
  EXPECT_LT(ball.GetTransform().Position().y, 3.0f);
}

}  // namespace
}  // namespace playspacetest
