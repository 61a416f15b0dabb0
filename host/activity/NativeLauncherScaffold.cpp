/*
 * Drives the ActivityLauncher on the same object from two named commands. OnCreate looks the
 * launcher up once and keeps a reference; OnLaunch passes it the three field values with a
 * completion callback, and OnClose awaits its exit. Both do nothing while that reference is empty,
 * so OnCreate has to run before either has an effect.
 */
#include "host/activity/NativeLauncherScaffold.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

using FlutterLumoIntegration::ActivityLauncher;

void NativeLauncherScaffold::Register() {
  platform::ComponentRegistry::Instance()
      .Register<NativeLauncherScaffold>("NativeLauncherScaffold")
      .Field("engineType", &NativeLauncherScaffold::engineType)
      .Field("activityStartJson", &NativeLauncherScaffold::activityStartJson)
      .Field("addressablesCdnPath", &NativeLauncherScaffold::addressablesCdnPath)
      .Method("Launch Activity", &NativeLauncherScaffold::OnLaunch)
      .Method("Close Activity", &NativeLauncherScaffold::CloseFromCommand);
}

void NativeLauncherScaffold::OnCreate() {
  *_launcher = Object().GetComponent<ActivityLauncher>();
  if (!*_launcher) platform::Log::Error("NativeLauncherScaffold: requires an ActivityLauncher on the same object.");
}

void NativeLauncherScaffold::OnEnable() {
  platform::World* world = GetWorld();
  // A child goes wherever its parent goes, so only an object at the top of the hierarchy is kept
  // across scene loads.
  if (world && !Object().Parent()) world->KeepAcrossLoads(Object());
}

void NativeLauncherScaffold::OnLaunch() {
  ActivityLauncher* launcher = _launcher->Get();
  if (!launcher) return;
  // The callback holds a reference instead of a bare pointer: if this component is gone when the
  // activity completes, the launcher gets a finished task and no call reaches a dead object.
  launcher->StartActivity(engineType, activityStartJson, addressablesCdnPath,
                          [self = platform::Ref<NativeLauncherScaffold>(this)]() -> platform::Task<> {
                            if (NativeLauncherScaffold* scaffold = self.Get()) return scaffold->OnActivityCompleted();
                            return platform::Task<>::Completed();
                          });
}

platform::Task<> NativeLauncherScaffold::OnClose() {
  platform::Ref<ActivityLauncher> launcher = *_launcher;
  if (!launcher) co_return;
  co_await launcher->ExitActivity();
}

void NativeLauncherScaffold::CloseFromCommand() { platform::Forget(OnClose()); }

platform::Task<> NativeLauncherScaffold::OnActivityCompleted() {
  platform::Log::Info("NativeLauncherScaffold: activity completed.");
  return platform::Task<>::Completed();
}
