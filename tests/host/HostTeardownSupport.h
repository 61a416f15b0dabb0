#pragma once

// What an activity leaves behind in the host runtime once it is cleaned up, and the stages of a
// start at which a cleanup can arrive. Shared by the cleanup, process-state and memory tests.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/LocalizedText.h"
#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "core/engine/GameEngine.h"
#include "core/modes/CountingPhaseState.h"
#include "core/modes/GameModeCameraController.h"
#include "host/activity/ActivityLauncher.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/activity/QuorvelEntrypoint.h"
#include "host/autoplay/HostSession.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/base/Memory.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "presentation/tutorial/TutorialController.h"

namespace hostteardown {

using Quorvel::Autoplay::HostSession;

inline constexpr const char* kCompleted = "flutter-bridge-activity-completed";
inline constexpr const char* kCleanedUp = "flutter-bridge-activity-cleaned-up";
inline constexpr const char* kMainScene = "Assets/Scenes/Main.lumo";
inline constexpr const char* kLoadingScene = "Loading";

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sample level cut to its first `rounds` rounds, each asking for `count` objects: the same
// content and flow, fewer frames.
inline std::string ShortLevel(int rounds = 1, int count = 2) {
  auto doc = nlohmann::json::parse(ReadText(std::string(QUORVEL_SOURCE_DIR) + "/examples/counting_k_tubes.json"),
                                   nullptr, false);
  if (!doc.is_object()) return {};
  auto& all = doc["activity_info"]["rounds"];
  if (all.size() > static_cast<std::size_t>(rounds)) all.erase(all.begin() + rounds, all.end());
  for (auto& round : all) {
    round["target_count"] = count;
    for (auto& item : round["target_items"]) item["count"] = count;
  }
  return doc.dump();
}

inline platform::ContentSystem* Content(HostSession& s) { return s.World().FindService<platform::ContentSystem>(); }

inline FlutterLumoIntegration::ActivityLauncher* Launcher(HostSession& s) {
  return s.World().FindFirst<FlutterLumoIntegration::ActivityLauncher>(true);
}

inline bool SceneLoaded(HostSession& s, const char* nameOrPath) {
  platform::Scene* scene = s.World().FindScene(nameOrPath);
  return scene && scene->IsLoaded();
}

inline Quorvel::Engine::GameEngine* Engine(HostSession& s) {
  return s.World().FindFirst<Quorvel::Engine::GameEngine>(true);
}

// A round is under way: its objects are out.
inline bool RoundObjectsOut(HostSession& s) {
  auto* engine = Engine(s);
  return engine && !engine->GetSpawnedDraggableObjects().empty();
}

// What the runtime holds between activities.
struct Snapshot {
  std::vector<std::string> objects;  // every object's name, sorted
  std::vector<std::string> scenes;   // loaded scenes, in load order
  std::size_t heldOperations = 0;
  std::size_t loadedAssets = 0;
  std::size_t loadedBundles = 0;
  std::size_t catalogs = 0;

