#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameComponents.h"
#include "playspace/PlayspaceComponentsA.h"
#include "playspace/PlayspaceComponentsB.h"
#include "playspace/themes/ThemeController.h"
#include "playspace/themes/ThemePrefabStore.h"
#include "platform/PlatformComponents.h"
#include "platform/content/SceneFile.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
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
    RegisterPlayspaceComponentsA();
    RegisterPlayspaceComponentsB();
    Quorvel::Engine::Themes::ThemePrefabStore::Clear();
  }
  void TearDown() override {
    Quorvel::Engine::Themes::ThemePrefabStore::Clear();
    WorldFixture::TearDown();
    templates.clear();
  }

  // A template read from assets/<relative>; kept alive by the fixture.
  platform::SceneObject& LoadTemplate(const std::string& relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto t = platform::ReadTemplateFile(text.str(), relative, error);
    EXPECT_TRUE(t) << error;
    if (!t) t = platform::SceneObject::CreateTemplate("missing");
    templates.push_back(std::move(t));
    return *templates.back();
  }

  // A controller wired for the three themes, each with an empty environment root; the
  // theme's layout comes with its preloaded template.
  Quorvel::Engine::Themes::ThemeController& MakeThemeController() {
    using namespace Quorvel::Engine::Themes;
    auto& controller = world->CreateObject("ThemeController").AddComponent<ThemeController>();
    for (const auto& f : ThemeFiles()) {
      ThemePrefabStore::Register(f.key, platform::Ref<platform::SceneObject>(&LoadTemplate(f.file)));
      auto theme = std::make_shared<const WorldThemeAsset>(f.key);
      controller.availableThemes.push_back(theme);
      ThemeSceneAssignment wiring;
      wiring.themeAsset = theme;
      wiring.environmentRoot = &world->CreateObject(std::string("Env_") + f.key);
      controller.sceneAssignments.push_back(wiring);
    }
    return controller;
  }

  std::vector<std::unique_ptr<platform::SceneObject>> templates;
};

}  // namespace testsupport
