#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/GameComponents.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "platform/PlatformComponents.h"
#include "platform/content/SceneFile.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "tests/support/AssetTemplates.h"
#include "tests/support/WorldFixture.h"

namespace testsupport {

// The three theme keys and the files of their object templates.
struct ThemeFile {
  const char* key;
  const char* file;
};
inline const std::vector<ThemeFile>& ThemeFiles() {
  static const std::vector<ThemeFile> files = {{"tubes", "Prefabs/themes/themeTubes_asset.prefab"},
                                               {"market", "Prefabs/themes/themeMarket_asset.prefab"},
                                               {"factory", "Prefabs/themes/themeFactory_asset.prefab"}};
  return files;
}

// A world with every component type registered, reading templates straight from assets/.
class PlayspaceFixture : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    Quorvel::RegisterGameComponents();
    Quorvel::Engine::Themes::ThemePrefabStore::Clear();
  }
  void TearDown() override {
    Quorvel::Engine::Themes::ThemePrefabStore::Clear();
    WorldFixture::TearDown();
    templates.clear();
  }

  // A template read from assets/<relative>; kept alive by the fixture.
  platform::SceneObject& LoadTemplate(const std::string& relative) {
    templates.push_back(testsupport::ReadAssetTemplate(relative));
    return *templates.back();
  }

  // The main scene's theme controller with the three theme environments it wires, read from the
  // shipped scene file; each theme's template is preloaded as the loading flow does unless told
  // otherwise.
  Quorvel::Engine::Themes::ThemeController& MakeThemeController(bool preloadTemplates = true) {
    using namespace Quorvel::Engine::Themes;
    if (preloadTemplates)
      for (const auto& f : ThemeFiles())
        ThemePrefabStore::Register(f.key, platform::Ref<platform::SceneObject>(&LoadTemplate(f.file)));
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Scenes/Main.json");
    auto scene = nlohmann::json::parse(in, nullptr, false);
    nlohmann::json themes = nlohmann::json::object();
    if (scene.is_object() && scene["objects"].is_array())
      for (const auto& o : scene["objects"])
        if (o.value("id", "") == "themes") themes = o;
    std::string error;
    auto doc = platform::ReadSceneFile(nlohmann::json{{"objects", {themes}}}.dump(), "Scenes/Main.json", error);
    EXPECT_TRUE(doc) << error;
    ThemeController* controller = nullptr;
    if (doc) {
      auto load = world->LoadSceneAsync(
          "Themes", "", -1,
          [doc, &controller](platform::World& w, platform::Scene&) {
            for (auto* root : platform::InstantiateDocument(w, *doc))
              if (!controller) controller = root->GetComponent<ThemeController>();
            return true;
          },
          platform::LoadSceneMode::Additive, true);
      for (int i = 0; i < 100 && !load.IsDone(); ++i) Step();
      EXPECT_TRUE(load.Succeeded());
    }
    EXPECT_NE(controller, nullptr) << "the main scene holds the theme controller";
    if (!controller) controller = &world->CreateObject("ThemeController").AddComponent<ThemeController>();
    return *controller;
  }

  std::vector<std::unique_ptr<platform::SceneObject>> templates;
};

}  // namespace testsupport