  static Snapshot Of(HostSession& s) {
    Snapshot out;
    s.World().VisitObjects(true, [&](const platform::SceneObject& o) {
      out.objects.push_back(o.Name());
      return true;
    });
    std::sort(out.objects.begin(), out.objects.end());
    for (platform::Scene* scene : s.World().LoadedScenes()) out.scenes.push_back(scene->Name());
    if (platform::ContentSystem* content = Content(s)) {
      out.heldOperations = content->HeldOperations().size();
      out.loadedAssets = content->LoadedAssetCount();
      out.loadedBundles = content->LoadedBundleCount();
      out.catalogs = content->CatalogCount();
    }
    return out;
  }
};

inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// The process-wide game state an activity left behind, one line each; empty when none survived.
// Needs no runtime: it is also read after one has gone.
inline std::vector<std::string> ProcessStateLeftovers() {
  using namespace Quorvel;
  std::vector<std::string> faults;
  auto check = [&](bool ok, std::string what) {
    if (!ok) faults.push_back(std::move(what));
  };
  check(!Content::ContentRegistry::IsInitialized(), "the content registry is still initialised");
  check(Content::ContentRegistry::Handles().empty(), "the content registry still holds handles");
  check(!Content::ContentRegistry::GameTuningConfig(), "the tuning record is still published");
  check(!DraggableObject::AreDraggableObjectsFrozen(), "the drag freeze is still on");
  check(DraggableObject::CurrentlyDragging() == nullptr, "an object is still held");
  check(DropZone::GetActiveDropZones().empty(), "drop zones are still active");
  check(Engine::Themes::ThemePrefabStore::Prefabs().empty(), "theme templates are still stored");
  check(!CountingPhaseState::IsActive(), "the counting phase is still on");
  check(!Engine::Modes::GameModeCameraController::IsAnyInTransitionPosition(), "the mode camera flag is still on");
  check(!Engine::Loading::LoadingSceneController::MainSceneHandle().has_value(), "a main-scene handle is still kept");
  check(ActivityBridge::QuorvelEntrypoint::Instance() == nullptr, "the entry point is still the instance");
  check(!VfxService::IsLoaded(), "the effect templates are still cached");
  check(LocalizedText::Count() == 0, "the level's texts are still held");
  check(Tutorial::TutorialController::Instance() == nullptr, "the tutorial is still the instance");
  std::shared_ptr<const CidRoot> root;
  std::string base;
  check(!ActivityBridge::ActivityPayloadStore::TryGetParsed(root, base), "the start document's level is still stored");
  return faults;
}

// Everything an activity left behind, one line each; empty when the runtime is back to
// `baseline` and no process-wide game state survived.
inline std::vector<std::string> Leftovers(HostSession& s, const Snapshot& baseline) {
  using namespace Quorvel;
  std::vector<std::string> faults;
  auto check = [&](bool ok, std::string what) {
    if (!ok) faults.push_back(std::move(what));
  };
  const Snapshot now = Snapshot::Of(s);
  check(now.objects == baseline.objects,
        "objects: [" + Join(now.objects) + "] instead of [" + Join(baseline.objects) + "]");
  check(now.scenes == baseline.scenes, "scenes: [" + Join(now.scenes) + "] instead of [" + Join(baseline.scenes) + "]");
  check(!SceneLoaded(s, kLoadingScene) && !SceneLoaded(s, kMainScene), "an activity scene is still loaded");
  if (now.heldOperations != baseline.heldOperations) {
    std::vector<std::string> held;
    if (platform::ContentSystem* content = Content(s))
      for (const auto& op : content->HeldOperations()) held.push_back(op.DebugName());
    faults.push_back("held content operations: [" + Join(held) + "]");
  }
  check(now.loadedAssets == baseline.loadedAssets, "loaded assets: " + std::to_string(now.loadedAssets) +
                                                       " instead of " + std::to_string(baseline.loadedAssets));
  check(now.loadedBundles == baseline.loadedBundles, "loaded bundles: " + std::to_string(now.loadedBundles) +
                                                         " instead of " + std::to_string(baseline.loadedBundles));
  check(now.catalogs == baseline.catalogs, "searched catalogs: " + std::to_string(now.catalogs));
  auto* launcher = Launcher(s);
  check(launcher && !launcher->HasActivity(), "the launcher still holds an activity");
  for (auto& fault : ProcessStateLeftovers()) faults.push_back(std::move(fault));
  return faults;
}

// A point of a start at which the host's cleanup arrives: `reached` is tested before each frame
// after the start was sent.
struct Stage {
  const char* name;
  std::function<bool(HostSession&)> reached;
  double maxGameSeconds;
};

inline bool HasMessageContaining(HostSession& s, std::string_view text, std::size_t from) {
  const auto& m = s.Messages();
  for (std::size_t i = from; i < m.size(); ++i)
    if (m[i].find(text) != std::string::npos) return true;
  return false;
}

inline bool CatalogLoadUnderWay(HostSession& s) {
  platform::ContentSystem* content = Content(s);
  if (!content) return false;
  for (const auto& op : content->HeldOperations())
    if (op.DebugName().starts_with("LoadCatalog(") && !op.IsDone()) return true;
  return false;
}

// The stages in the order a start passes them. `from` is the message count when the start was
// sent.
inline std::vector<Stage> Stages(std::size_t& from) {
  using Quorvel::Engine::Loading::LoadingSceneController;
  return {
      // The start and the cleanup handled in the same frame: the catalog load has just begun.
      {"SameFrameAsStart", [](HostSession&) { return true; }, 0},
      {"CatalogLoading", [](HostSession& s) { return CatalogLoadUnderWay(s); }, 5},
      {"LoadingSceneLoading",
       [&from](HostSession& s) {
         return HasMessageContaining(s, "Loading Addressables catalog from", from) && !CatalogLoadUnderWay(s) &&
                !SceneLoaded(s, kLoadingScene);
       },
       5},
      {"LoadingSceneUp",
       [](HostSession& s) { return SceneLoaded(s, kLoadingScene) && LoadingSceneController::Instance() != nullptr; },
       10},
      {"ContentReadyMainSceneNotYet",
       [](HostSession& s) {
         return Quorvel::Content::ContentRegistry::IsInitialized() && !SceneLoaded(s, kMainScene);
       },
       20},
      {"MainSceneBeforeFirstRound",
       [](HostSession& s) {
         auto* engine = Engine(s);
         return SceneLoaded(s, kMainScene) && engine && engine->GetSpawnedDraggableObjects().empty();
       },
       30},
      {"RoundObjectsSpawned", [](HostSession& s) { return RoundObjectsOut(s); }, 60},
      {"MidDrag", [](HostSession&) { return DraggableObject::CurrentlyDragging() != nullptr; }, 90},
      {"AfterCompletion", [&from](HostSession& s) { return s.IndexOf(kCompleted, from) >= 0; }, 600},
  };
}

}  // namespace hostteardown
