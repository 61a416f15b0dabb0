#include "host/HostComponents.h"

#include "host/activity/ActivityLauncher.h"
#include "host/bridge/FlutterBridge.h"
#include "host/bridge/LoggingBridge.h"
#include "platform/embed/HostPlugin.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel {

void RegisterHostComponents() {
  using FlutterLumoIntegration::ActivityLauncher;
  using Mirelo::FlutterUtilities::FlutterBridge;
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<FlutterBridge>("FlutterBridge");
  registry.Register<ActivityLauncher>("ActivityLauncher")
      .Field("_launcherCamera", &ActivityLauncher::_launcherCamera)
      .Field("_launcherAudioListener", &ActivityLauncher::_launcherAudioListener);
  registry.Register<LoggingBridge>("LoggingBridge").Method("TestLog", &LoggingBridge::TestLog);
  platform::HostPlugin::RegisterReceiver<FlutterBridge>(FlutterBridge::kReceiveMethod, &FlutterBridge::ReceiveMessage);
}

}  // namespace Quorvel
