/*
 * Holds one checked handle to the runner and makes a new object whenever that handle reads null,
 * so Run works wherever a current world exists.
 */
#include "core/content/CoroutineRunner.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

platform::Ref<CoroutineRunner>& CoroutineRunner::Current() {
  static platform::Ref<CoroutineRunner> instance;
  return instance;
}

CoroutineRunner* CoroutineRunner::Instance() {
  auto& current = Current();
  if (CoroutineRunner* runner = current.Get()) return runner;
  platform::World* world = platform::World::Current();
  if (!world) return nullptr;
  platform::SceneObject& object = world->CreateObject(kObjectName);
  // Marked to outlast scene loads, because routines started here belong to callers that may span
  // several scenes.
  world->KeepAcrossLoads(object);
  current = &object.AddComponent<CoroutineRunner>();
  return current.Get();
}

platform::RoutineHandle CoroutineRunner::Run(platform::Routine routine) {
  CoroutineRunner* runner = Instance();
  if (!runner) return {};
  return runner->StartRoutine(std::move(routine));
}

void CoroutineRunner::Register() {
  platform::ComponentRegistry::Instance().Register<CoroutineRunner>("CoroutineRunner");
}
