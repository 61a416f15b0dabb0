#include "host/activity/ActivityLauncher.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <typeinfo>

#include "host/activity/ActivityCompletedEvent.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/Profiler.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace FlutterLumoIntegration {

using Vantor::ActivityBridge::ActivityCompletedEvent;
using Vantor::ActivityBridge::IActivityEntrypoint;
using Vantor::ActivityBridge::IActivityEvent;

namespace {

ActivityLauncher::EntrypointFactory& QuorvelFactory() {
  static ActivityLauncher::EntrypointFactory factory;
  return factory;
}

constexpr double kIncrementalSliceSeconds = 0.010;  // 10 ms, 10,000,000 ns

std::int64_t MegabytesInUse() { return platform::Memory::TotalAllocatedBytes() / 1048576; }

}  // namespace

void ActivityLauncher::SetQuorvelEntrypointFactory(EntrypointFactory factory) { QuorvelFactory() = std::move(factory); }

bool ActivityLauncher::HasQuorvelEntrypointFactory() { return static_cast<bool>(QuorvelFactory()); }

std::string ActivityLauncher::ActivityTypeName(const IActivityEntrypoint& activity) {
  const char* raw = typeid(activity).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : raw;
  // Drop the namespaces, but not the "::" inside template arguments.
  const std::size_t open = name.find('<');
  const std::size_t cut = name.rfind("::", open == std::string::npos ? std::string::npos : open);
  if (cut != std::string::npos) name.erase(0, cut + 2);
  return name;
}

void ActivityLauncher::StartActivity(std::string engineType, std::string activityStartResponse,
                                     std::string addressablesCdnPath, CompletionCallback onActivityCompleted) {
  platform::Forget(StartActivityAsync(std::move(engineType), std::move(activityStartResponse),
                                      std::move(addressablesCdnPath), std::move(onActivityCompleted)));
}

platform::Task<> ActivityLauncher::StartActivityAsync(std::string engineType, std::string activityStartResponse,
                                                      std::string addressablesCdnPath,
                                                      CompletionCallback onActivityCompleted) {
  // The first request's callback stays; this one is dropped.
  if (*_currentActivity) co_return;
  SetLauncherSceneVisible(false);

  std::shared_ptr<IActivityEntrypoint> activity;
  {
    platform::ProfileScope scope(s_StartActivitySync);
    try {
      activity = GetActivityEntrypoint(engineType, activityStartResponse);
      // The entry point keeps its own copy; this frame lives as long as the launch.
      std::string().swap(activityStartResponse);
    } catch (...) {
      // A start document that cannot be read: nothing starts, the view stays hidden.
      platform::LogFailure(std::current_exception());
      activity.reset();
    }
    if (!activity) co_return;
    *_currentActivity = activity;
    *activityEventSubscription_ = activity->OnEvent().Subscribe(
        [this](IActivityEntrypoint& sender, const IActivityEvent& evt) { HandleActivityEvent(sender, evt); }, Life());
  }

  if (addressablesCdnPath.empty()) addressablesCdnPath = defaultContentBase;
  platform::Ref<ActivityLauncher> self(this);
  // The frame holds `activity`, so the entry point outlives its launch even when an exit
  // drops it meanwhile.
  std::exception_ptr failure;
  try {
    co_await activity->Launch(std::move(addressablesCdnPath));
  } catch (...) {
    failure = std::current_exception();
  }
  // The activity stays present after a failed launch; the host cleans it up.
  if (failure) platform::Log::Error("Failed to launch activity: " + platform::FailureMessage(failure));
  if (!self) co_return;
  *_onActivityCompleted = std::move(onActivityCompleted);
}

