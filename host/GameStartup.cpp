/*
 * Brackets one game world: process-wide state is reset before the world is built and again before
 * it is destroyed. A start therefore clears leftovers even when no stop ran. Component
 * registration also works alone, without a world.
 */
#include "host/GameStartup.h"

#include <exception>

#include "core/GameComponents.h"
#include "host/HostComponents.h"
#include "host/ProcessState.h"
#include "host/loading/LoadingComponents.h"
#include "host/sample/SampleComponents.h"
#include "platform/PlatformComponents.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/physics/Layers.h"
#include "platform/render/Screen.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/World.h"
#include "presentation/audio/ContentAudioSources.h"

namespace Quorvel {

namespace {

void PrepareGameState(std::uint32_t randomSeed) {
  platform::Time::UseManualSource();
  platform::MainThreadQueue::Clear();
  platform::Random::Shared().InitState(randomSeed);
  RegisterComponentTypes();
  platform::Layers::ResetToBuiltIn();
  platform::Screen::ResetSize();
  ProcessState::Reset();
  // Must follow ProcessState::Reset, which empties the level reader's audio sources; installed
  // earlier, they would be lost.
  InstallContentAudioSources();
}

}  // namespace

void RegisterComponentTypes() {
  platform::RegisterPlatformComponents();
  RegisterGameComponents();
  RegisterHostComponents();
  RegisterLoadingComponents();
  RegisterSampleComponents();
}

std::unique_ptr<platform::World> StartGameWorld(std::uint32_t randomSeed) {
  platform::MarkMainThread();
  PrepareGameState(randomSeed);
  return std::make_unique<platform::World>();
}

void StopGameWorld(std::unique_ptr<platform::World>& world) {
  try {
    // Zero-length frames resume waiting tasks without advancing the clock; several, because a
    // resumed task may yield again. A throw ends this loop, but the teardown goes on.
    for (int i = 0; i < 8; ++i) world->Step(0);
  } catch (...) {
  }
  try {
    ProcessState::Reset();
  } catch (...) {
    platform::LogFailure(std::current_exception());
  }
  world.reset();
  platform::MainThreadQueue::Clear();
}

}  // namespace Quorvel
