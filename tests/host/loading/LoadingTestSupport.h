#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "host/ProcessState.h"
#include "host/activity/ActivityPayloadStore.h"
#include "host/activity/AddressablesHandler.h"
#include "host/loading/LoadingComponents.h"
#include "host/loading/LoadingSceneController.h"
#include "platform/PlatformComponents.h"
#include "platform/audio/AudioListener.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/TextMesh.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/WorldFixture.h"

namespace loadingtest {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteText;
using Quorvel::Engine::Loading::LoadingSceneController;

// A level's content: the catalog asset, the tuning record, the check mark, one clip, two manipulatives, the three theme templates
// and a main scene with one marker object, each group in its own bundle.
inline void WriteLevelSource(const fs::path& src) {
  WriteText(src / "Config/ContentCatalog.json", R"({"audio": {"sfxUIPopUp": "Audio/Pop"},
    "prefabs": {"manipulativePrefabs": []}, "themes": {"themes": []}, "vfx": {}})");
  WriteText(src / "Prefabs/Apple.json", R"({"objects": [{"name": "Apple"}]})");
  WriteText(src / "Prefabs/Pear.json", R"({"objects": [{"name": "Pear"}]})");
  for (const char* theme : {"Tubes", "Market", "Factory"})
    WriteText(src / (std::string("Themes/theme") + theme + ".json"),
              std::string(R"({"objects": [{"name": "theme)") + theme + R"(_asset"}]})");
  WriteText(src / "Config/GameTuningConfig.json", "{}");
  WriteText(src / "Prefabs/CheckMark.json", R"({"objects": [{"name": "checkMark"}]})");
  WriteText(src / "Scenes/Main.json", R"({"objects": [{"name": "MainMarker"}]})");
  WriteText(src / "manifest.json", R"({"assets": [
    {"key": "Config/ContentCatalog", "type": "data", "class": "ContentCatalog",
     "file": "Config/ContentCatalog.json", "labels": ["config"], "bundle": "config"},
    {"key": "Config/GameTuningConfig", "type": "data", "class": "GameTuningConfig",
     "file": "Config/GameTuningConfig.json", "labels": ["config"], "bundle": "config"},
    {"key": "Assets/Prefabs/checkMark.prefab", "type": "template", "file": "Prefabs/CheckMark.json",
     "labels": ["dependencies"], "bundle": "apple"},
    {"key": "Audio/Pop", "type": "clip", "labels": ["audio"], "bundle": "audio",
     "tone": {"frequency": 660, "seconds": 0.05}},
    {"key": "Prefabs/Apple", "type": "template", "file": "Prefabs/Apple.json", "labels": ["manipulative"],
     "bundle": "apple"},
    {"key": "Prefabs/Pear", "type": "template", "file": "Prefabs/Pear.json", "labels": ["manipulative"],
     "bundle": "pear"},
    {"key": "Assets/Prefabs/themes/themeTubes_asset.prefab", "type": "template", "file": "Themes/themeTubes.json",
     "bundle": "themes"},
    {"key": "Assets/Prefabs/themes/themeMarket_asset.prefab", "type": "template", "file": "Themes/themeMarket.json",
     "bundle": "themes"},
    {"key": "Assets/Prefabs/themes/themeFactory_asset.prefab", "type": "template", "file": "Themes/themeFactory.json",
     "bundle": "themes"},
    {"key": "Assets/Scenes/Main.lumo", "type": "scene", "file": "Scenes/Main.json", "bundle": "main"}
  ]})");
}

// A world with the level content's catalog loaded and every process-wide loading state fresh.
class LoadingFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    Quorvel::RegisterLoadingComponents();
    ResetState();
    content = &world->Service<platform::ContentSystem>();
  }
  void TearDown() override {
    Steps(8);
    ResetState();
    WorldFixture::TearDown();
  }
  static void ResetState() { Quorvel::ProcessState::Reset(); }

  // Packs the level content (bundles under `bundlePrefix`) to `out` and loads its catalog.
  void PackAndLoad(const std::string& bundlePrefix = "bundles/") {
    WriteLevelSource(temp / "src");
    platform::PackOptions options;
    options.bundleLocationPrefix = bundlePrefix;
    auto report = platform::PackContent(temp / "src", temp / "out", options);
    ASSERT_TRUE(report.ok) << report.error;
    LoadCatalog((temp / "out/catalog.json").string());
  }
  void LoadCatalog(const std::string& location) {
    auto handle = content->LoadCatalogAsync(location);
    ASSERT_TRUE(StepUntil([&] { return handle.IsDone(); }));
    ASSERT_TRUE(handle.Succeeded()) << handle.Error();
    handle.Release();
  }

  // The loading scene as our scene file has it: a status label, a camera with a listener and
  // the flow, which starts in the next frame.
  LoadingSceneController& MakeLoadingScene(bool openGate) {
    platform::Scene& scene = world->CreateScene("Loading");
    world->SetActiveScene(scene);
    label = platform::Ref<platform::TextMesh>(&world->CreateObject("StatusText").AddComponent<platform::TextMesh>());
    auto& cameraObject = world->CreateObject("LoadingCamera");
    cameraObject.AddComponent<platform::Camera>();
    cameraObject.AddComponent<platform::AudioListener>();
    auto& controller = world->CreateObject("LoadingSceneController").AddComponent<LoadingSceneController>();
    controller.contentCatalog = platform::ContentReference{"Config/ContentCatalog"};
    controller.statusText = platform::Ref<platform::TextBase>(label.Get());
    if (openGate) controller.ProceedWithMainScene();
    return controller;
  }

  // Steps until done, or until `minFrames` frames and the real-time bound have both passed;
  // network answers come on real time, so each frame also yields a little.
  bool StepUntil(const std::function<bool()>& done, int minFrames = 3000) {
    auto step = [&] {
      Step();
      RecordStatus();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    return testsupport::StepUntilInRealTime(step, done, minFrames);
  }
  void RecordStatus() {
    if (platform::TextMesh* l = label.Get())
      if (statuses.empty() || statuses.back() != l->Text()) statuses.push_back(l->Text());
  }
  bool MainSceneLoaded() const {
    const auto& handle = LoadingSceneController::MainSceneHandle();
    return handle && handle->Result().IsLoaded();
  }

  TempFolder temp;
  platform::ContentSystem* content = nullptr;
  platform::Ref<platform::TextMesh> label;
  std::vector<std::string> statuses;  // the label's texts, one entry per change seen after a frame
};

}  // namespace loadingtest