std::shared_ptr<IActivityEntrypoint> ActivityLauncher::GetActivityEntrypoint(const std::string& engineType,
                                                                             const std::string& activityStartResponse) {
  platform::ProfileScope scope(s_GetActivityEntrypoint);
  if (engineType == kQuorvelEngineType) {
    if (const auto& factory = QuorvelFactory()) {
      if (auto activity = factory(activityStartResponse)) return activity;
    }
  }
  platform::Log::Error("ActivityLauncher: Unknown engine type '" + engineType + "'");
  return nullptr;
}

void ActivityLauncher::HandleActivityEvent(IActivityEntrypoint& /*sender*/, const IActivityEvent& activityEvent) {
  if (!dynamic_cast<const ActivityCompletedEvent*>(&activityEvent)) return;
  platform::Forget(RunCompletion());
}

platform::Task<> ActivityLauncher::RunCompletion() {
  // Stored when the launch ended; a completion before that has nobody to tell.
  CompletionCallback callback = *_onActivityCompleted;
  if (!callback) co_return;
  co_await callback();
}

platform::Task<> ActivityLauncher::ExitActivity() {
  if (ExitUnderWayStopsPresentActivity()) return *exitUnderWay_;
  *exitTarget_ = *_currentActivity;
  platform::Task<> exit = ExitActivityAsync();
  if (!exit.IsDone()) *exitUnderWay_ = exit;
  return exit;
}

bool ActivityLauncher::ExitUnderWayStopsPresentActivity() const {
  if (!exitUnderWay_->Valid() || exitUnderWay_->IsDone()) return false;
  // During its reclamation frames the exit has already let its activity go, and a start can be
  // accepted meanwhile: that newer activity needs an exit of its own.
  return !*_currentActivity || exitTarget_->lock() == *_currentActivity;
}

platform::Task<> ActivityLauncher::ExitActivityAsync() {
  std::shared_ptr<IActivityEntrypoint> activity = *_currentActivity;
  const std::string activityName = activity ? ActivityTypeName(*activity) : std::string();
  const std::int64_t memBeforeMB = MegabytesInUse();
  if (!activity) co_return;

  platform::Ref<ActivityLauncher> self(this);
  co_await activity->Exit();
  if (self) {
    activityEventSubscription_->Release();
    if (*_currentActivity == activity) _currentActivity->reset();
    SetLauncherSceneVisible(true);
  }
  activity.reset();

  // Reclaim in stages: two short slices a frame apart, then one heavy pass.
  platform::Memory::CollectIncremental(kIncrementalSliceSeconds);
  co_await platform::Yield();
  platform::Memory::CollectIncremental(kIncrementalSliceSeconds);
  co_await platform::Yield();
  {
    platform::ProfileScope scope(s_DeferredHeavyGc);
    platform::Memory::WaitForPendingFinalizers();
    platform::Memory::RequestCompaction();
    platform::Memory::CollectFull();
  }
  // Content assets are freed with their last handle, which the activity's exit released, so
  // there is no separate pass over unreferenced assets to wait for.
  platform::Memory::WaitForPendingFinalizers();
  platform::Memory::CollectFull();

  platform::Log::Info("{} ExitActivity done activity={}, memBeforeMB={}, memAfterMB={}", LOG_TAG, activityName,
                      memBeforeMB, MegabytesInUse());
}

void ActivityLauncher::SetLauncherSceneVisible(bool visible) {
  if (platform::Camera* camera = _launcherCamera.Get()) {
    camera->SetEnabled(visible);
    camera->Object().SetActive(visible);
  }
  if (platform::AudioListener* listener = _launcherAudioListener.Get()) {
    listener->SetEnabled(visible);
    listener->Object().SetActive(visible);
  }
}

void ActivityLauncher::Register() {
  platform::ComponentRegistry::Instance()
      .Register<ActivityLauncher>("ActivityLauncher")
      .Field("_launcherCamera", &ActivityLauncher::_launcherCamera)
      .Field("_launcherAudioListener", &ActivityLauncher::_launcherAudioListener);
}

}  // namespace FlutterLumoIntegration
