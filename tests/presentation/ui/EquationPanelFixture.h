/*
 * Loads the shipped equation panel template into the fixture's world and hands tests the live
 * component. SetUp lets the base fixture build the world first, then registers the two UI
 * component types that a loaded template may name. LoadPanel reads and instantiates the template
 * and steps one frame, after which LiveUnder can count the effects placed below the panel's text.
 */
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/content/SceneFile.h"
#include "platform/scene/SceneObject.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "presentation/ui/UI_HelpingHand.h"
#include "tests/presentation/ui/AnswerInputFixture.h"

namespace answertest {

// The shipped equation panel template, live in front of the fixture's camera.
class EquationPanelFixture : public AnswerInputFixture {
 protected:
  void SetUp() override {
    AnswerInputFixture::SetUp();
    UI_EquationPanel::Register();
    UI_HelpingHand::Register();
  }

  UI_EquationPanel& LoadPanel(platform::SceneObject* parent = nullptr) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Prefabs/ui/EquationPanel.prefab");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    templates.push_back(platform::ReadTemplateFile(text.str(), "EquationPanel.prefab", error));
    EXPECT_TRUE(templates.back()) << error;
    auto& object =
        platform::InstantiateTemplate(*world, *templates.back(), Vec3(0, 0, 0), platform::Quat(1, 0, 0, 0), parent);
    Step();
    return *object.GetComponent<UI_EquationPanel>();
  }

  // Live copies of a template object (highlights, hands) under the panel's text.
  int LiveUnder(UI_EquationPanel& panel, const std::string& name) {
    int n = 0;
    platform::SceneObject& text = panel.equationText->Object();
    for (std::size_t i = 0; i < text.ChildCount(); ++i)
      if (text.Child(i)->Name().rfind(name, 0) == 0 && text.Child(i)->ActiveSelf()) ++n;
    return n;
  }

  // Owns the templates read so far, so a test may load several panels and each source object lasts
  // as long as the fixture.
  std::vector<std::unique_ptr<platform::SceneObject>> templates;
};

}  // namespace answertest
