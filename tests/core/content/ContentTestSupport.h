/*
 * Puts a small activity on disk and gives the content tests a fixture to run it through.
 * WriteActivitySource writes the source tree, PackActivity packs it to temp/out, and LoadCatalog
 * makes the packed catalog known to the world's content system; a test calls the last two in that
 * order before it starts an initialisation. ContentRegistry and VfxService are reached through
 * static calls, so the fixture resets them before and after each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorldFixture.h"

namespace contentregistrytest {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteText;

// A small activity's content: a catalog asset naming three clips (one key the catalog lacks,
// one a file path), two themes and both effects; two manipulative templates; the tuning record
// with explicit zero and false values; the check mark. `complete` false leaves out the tuning
// record and the check mark.
inline void WriteActivitySource(const fs::path& src, const std::string& outsideFile, bool complete = true) {
  // References appear both as plain strings and as objects with a "key", and the theme list also
  // holds a null and an empty string, so each form gets read. manipulativePrefabs is empty because
  // templates come from the locations a test allows. outsideFile is pasted in without escaping, so
  // it must not contain quotes or backslashes.
  WriteText(src / "Config/ContentCatalog.json", R"({
    "audio": {"sfxUIPopUp": "Audio/Pop", "sfxObjectDrop": {"key": "Audio/Drop"},
              "sfxObjectPickUp": "Audio/NotInTheCatalog", "sfxCollisionFloor": ")" + outsideFile + R"(",
              "correctVo": "Audio/Pop", "countingVoClips": ["Audio/Pop"]},
    "prefabs": {"manipulativePrefabs": []},
    "themes": {"themes": ["Themes/tubes", {"key": "Themes/market"}, null, ""]},
    "vfx": {"pickupVfx": "Vfx/Pickup", "clearVfx": "Vfx/Clear"}})");
  // maxThrowSpeed and respawnEase are left out so that a test can see their defaults survive, and
  // unknownKey must not stop the record from loading.
  WriteText(src / "Config/GameTuningConfig.json",
            R"({"dragHeight": 2.5, "enableThrow": false, "cameraZOffset": 0, "heightTweenEase": "linear",
                "maxCountingAttempts": 0, "unknownKey": 7})");
  WriteText(src / "Prefabs/Apple.json", R"({"objects": [{"name": "Apple"}]})");
  WriteText(src / "Prefabs/Pear.json", R"({"objects": [{"name": "Pear"}]})");
  WriteText(src / "Prefabs/CheckMark.json", R"({"objects": [{"name": "checkMark"}]})");
  WriteText(src / "Vfx/Pickup.json", R"({"objects": [{"name": "PickupSparkle"}]})");
  WriteText(src / "Vfx/Clear.json", R"({"objects": [{"name": "ClearPoof"}]})");
  // An empty object is enough, since the tests look themes up as "tubes" and "market", names that
  // appear only in the key and the file name.
  WriteText(src / "Themes/tubes.json", "{}");
  WriteText(src / "Themes/market.json", "{}");
  // Both entries end in a comma because the text is spliced in ahead of Audio/Pop. Left empty, the
  // comma after the catalog entry still leads to Audio/Pop, so the JSON is valid either way.
  std::string tuningAndCheck = complete ? R"(
    {"key": "Config/GameTuningConfig", "type": "data", "class": "GameTuningConfig",
     "file": "Config/GameTuningConfig.json", "labels": ["config"], "bundle": "config"},
    {"key": "Assets/Prefabs/checkMark.prefab", "type": "template", "file": "Prefabs/CheckMark.json",
     "bundle": "objects"},)"
                                        : "";
  // Labels and bundles are independent. The "manipulative" label picks out Apple and Pear, while
  // the "objects" bundle they travel in also carries the effects and the check mark.
  WriteText(src / "manifest.json", R"({"assets": [
    {"key": "Config/ContentCatalog", "type": "data", "class": "ContentCatalog",
     "file": "Config/ContentCatalog.json", "bundle": "config"},)" +
                                       tuningAndCheck + R"(
    {"key": "Audio/Pop", "type": "clip", "labels": ["audio"], "bundle": "audio",
     "tone": {"frequency": 660, "seconds": 0.05}},
    {"key": "Audio/Drop", "type": "clip", "labels": ["audio"], "bundle": "audio",
     "tone": {"frequency": 330, "seconds": 0.05}},
    {"key": "Prefabs/Apple", "type": "template", "file": "Prefabs/Apple.json", "labels": ["manipulative"],
     "bundle": "objects"},
    {"key": "Prefabs/Pear", "type": "template", "file": "Prefabs/Pear.json", "labels": ["manipulative"],
     "bundle": "objects"},
    {"key": "Vfx/Pickup", "type": "template", "file": "Vfx/Pickup.json", "labels": ["vfx"], "bundle": "objects"},
    {"key": "Vfx/Clear", "type": "template", "file": "Vfx/Clear.json", "labels": ["vfx"], "bundle": "objects"},
    {"key": "Themes/tubes", "type": "data", "class": "WorldThemeAsset", "file": "Themes/tubes.json",
     "bundle": "config"},
    {"key": "Themes/market", "type": "data", "class": "WorldThemeAsset", "file": "Themes/market.json",
     "bundle": "config"}
  ]})");
}

// A world with a content system and a registry that starts and ends every test released.
class RegistryFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    ResetRegistry();
    // A plain pointer to a service of this world, not to be used after the base TearDown.
    content = &world->Service<platform::ContentSystem>();
  }
  void TearDown() override {
    // The handles are released while the world and its content system still exist.
    ResetRegistry();
    WorldFixture::TearDown();
  }
  static void ResetRegistry() {
    Quorvel::Content::ContentRegistry::ReleaseAll();
    // ReleaseAll leaves the loading token cancelled, so a fresh one has to follow it, or the next
    // initialisation would start out stopped.
    Quorvel::Content::ContentRegistry::SetLoadingToken({});
    VfxService::Cleanup();
  }

  // Packs the activity fixture to `out` and loads its catalog from the folder.
  void PackActivity(bool complete = true) {
    // The file really exists at the path the catalog names for sfxCollisionFloor. A null clip
    // therefore means the path was not opened, and not that the file was absent.
    WriteText(temp / "outside/Secret.wav", "not a catalog asset");
    WriteActivitySource(temp / "src", (temp / "outside/Secret.wav").string(), complete);
    auto report = platform::PackContent(temp / "src", temp / "out");
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(report.ok) << report.error;
  }
  // The location may be a file path or an HTTP address. The load finishes while the world is being
  // stepped, hence the wait.
  void LoadCatalog(const std::string& location) {
    auto handle = content->LoadCatalogAsync(location);
    ASSERT_TRUE(StepUntil([&] { return handle.IsDone(); }));
    ASSERT_TRUE(handle.Succeeded()) << handle.Error();
    handle.Release();  // the catalog stays registered; only registry handles are left held
  }

  TempFolder temp;
  platform::ContentSystem* content = nullptr;
};

}  // namespace contentregistrytest
