/*
 * Runs particle systems through whole world frames and compares particle counts and state with
 * values worked out by hand. Most tests configure a template, instantiate it into the world, step
 * it with fixed frame times and then read the live particles. The helper's template starts with no
 * speed and no emission rate, so a test switches on what it measures. Frame times such as 0.125
 * and 0.25 s are exact in binary, so bursts and lifetimes fall due exactly on frame edges. The
 * last test reads settings from JSON through the component registry, without a world object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/fx/FxComponents.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;
using nlohmann::json;

namespace {

// Stops the system on its object while being created, as effect wrappers do.
class StopOnCreate : public Component {
  QV_COMPONENT(StopOnCreate)
 public:
  // An object without a particle system is left alone.
  void OnCreate() override {
    if (auto* ps = GetComponent<ParticleSystem>()) ps->Stop(true, StopBehavior::StopEmittingAndClear);
  }
};

class ParticlesTest : public testsupport::WorldFixture {
 protected:
  // Registration is what lets the JSON test find "ParticleSystem" by name in the registry.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterFxComponents();
  }

  // A template with one system, configured by `setup`; instances play by themselves by default.
  std::unique_ptr<SceneObject> Template(const std::function<void(ParticleSystem&)>& setup) {
    // The defaults are set before setup runs, so a test can override any of them. A fixed seed
    // with automatic seeding off makes ranged values repeat from run to run.
    auto t = SceneObject::CreateTemplate("Fx");
    ParticleSystem& ps = t->AddComponent<ParticleSystem>();
    ps.main.startSpeed = 0;
    ps.emission.rateOverTime = 0;
    ps.useAutoRandomSeed = false;
    ps.randomSeed = 7;
    setup(ps);
    return t;
  }
  // tpl must have a ParticleSystem on its root object, because the lookup result is dereferenced.
  // The world owns the instance, so the reference is good until that object is destroyed.
  ParticleSystem& Spawn(const SceneObject& tpl) { return *world->Instantiate(tpl).GetComponent<ParticleSystem>(); }
};

// A burst is written as time in seconds and count, and rate is in particles per second.
struct EmissionCase {
  const char* name;
  std::vector<Burst> bursts;
  float rate;
  int maxParticles;
  int frames;  // of 0.125 s
  int expected;
};

TEST_F(ParticlesTest, BurstsAndRateEmitUpToTheMaximum) {
  // Three frames reach 0.375 s, short of the burst at 0.5 s, so only 5 particles exist; the fourth
  // frame reaches 0.5 s and makes 5 + 3 = 8. Eight frames are one second, so a rate of 8 gives 8,
  // and a rate of 80 is held at the cap of 20.
  const EmissionCase cases[] = {
      {"one burst", {{0, 12}}, 0, 100, 1, 12},
      {"burst over the cap", {{0, 30}}, 0, 10, 1, 10},
      {"second burst not yet due", {{0, 5}, {0.5f, 3}}, 0, 100, 3, 5},
      {"second burst due", {{0, 5}, {0.5f, 3}}, 0, 100, 4, 8},
      {"rate over one second", {}, 8, 100, 8, 8},
      {"rate over the cap", {}, 80, 20, 8, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tpl = Template([&](ParticleSystem& ps) {
      ps.emission.bursts = c.bursts;
      ps.emission.rateOverTime = c.rate;
      ps.main.maxParticles = c.maxParticles;
      // Far longer than the longest run of 1 s, so no particle dies and the count equals the
      // number emitted.
      ps.main.startLifetime = 10;
    });
    ParticleSystem& ps = Spawn(*tpl);
    Steps(c.frames, 0.125);
    EXPECT_EQ(ps.ParticleCount(), c.expected);
    world->Destroy(&ps.Object());
  }
}

TEST_F(ParticlesTest, ParticlesLiveTheirLifetime) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.emission.bursts = {{0, 5}};
    ps.main.startLifetime = 1;
    ps.main.startSpeed = 2;
    ps.main.startSize = 0.5f;
    ps.main.startRotation = 90;
    ps.main.startColor = Color{1, 0, 0, 1};
  });
  ParticleSystem& ps = Spawn(*tpl);
  // The burst at time 0 is aged by the very frame that emits it, so three frames use up 0.75 s of
  // the 1 s lifetime and leave 0.25 s.
  Steps(3, 0.25);
  ASSERT_EQ(ps.ParticleCount(), 5);
  for (const Particle& p : ps.GetParticles()) {
    EXPECT_FLOAT_EQ(p.startLifetime, 1.0f);
    EXPECT_FLOAT_EQ(p.remainingLifetime, 0.25f);
    EXPECT_FLOAT_EQ(p.size, 0.5f);
    EXPECT_FLOAT_EQ(p.rotation, 90.0f);
    EXPECT_EQ(p.color, (Color{1, 0, 0, 1}));
    // Comparing the length leaves the emission direction open.
    EXPECT_NEAR(glm::length(p.position), 1.5f, 1e-5f) << "moved 0.75 s at speed 2";
  }
  // The fourth frame brings the age to exactly 1 s, and a particle with no time left is removed in
  // that same frame.
  Step(0.25);
  EXPECT_EQ(ps.ParticleCount(), 0);

  // A ranged lifetime stays in its range, and the remaining time is what is left of it.
  auto ranged = Template([](ParticleSystem& s) {
    s.emission.bursts = {{0, 50}};
    s.main.startLifetime = MinMaxCurve::Range(0.5f, 1.5f);
  });
  ParticleSystem& r = Spawn(*ranged);
  Step(0.25);
  // Both start on the wrong side of the range, so the first particle replaces them. With no
  // particles lo would stay 10 and hi 0, and the lo < hi check below would fail.
  float lo = 10, hi = 0;
  for (const Particle& p : r.GetParticles()) {
    lo = std::min(lo, p.startLifetime);
    hi = std::max(hi, p.startLifetime);
    EXPECT_NEAR(p.remainingLifetime, p.startLifetime - 0.25f, 1e-6f);
  }
  EXPECT_GE(lo, 0.5f);
  EXPECT_LE(hi, 1.5f);
  // Strictly less: the lifetime is drawn for each particle, not once for the whole burst.
  EXPECT_LT(lo, hi);
  EXPECT_FLOAT_EQ(r.main.startLifetime.ConstantMax(), 1.5f);
}

TEST_F(ParticlesTest, StopEmittingKeepsLiveParticlesAndStopAndClearRemovesThem) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.emission.rateOverTime = 8;
    ps.main.startLifetime = 2;
  });
  ParticleSystem& ps = Spawn(*tpl);
  // Four frames are 0.5 s, and 8 per second for that time gives 4 particles.
  Steps(4, 0.125);
  ASSERT_EQ(ps.ParticleCount(), 4);

  // Playing and emitting end at once, while the effect counts as alive for as long as particles
  // remain.
  ps.Stop(true, StopBehavior::StopEmitting);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(ps.IsEmitting());
  EXPECT_TRUE(ps.IsEffectAlive());
  // front() is the same particle in both readings only because none is removed between them: the
  // oldest is at most 1 s old by then, with a lifetime of 2 s.
  const float before = ps.GetParticles().front().remainingLifetime;
  Steps(4, 0.125);
  EXPECT_EQ(ps.ParticleCount(), 4) << "no new particles";
  EXPECT_FLOAT_EQ(ps.GetParticles().front().remainingLifetime, before - 0.5f) << "the live ones go on ageing";

  ps.Stop(true, StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsEffectAlive());

  // Play after a stop starts a new cycle, and Clear then empties it without stopping it.
  ps.Play();
  // Two frames at 8 per second give exactly 2, so nothing is left over from the earlier cycle.
  Steps(2, 0.125);
  EXPECT_EQ(ps.ParticleCount(), 2);
  ps.Clear();
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_TRUE(ps.IsPlaying());
}

struct CycleCase {
  bool loop;
  std::vector<int> counts;  // after each 0.25 s frame
  bool playingAtEnd;
};

TEST_F(ParticlesTest, LoopingRepeatsItsBurstsAndAOneShotEndsAfterItsDuration) {
  const CycleCase cases[] = {
      // Burst of 3 at 0 in a 1 s cycle, 0.5 s lifetime: the loop fires again at 1.0 and 2.0, each
      // burst seen in the frame after its time, aged by that frame.
      {true, {3, 0, 0, 0, 3, 0, 0, 0, 3}, true},
      {false, {3, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop ? "loop" : "one-shot");
    auto tpl = Template([&](ParticleSystem& ps) {
      ps.main.duration = 1;
      ps.main.loop = c.loop;
      // Two frames long: the burst is counted in its first frame at age 0.25 s and is gone in the
      // next at 0.5 s, so particles of two cycles never overlap.
      ps.main.startLifetime = 0.5f;
      ps.emission.bursts = {{0, 3}};
    });
    ParticleSystem& ps = Spawn(*tpl);
    std::vector<int> counts;
    // The expected list sets the number of frames. Nine frames end at 2.25 s, which takes in the
    // repeat at 2.0.
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      Step(0.25);
      counts.push_back(ps.ParticleCount());
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(ps.IsPlaying(), c.playingAtEnd);
    world->Destroy(&ps.Object());
  }
}

TEST_F(ParticlesTest, SimulateAdvancesByAStepAndLeavesTheSystemPaused) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.main.playOnAwake = false;
    ps.main.startSpeed = 1;
    ps.main.startLifetime = 5;
    ps.emission.rateOverTime = 9;  // 4.5 particles in 0.5 s: no particle due right at the end
  });
  // Both copies share one template and one fixed seed, so a difference between them can only come
  // from how time was advanced.
  ParticleSystem& stepped = Spawn(*tpl);
  ParticleSystem& simulated = Spawn(*tpl);
  EXPECT_FALSE(simulated.IsPlaying());

  // One call covers 0.5 s, and 9 * 0.5 = 4.5 means four whole particles, the same as the four
  // frames of 0.125 s give the other copy.
  simulated.Simulate(0.5f, false, true, true);
  stepped.Play();
  // These frames pass over the simulated copy too. It has to ignore them while paused, or it would
  // be 0.5 s ahead in the comparison.
  Steps(4, 0.125);
  EXPECT_TRUE(simulated.IsPaused());
  EXPECT_FALSE(simulated.IsPlaying());
  ASSERT_EQ(simulated.ParticleCount(), 4);
  ASSERT_EQ(stepped.ParticleCount(), 4);
  // Comparing by index relies on both systems listing their particles in the same order.
  for (int i = 0; i < 4; ++i) {
    const Particle& a = simulated.GetParticles()[static_cast<std::size_t>(i)];
    const Particle& b = stepped.GetParticles()[static_cast<std::size_t>(i)];
    EXPECT_NEAR(a.remainingLifetime, b.remainingLifetime, 1e-5f);
    EXPECT_NEAR(glm::length(a.position - b.position), 0.0f, 1e-5f);
  }

  // Paused: the frame leaves it alone; each Simulate moves it on; Play resumes it.
  Steps(4, 0.125);
  EXPECT_EQ(simulated.ParticleCount(), 4);
  // The total is now 0.75 s, and 9 * 0.75 = 6.75 gives 6. The frame after Play makes it 0.875 s,
  // and 7.875 gives 7.
  simulated.Simulate(0.25f);
  EXPECT_EQ(simulated.ParticleCount(), 6);
  simulated.Play();
  Step(0.125);
  EXPECT_EQ(simulated.ParticleCount(), 7);

  // Simulating a stopped system only ages what is there.
  simulated.Stop(true, StopBehavior::StopEmitting);
  // Half a second of emission would have added at least four. The seven that exist are all younger
  // than their 5 s lifetime, so none is lost either.
  simulated.Simulate(0.5f);
  EXPECT_EQ(simulated.ParticleCount(), 7);
}

TEST_F(ParticlesTest, ParticlesAdvanceOnScaledGameTime) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.emission.rateOverTime = 8;
    ps.main.startLifetime = 5;
  });
  ParticleSystem& ps = Spawn(*tpl);
  // At scale 0 the four frames carry no game time and emit nothing. At scale 2 the two frames of
  // 0.125 s count as 0.5 s, and 8 * 0.5 = 4.
  Time::SetTimeScale(0);
  Steps(4, 0.125);
  EXPECT_EQ(ps.ParticleCount(), 0);
  Time::SetTimeScale(2);
  Steps(2, 0.125);
  EXPECT_EQ(ps.ParticleCount(), 4);
  // The scale is static state and would carry over into later tests.
  Time::SetTimeScale(1);
}

TEST_F(ParticlesTest, SameSeedGivesTheSameParticlesAndLeavesTheSharedStreamAlone) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.shape.shape = EmitShape::Sphere;
    ps.shape.radius = 2;
    ps.main.startSpeed = MinMaxCurve::Range(1, 3);
    ps.main.startLifetime = MinMaxCurve::Range(1, 2);
    ps.main.startRotation = MinMaxCurve::Range(0, 360);
    ps.emission.bursts = {{0, 20}};
  });
  // This is a copy of the shared generator, taken before anything is spawned. At the end the next
  // value is drawn from both; they agree if the systems took nothing from the original.
  Random expectedShared = Random::Shared();
  ParticleSystem& a = Spawn(*tpl);
  ParticleSystem& b = Spawn(*tpl);
  auto other = Template([](ParticleSystem& ps) {
    ps.randomSeed = 8;
    ps.shape.shape = EmitShape::Sphere;
    ps.emission.bursts = {{0, 20}};
  });
  ParticleSystem& c = Spawn(*other);
  // 0.375 s is well under the shortest lifetime of 1 s in the first template, so a and b still
  // hold their full bursts.
  Steps(3, 0.125);

  ASSERT_EQ(a.ParticleCount(), 20);
  ASSERT_EQ(b.ParticleCount(), 20);
  bool anyDifferent = false;
  for (std::size_t i = 0; i < 20; ++i) {
    const Particle& p = a.GetParticles()[i];
    const Particle& q = b.GetParticles()[i];
    // Compared without a tolerance: the same seed and the same frames go through the same
    // arithmetic.
    EXPECT_EQ(p.position, q.position);
    EXPECT_EQ(p.rotation, q.rotation);
    EXPECT_EQ(p.startLifetime, q.startLifetime);
    anyDifferent = anyDifferent || p.position != c.GetParticles()[i].position;
  }
  EXPECT_TRUE(anyDifferent) << "another seed gives another effect";
  EXPECT_EQ(Random::Shared().Value(), expectedShared.Value()) << "the shared stream was not drawn from";
}

TEST_F(ParticlesTest, SimulationSpaceDecidesWhereParticlesAreKept) {
  for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
    auto tpl = Template([&](ParticleSystem& ps) {
      ps.main.simulationSpace = space;
      ps.emission.bursts = {{0, 1}};
    });
    ParticleSystem& ps = *world->Instantiate(*tpl, Vec3{10, 0, 0}, Quat{1, 0, 0, 0}).GetComponent<ParticleSystem>();
    Step(0.125);
    // Moved after the first step, so the particle was already emitted at the old place; the second
    // step gives it the chance to be dragged along.
    ps.GetTransform().SetPosition(Vec3{20, 0, 0});
    Step(0.125);
    ASSERT_EQ(ps.ParticleCount(), 1);
    // The start speed is 0, so the particle stays where it was emitted. In world space that is x =
    // 10, even with the object now at 20. In local space the position is relative to the object
    // and stays at the origin wherever the object goes.
    const Vec3 expected = space == SimulationSpace::World ? Vec3{10, 0, 0} : Vec3{0, 0, 0};
    EXPECT_EQ(ps.GetParticles()[0].position, expected);
  }
}

TEST_F(ParticlesTest, PlayOnAwakeStartsACopyUnlessASiblingStoppedIt) {
  auto plays = Template([](ParticleSystem& ps) { ps.emission.bursts = {{0, 3}}; });
  EXPECT_TRUE(Spawn(*plays).IsPlaying()) << "plays inside the instantiate";

  auto quiet = Template([](ParticleSystem& ps) { ps.main.playOnAwake = false; });
  EXPECT_FALSE(Spawn(*quiet).IsPlaying());

  // The wrapper comes before the system, so its creation runs before the system's enable.
  auto wrapped = SceneObject::CreateTemplate("Wrapped");
  wrapped->AddComponent<StopOnCreate>();
  // This template bypasses the helper, so the emission rate is the component's own default. The
  // count of 0 below therefore covers rate emission as well as the burst.
  wrapped->AddComponent<ParticleSystem>().emission.bursts = {{0, 3}};
  ParticleSystem& w = Spawn(*wrapped);
  // A frame has to run here, to show that enabling the system after the wrapper's stop does not
  // start it after all.
  Step(0.125);
  EXPECT_FALSE(w.IsPlaying());
  EXPECT_EQ(w.ParticleCount(), 0);

  // Deactivating clears it; activating plays it again.
  ParticleSystem& p = Spawn(*plays);
  Step(0.125);
  ASSERT_EQ(p.ParticleCount(), 3);
  p.Object().SetActive(false);
  EXPECT_EQ(p.ParticleCount(), 0);
  p.Object().SetActive(true);
  EXPECT_TRUE(p.IsPlaying());
}

TEST_F(ParticlesTest, PlayAndStopReachChildSystemsWhenAsked) {
  auto tpl = Template([](ParticleSystem& ps) {
    ps.main.playOnAwake = false;
    ps.emission.bursts = {{0, 2}};
  });
  SceneObject& child = tpl->CreateChild("Sparks");
  // The helper configures only the root system, so the child needs its own settings; the rate is
  // set to 0 so that only its burst of 4 is counted.
  ParticleSystem& cs = child.AddComponent<ParticleSystem>();
  cs.main.playOnAwake = false;
  cs.emission.rateOverTime = 0;
  cs.emission.bursts = {{0, 4}};

  SceneObject& fx = world->Instantiate(*tpl);
  ParticleSystem& parent = *fx.GetComponent<ParticleSystem>();
  ParticleSystem& kid = *fx.Child(0)->GetComponent<ParticleSystem>();

  // Passing false starts the parent alone. The call without an argument includes children, and
  // reaches the child even though the parent is already playing.
  parent.Play(false);
  EXPECT_TRUE(parent.IsPlaying());
  EXPECT_FALSE(kid.IsPlaying());
  parent.Play();
  EXPECT_TRUE(kid.IsPlaying());
  Step(0.125);
  EXPECT_EQ(parent.ParticleCount(), 2);
  EXPECT_EQ(kid.ParticleCount(), 4);

  // Only the parent is cleared, so whether the effect is alive now depends on whether the child is
  // included in the question.
  parent.Stop(false, StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(kid.ParticleCount(), 4);
  EXPECT_TRUE(parent.IsEffectAlive(true)) << "the child is still alive";
  EXPECT_FALSE(parent.IsEffectAlive(false));
  parent.Stop(true, StopBehavior::StopEmittingAndClear);
  EXPECT_EQ(kid.ParticleCount(), 0);
  EXPECT_FALSE(kid.IsPlaying());
}

// Stands in where no object references are expected: a reference is resolved to null at once
// instead of being deferred.
class NoReferences : public FieldReader {
 public:
  void DeferObjectReference(const json&, std::function<void(SceneObject*)> assign) override { assign(nullptr); }
};

TEST_F(ParticlesTest, RegisteredSettingsReadFromJson) {
  const ComponentType* type = ComponentRegistry::Instance().Find("ParticleSystem");
  ASSERT_NE(type, nullptr);
  // made holds the component and must outlive ps, which is only a typed view of it. The cast is
  // valid because the type was looked up as "ParticleSystem".
  auto made = type->create();
  auto& ps = static_cast<ParticleSystem&>(*made);
  NoReferences refs;
  std::string error;
  // error is shared by all the reads and cleared first, so a failure message belongs to the latest
  // one. The field must be registered, because the result of FindField is used directly.
  auto read = [&](const char* field, const char* text) {
    error.clear();
    return type->FindField(field)->read(*made, json::parse(text), refs, error);
  };
  ASSERT_TRUE(read("main", R"({"duration": 2, "loop": false, "startLifetime": [0.5, 1.5], "maxParticles": 50,
                               "simulationSpace": "World", "scalingMode": "Hierarchy", "playOnAwake": false,
                               "startColor": [1, 0.5, 0, 1]})")) << error;
  EXPECT_FLOAT_EQ(ps.main.duration, 2);
  EXPECT_FALSE(ps.main.loop);
  // A list of two numbers is read as a range; the sum below, 2 + 1.5 = 3.5, shows that its second
  // number is the maximum.
  EXPECT_EQ(ps.main.startLifetime.mode, MinMaxCurve::Mode::TwoConstants);
  EXPECT_FLOAT_EQ(ps.main.duration + ps.main.startLifetime.ConstantMax(), 3.5f);
  EXPECT_EQ(ps.main.maxParticles, 50);
  EXPECT_EQ(ps.main.simulationSpace, SimulationSpace::World);
  EXPECT_EQ(ps.main.scalingMode, ScalingMode::Hierarchy);

  ASSERT_TRUE(read("textureSheetAnimation", R"({"enabled": true, "numTilesX": 4, "numTilesY": 2,
      "animation": "SingleRow", "rowIndex": 1, "cycleCount": 2, "frameOverTime": {"curve": [[0, 0], [1, 1]]}})"))
      << error;
  // 4 * 2 tiles: the whole sheet is counted, although the animation uses a single row.
  EXPECT_EQ(ps.textureSheetAnimation.FrameCount(), 8);
  EXPECT_EQ(ps.textureSheetAnimation.animation, SheetAnimation::SingleRow);
  EXPECT_TRUE(ps.textureSheetAnimation.frameOverTime.HasCurve());
  // One curve on its own leaves the minimum curve unset. Halfway between the keys (0, 0) and (1,
  // 1) it evaluates to 0.5.
  EXPECT_FALSE(ps.textureSheetAnimation.frameOverTime.HasCurveMin());
  EXPECT_FLOAT_EQ(ps.textureSheetAnimation.frameOverTime.Evaluate(0.5f, 0), 0.5f);

  ASSERT_TRUE(read("emission", R"({"rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]})")) << error;
  EXPECT_EQ(ps.emission.bursts.size(), 1u);

  // A misspelt key is refused rather than skipped, and the error quotes it.
  EXPECT_FALSE(read("main", R"({"duratoin": 2})"));
  EXPECT_NE(error.find("duratoin"), std::string::npos);
  // Also refused are an enum name that does not exist, a fraction where a whole number is needed,
  // and a tile count of 0, which would leave the sheet without frames.
  EXPECT_FALSE(read("main", R"({"simulationSpace": "Galaxy"})"));
  EXPECT_FALSE(read("main", R"({"maxParticles": 1.5})"));
  EXPECT_FALSE(read("textureSheetAnimation", R"({"numTilesX": 0})"));
  EXPECT_FLOAT_EQ(ps.main.duration, 2) << "a failed read changes nothing";
}

}  // namespace
