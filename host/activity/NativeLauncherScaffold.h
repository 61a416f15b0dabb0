#pragma once

#include <string>

#include "host/activity/ActivityLauncher.h"
#include "platform/routines/Task.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Starts and closes an activity without the Flutter host, from values set in a development run,
// through the development commands "Launch Activity" and "Close Activity". It sits beside the
// ActivityLauncher on the bridge object and lives as long as that object.
class NativeLauncherScaffold : public platform::Component {
  QV_COMPONENT(NativeLauncherScaffold)
 public:
  std::string engineType = "lumo_quorvel";
  std::string activityStartJson;
  std::string addressablesCdnPath;

  static void Register();

  // "Launch Activity": the launcher ignores a start while an activity runs.
  void OnLaunch();
  // "Close Activity": a failing exit is not caught here; it faults the returned task.
  platform::Task<> OnClose();
  platform::Task<> OnActivityCompleted();

  void OnCreate() override;
  void OnEnable() override;

 private:
  // Development commands run by name take no result: the close is left to log its own failure.
  void CloseFromCommand();

  platform::Transient<platform::Ref<FlutterLumoIntegration::ActivityLauncher>> _launcher;
};
