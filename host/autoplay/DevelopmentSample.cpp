/*
 * Adds development aids to a running session: a NativeLauncherScaffold on the bridge object, and a
 * sample scene whose cube is connected to the bridge. An activity has to be launched before
 * OpenScene can succeed, because the content system and its catalog arrive with it; the scaffold's
 * commands, run through RunCommand, are one way to do that.
 */
#include "host/autoplay/DevelopmentSample.h"

#include "core/content/ContentRegistry.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/NativeLauncherScaffold.h"
#include "host/autoplay/HostSession.h"
#include "host/bridge/FlutterBridge.h"
#include "host/sample/CubeMover.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Quorvel::Autoplay {

using Mirelo::FlutterUtilities::FlutterBridge;
using Mirelo::Tamsel::CubeMover;

namespace {

FlutterBridge* Bridge(platform::World& world) {
  platform::SceneObject* object = world.FindObject(FlutterBridge::kBridgeObjectName);
  return object ? object->GetComponent<FlutterBridge>() : nullptr;
}

}  // namespace

NativeLauncherScaffold* DevelopmentSample::AttachScaffold(HostSession& session, std::string activityStartJson,
                                                          std::string addressablesCdnPath) {
  FlutterBridge* bridge = Bridge(session.World());
  // Checked before anything is added, since the scaffold looks for its launcher when it is created
  // and can do nothing without one.
  if (!bridge || !bridge->Object().GetComponent<FlutterLumoIntegration::ActivityLauncher>()) return nullptr;
  // A second call reuses the existing scaffold and overwrites both texts, while engineType keeps
  // its value.
  auto& scaffold = bridge->Object().GetOrAddComponent<NativeLauncherScaffold>();
  scaffold.activityStartJson = std::move(activityStartJson);
  scaffold.addressablesCdnPath = std::move(addressablesCdnPath);
  return &scaffold;
}

CubeMover* DevelopmentSample::OpenScene(HostSession& session, std::string& error) {
  platform::World& world = session.World();
  // The content system and its catalog come with a launched activity.
  session.StepUntil([] { return Content::ContentRegistry::IsInitialized(); }, kMaxLoadSeconds);
  auto* content = world.FindService<platform::ContentSystem>();
  // The result of the wait above is not used; this test covers a timeout as well as a missing
  // content system.
  if (!content || !Content::ContentRegistry::IsInitialized()) {
    error = "no content system: launch an activity first";
    return nullptr;
  }
  auto handle = content->LoadScene(kSceneAddress, /*additive=*/true, /*activateOnLoad=*/false);
  // A load that fails and one that is not done within the limit end the same way: the handle is
  // released and the caller gets the reason.
  if (!session.StepUntil([&] { return handle.IsDone(); }, kMaxLoadSeconds) || !handle.Succeeded()) {
    error = std::string("the scene ") + kSceneAddress + " did not load";
    handle.Release();
    return nullptr;
  }
  // The first cube in root order is taken. Inactive objects are searched too, because the scene
  // was loaded without being activated.
  CubeMover* cube = nullptr;
  if (platform::Scene* scene = handle.Result().Get())
    for (platform::SceneObject* root : scene->RootObjects())
      if (!cube) cube = root->GetComponentInChildren<CubeMover>(/*includeInactive=*/true);
  if (!cube) {
    error = "the sample scene has no cube";
    return nullptr;
  }
  // Set before the cube is switched on, so code that runs on activation already finds the bridge.
  // It is null when the session has none.
  cube->flutterBridge = Bridge(world);
  cube->Object().SetActive(true);
  return cube;
}

// The command is a name given in the scaffold's Register, such as "Launch Activity", not the C++
// method name OnLaunch.
bool DevelopmentSample::RunCommand(NativeLauncherScaffold& scaffold, const std::string& command) {
  return platform::CallMethodByName(scaffold, command);
}

}  // namespace Quorvel::Autoplay
