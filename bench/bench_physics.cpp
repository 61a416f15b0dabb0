// Physics: one fixed step of a play-space workload, and ray casts into a field of colliders.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"

using namespace platform;

namespace {

// Puts the log, the clock and the main-thread queue, all reached through static calls, into the
// same state before a benchmark builds its world.
std::unique_ptr<World> FreshWorld() {
  Log::SetConsoleOutput(false);
  Time::UseManualSource();
  MainThreadQueue::Clear();
  return std::make_unique<World>();
}

// With body false the box is a collider without a RigidBody, as the floor is; with body true it
// gets both.
SceneObject& Box(World& w, Vec3 at, Vec3 size, bool body, bool trigger = false) {
  SceneObject& o = w.CreateObject("box");
  o.GetTransform().SetPosition(at);
  auto& c = o.AddComponent<BoxCollider>();
  c.size = size;
  c.SetTrigger(trigger);
  if (body) o.AddComponent<RigidBody>();
  return o;
}

// 100 boxes of 0.5 m resting on a 40 m floor, 20 more falling onto them, one 4 m trigger volume.
void BM_PhysicsStep(benchmark::State& state) {
  auto world = FreshWorld();
  PhysicsWorld& physics = world->Service<PhysicsWorld>();
  // The floor is 1 m thick around y = -0.5, so its top lies at y = 0 and boxes centred at y = 0.25
  // just rest on it.
  Box(*world, Vec3(0, -0.5f, 0), Vec3(40, 1, 40), false);
  for (int i = 0; i < 100; ++i)
    Box(*world, Vec3(float(i % 10) - 4.5f, 0.25f, float(i / 10) - 4.5f), Vec3(0.5f), true);
  // Five boxes share a height, and each layer starts 0.6 m above the last, leaving 0.1 m between
  // them: i = 7 starts at x = 0, y = 2.6, z = 1.5.
  for (int i = 0; i < 20; ++i)
    Box(*world, Vec3(float(i % 5) - 2.0f, 2.0f + 0.6f * float(i / 5), float(i % 4) - 1.5f), Vec3(0.5f), true);
  Box(*world, Vec3(0, 2, 0), Vec3(4), false, true);
  for (auto _ : state) physics.FixedStep();
  state.counters["steps"] = static_cast<double>(physics.StepCount());
}
// The load changes as the boxes land and settle, so a fixed count makes runs cover the same 3000
// steps.
BENCHMARK(BM_PhysicsStep)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// A tap's ray from above into 200 colliders spread over the floor.
void BM_Raycast(benchmark::State& state) {
  auto world = FreshWorld();
  for (int i = 0; i < 200; ++i) {
    const bool body = i % 4 == 0;
    SceneObject& o = Box(*world, Vec3(float(i % 20) - 9.5f, 0.25f, float(i / 20) - 4.5f), Vec3(0.5f), body);
    if (body) o.GetComponent<RigidBody>()->SetKinematic(true);
  }
  world->Step(0.02);
  // Aimed at the floor at z = 0.5, the ray first meets the top of box i = 90, at about z = -0.33.
  const Ray ray{Vec3(0.5f, 10, -16), NormalizeSafe(Vec3(0, -10, 16.5f))};
  int hits = 0;
  for (auto _ : state) {
    auto hit = Physics::Raycast(ray, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                                QueryTriggers::Ignore);
    hits += hit ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  if (hits == 0) state.SkipWithError("the ray hit nothing");
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

// Bringing 200 colliders (a quarter of them kinematic bodies) up to date with their transforms.
void BM_SyncTransforms(benchmark::State& state) {
  auto world = FreshWorld();
  std::vector<SceneObject*> moved;
  for (int i = 0; i < 200; ++i) {
    const bool body = i % 4 == 0;
    SceneObject& o = Box(*world, Vec3(float(i % 20) - 9.5f, 0.25f, float(i / 20) - 4.5f), Vec3(0.5f), body);
    if (body) {
      o.GetComponent<RigidBody>()->SetKinematic(true);
      moved.push_back(&o);
    }
  }
  world->Step(0.02);
  float dx = 0.01f;
  for (auto _ : state) {
    for (SceneObject* o : moved) o->GetTransform().Translate(Vec3(dx, 0, 0));
    // Turning back each time keeps the boxes near their start, while their transforms still change
    // before each sync.
    dx = -dx;
    Physics::SyncTransforms();
  }
}
BENCHMARK(BM_SyncTransforms)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll(benchmark::State& state) {
  auto world = FreshWorld();
  for (int i = 0; i < 200; ++i) Box(*world, Vec3(float(i % 20) - 9.5f, 0.25f, float(i / 20) - 4.5f), Vec3(0.5f), false);
  world->Step(0.02);
  // Runs level in line with the 20 boxes i = 100 to 119, so the cast has a whole row to gather
  // instead of a single hit.
  const Ray ray{Vec3(-12, 0.25f, 0.5f), Vec3(1, 0, 0)};
  std::size_t hits = 0;
  for (auto _ : state) hits += Physics::RaycastAll(ray).size();
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
