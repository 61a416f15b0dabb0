// The effects registry plays effects by id, each copy living for its effect's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "presentation/effects/VFXManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace {

using platform::Ref;
using platform::SceneObject;

// Tests build a registry from hidden templates and then step the world frame by frame; objects
// that may be destroyed are held through Ref, which tests false once its object is gone.
class VFXManagerTest : public testsupport::WorldFixture {
 protected:
  // An inactive template, as the scene keeps them.
  SceneObject& Template(const std::string& name) {
    SceneObject& t = world->CreateObject(name);
    t.SetActive(false);
    return t;
  }
  SceneObject& ParticleTemplate(const std::string& name, float duration, platform::MinMaxCurve lifetime) {
    SceneObject& t = Template(name);
    auto& system = t.AddComponent<platform::ParticleSystem>();
    system.main.duration = duration;
    system.main.loop = false;
    system.main.startLifetime = lifetime;
    return t;
  }
  // A manager with its rows set before its creation, as a scene makes it.
  VFXManager& Manager(std::vector<VFXManager::VFXEntry> rows) {
    SceneObject& o = world->CreateObject("VFXManager");
    // The object is switched off before the component is added and on again after the rows are
    // assigned, so the manager wakes with a filled registry. Adding the component to an active
    // object would wake it with no rows.
    o.SetActive(false);
    auto& manager = o.AddComponent<VFXManager>();
    manager.vfxRegistry = std::move(rows);
    o.SetActive(true);
    return manager;
  }
  static VFXManager::VFXEntry Row(std::string id, SceneObject& t) { return {std::move(id), Ref<SceneObject>(&t)}; }
};

TEST_F(VFXManagerTest, APlayedEffectLivesForItsParticlesOrFiveSeconds) {
  struct Case {
    const char* name;
    bool particles;
    float duration;
    platform::MinMaxCurve lifetime;
    double lives;
  };
  // The expected life is the duration plus the longest particle lifetime: 2 + 3 = 5 s for the
  // range, 1 + 0.5 = 1.5 s for the fixed value. A template without a particle system falls back to
  // 5 s.
  const Case cases[] = {
      {"burst 2 s, lifetime 1 to 3 s", true, 2, platform::MinMaxCurve::Range(1, 3), 5},
      {"burst 1 s, lifetime 0.5 s", true, 1, 0.5f, 1.5},
      {"no particles", false, 0, 0.0f, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh world, since a manager left from the case before would make the new
    // one destroy itself.
    ResetWorld();
    SceneObject& t = c.particles ? ParticleTemplate("Sparkle", c.duration, c.lifetime) : Template("Sparkle");
    VFXManager& manager = Manager({Row("sparkle", t)});
    Ref<SceneObject> effect(manager.PlayVFX("sparkle", {1, 2, 3}));
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->ActiveSelf()) << "the copy of an inactive template plays";
    EXPECT_EQ(effect->GetTransform().Position(), platform::Vec3(1, 2, 3));
    EXPECT_EQ(effect->Parent(), nullptr);
    // The cast rounds down, so taking one more off stops short of the lifetime. The two steps
    // further on bring the total to the rounded count plus one, just past it.
    Steps(static_cast<int>(c.lives / kFrame) - 1);
    EXPECT_TRUE(effect) << "alive just before its lifetime";
    Steps(2);
    EXPECT_FALSE(effect) << "destroyed after its lifetime";
    EXPECT_TRUE(Ref<SceneObject>(&t)) << "the template stays";
  }
}

TEST_F(VFXManagerTest, PlaysUnderAGivenParent) {
  SceneObject& t = Template("Sparkle");
  VFXManager& manager = Manager({Row("sparkle", t)});
  SceneObject& holder = world->CreateObject("Holder");
  SceneObject* effect = manager.PlayVFX("sparkle", {0, 1, 0}, &holder);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->Parent(), &holder);
}

TEST_F(VFXManagerTest, ALaterRowWithTheSameIdWinsAndEmptyRowsAreSkipped) {
  SceneObject& first = Template("First");
  SceneObject& second = Template("Second");
  // Only one of the four rows adds an id: the second "pop" overrides the first, the blank id is
  // dropped although it has a template, and "nothing" is dropped because it has none.
  VFXManager& manager = Manager({Row("pop", first), Row("pop", second), Row("", first), {"nothing", {}}});
  SceneObject* effect = manager.PlayVFX("pop", {0, 0, 0});
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->Name(), "Second");
  EXPECT_EQ(manager.GetRegisteredVFXIds(), std::vector<std::string>{"pop"});
  EXPECT_FALSE(manager.HasVFX(""));
  EXPECT_FALSE(manager.HasVFX("nothing"));
}

TEST_F(VFXManagerTest, AnUnknownOrEmptyIdWarnsAndPlaysNothing) {
  VFXManager& manager = Manager({Row("pop", Template("Pop"))});
  for (const std::string id : {"missing", ""}) {
    SCOPED_TRACE(id);
    // A new capture for each id starts the count at zero, so the 2 below means exactly one warning
    // from each of the two play calls.
    testsupport::LogCapture log;
    EXPECT_EQ(manager.PlayVFX(id, {0, 0, 0}), nullptr);
    EXPECT_EQ(manager.PlayLevelCompletionVFX(id), nullptr);
    EXPECT_EQ(log.Count(platform::LogType::Warning, "VFX with ID '" + id + "' not found in registry"), 2);
  }
}

