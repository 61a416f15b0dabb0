/*
 * Gathers the host components' own static Register calls in one place, so start-up needs a single
 * call.
 */
#include "host/HostComponents.h"

#include "host/activity/ActivityLauncher.h"
#include "host/bridge/FlutterBridge.h"
#include "host/bridge/LoggingBridge.h"

namespace Quorvel {

void RegisterHostComponents() {
  Mirelo::FlutterUtilities::FlutterBridge::Register();
  FlutterLumoIntegration::ActivityLauncher::Register();
  LoggingBridge::Register();
}

}  // namespace Quorvel
