#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/GameComponents.h"
#include "core/config/GameTuningConfig.h"
#include "core/content/ContentRegistry.h"
#include "platform/PlatformComponents.h"
#include "platform/base/Time.h"
#include "platform/content/SceneFile.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "presentation/tutorial/TutorialConfig.h"
#include "tests/support/AssetTemplates.h"
#include "tests/support/WorldFixture.h"

namespace tutorialtest {

// Stands in for the tutorial controller: the component the monitors and arrow routines run on.
class Runner : public platform::Component {
  QV_COMPONENT(Runner)
};

class TutorialFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    Quorvel::RegisterGameComponents();
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    settings = std::make_shared<Quorvel::Tutorial::TutorialConfig>();
  }
  void TearDown() override {
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    platform::Time::SetTimeScale(1);
    WorldFixture::TearDown();
    templates.clear();
  }

  Runner& MakeRunner(const std::string& name = "TutorialController") {
    return world->CreateObject(name).AddComponent<Runner>();
  }

  // Steps whole frames until `seconds` of game time have passed from now.
  void StepFor(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) Step();
  }

  // Steps frames until the condition holds; the seconds stepped by then, or -1 after `limit`.
  template <class F>
  double TimeWhen(F&& done, double limit) {
    for (int frame = 1; frame * kFrame <= limit + 1e-9; ++frame) {
      Step();
      if (done()) return frame * kFrame;
    }
    return -1;
  }

  // A template read from assets/<relative>; kept alive by the fixture.
  platform::SceneObject& LoadTemplate(const std::string& relative) {
    templates.push_back(testsupport::ReadAssetTemplate(relative));
    return *templates.back();
  }

  static std::string ReadAsset(const std::string& relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::shared_ptr<Quorvel::Tutorial::TutorialConfig> settings;
  std::vector<std::unique_ptr<platform::SceneObject>> templates;
};

}  // namespace tutorialtest