TEST_F(VFXManagerTest, TheLevelCompletionEffectPlaysInFrontOfTheMainCamera) {
  VFXManager& manager = Manager({Row("done", Template("Done"))});
  // This call has to come before the camera is created, as it checks the fallback position used
  // when there is none.
  SceneObject* atOrigin = manager.PlayLevelCompletionVFX("done");
  ASSERT_NE(atOrigin, nullptr);
  EXPECT_EQ(atOrigin->GetTransform().Position(), platform::Vec3(0, 0, 0)) << "no camera: the world origin";

  SceneObject& camera = world->CreateObject("Main Camera");
  camera.SetTag(platform::Camera::kMainCameraTag);
  camera.AddComponent<platform::Camera>();
  camera.GetTransform().SetPosition({0, 20.5f, -16.8f});
  camera.GetTransform().SetRotation(platform::Euler(68, 0, 0));
  SceneObject* ahead = manager.PlayLevelCompletionVFX("done");
  ASSERT_NE(ahead, nullptr);
  // The effect belongs five units along the camera's view. Pitched 68 degrees down, that lowers it
  // by 5 * sin(68°), about 4.64, from 20.5 to about 15.86.
  const platform::Vec3 expected = platform::Vec3(0, 20.5f, -16.8f) + 5.0f * camera.GetTransform().Forward();
  const platform::Vec3 at = ahead->GetTransform().Position();
  EXPECT_NEAR(at.x, expected.x, 1e-4);
  EXPECT_NEAR(at.y, expected.y, 1e-4);
  EXPECT_NEAR(at.z, expected.z, 1e-4);
  EXPECT_LT(at.y, 20.5f) << "the camera looks down at the play space";
}

TEST_F(VFXManagerTest, RegisteringReplacesARowOrAddsOne) {
  SceneObject& first = Template("First");
  SceneObject& second = Template("Second");
  VFXManager& manager = Manager({Row("pop", first)});
  // The known id swaps the template in its existing row, the new id appends a row, and the blank
  // id and the null template change nothing, which leaves two rows.
  manager.RegisterVFX("pop", &second);
  manager.RegisterVFX("boom", &first);
  manager.RegisterVFX("", &first);
  manager.RegisterVFX("void", nullptr);
  ASSERT_EQ(manager.vfxRegistry.size(), 2u);
  EXPECT_EQ(manager.vfxRegistry[0].vfxPrefab.Get(), &second);
  EXPECT_EQ(manager.vfxRegistry[1].vfxId, "boom");
  std::vector<std::string> ids = manager.GetRegisteredVFXIds();
  // Sorting keeps the check independent of the order in which the ids are returned.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"boom", "pop"}));
  EXPECT_TRUE(manager.HasVFX("boom"));
  EXPECT_FALSE(manager.HasVFX("void"));
  EXPECT_EQ(manager.PlayVFX("pop", {0, 0, 0})->Name(), "Second");
}

TEST_F(VFXManagerTest, OneInstanceMadeOnFirstUseAndASecondDestroysItself) {
  VFXManager* made = VFXManager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Object().Name(), "VFXManager");
  EXPECT_TRUE(made->vfxRegistry.empty());
  EXPECT_EQ(VFXManager::Instance(), made);

  // No frame is stepped here, so the newcomer must already count as destroyed when its activation
  // returns. The first manager stays the instance, and the newcomer's "pop" row does not matter.
  Ref<SceneObject> second(&Manager({Row("pop", Template("Pop"))}).Object());
  EXPECT_FALSE(second) << "the newer manager's object destroys itself";
  EXPECT_EQ(VFXManager::Instance(), made);

  // The Ref is taken before the destruction because the raw pointer cannot be asked afterwards
  // whether its object still exists.
  Ref<VFXManager> first(made);
  world->Destroy(&made->Object());
  Step();
  EXPECT_FALSE(first);
  VFXManager* again = VFXManager::Instance();
  ASSERT_NE(again, nullptr) << "a destroyed instance is made anew on the next use";
  EXPECT_TRUE(again->IsAlive());
  EXPECT_EQ(VFXManager::Instance(), again);
}

TEST_F(VFXManagerTest, SurvivesAnUnloadOfItsScene) {
  platform::Scene& scene = world->CreateScene("Level");
  // Making the new scene active first puts the manager and its template there, so the unload would
  // take the manager along if it did not keep itself alive.
  world->SetActiveScene(scene);
  VFXManager& manager = Manager({Row("pop", Template("Pop"))});
  Ref<VFXManager> kept(&manager);
  world->UnloadSceneAsync(scene);
  // The unload is asynchronous, so a few frames pass before the manager is looked for.
  Steps(3);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->HasVFX("pop"));
}

}  // namespace
