#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/content/SceneFile.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/tutorial/TutorialAnimationController.h"
#include "tests/presentation/tutorial/TutorialFixture.h"

using platform::SceneObject;
using platform::Vec3;
using Quorvel::Tutorial::TutorialAnimationController;

namespace {

// The main scene's tutorial pieces, copied live and driven by the animation component.
class TutorialSceneTest : public tutorialtest::TutorialFixture {
 protected:
  void SetUp() override {
    TutorialFixture::SetUp();
    // The tutorial's root read on its own, as a template of the same form.
    auto scene = nlohmann::json::parse(ReadAsset("Scenes/Main.json"), nullptr, false);
    ASSERT_TRUE(scene.is_object() && scene["objects"].is_array());
    nlohmann::json file = {{"objects", nlohmann::json::array()}};
    for (auto o : scene["objects"])
      if (o.value("id", "") == "tutorial") {
        o.erase("components");  // the pieces alone, without the controller that drives them in play
        file["objects"].push_back(o);
      }
    ASSERT_EQ(file["objects"].size(), 1u);
    std::string error;
    tutorialTemplate = platform::ReadTemplateFile(file.dump(), "Scenes/Main.json", error);
    ASSERT_TRUE(tutorialTemplate) << error;
    tutorial = &world->Instantiate(*tutorialTemplate);
  }

  SceneObject& Child(const std::string& name) const {
    SceneObject* child = tutorial->FindChild(name);
    EXPECT_NE(child, nullptr) << name;
    return child ? *child : *tutorial;
  }

  std::unique_ptr<SceneObject> tutorialTemplate;
  SceneObject* tutorial = nullptr;
};

TEST_F(TutorialSceneTest, ArrowAndPanelStartHiddenAndShowOverTheZone) {
  SceneObject& arrow = Child("TutorialArrow");
  SceneObject& panel = Child("TutorialBackgroundPanel");
  SceneObject& container = Child("TutorialPreviewContainer");
  EXPECT_FALSE(arrow.ActiveSelf());
  EXPECT_FALSE(panel.ActiveSelf());
  ASSERT_NE(panel.FindChild("BackgroundMesh"), nullptr);
  auto* mesh = panel.FindChild("BackgroundMesh")->GetComponent<platform::MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->MaterialCount(), 0u);

  auto& runner = tutorial->AddComponent<tutorialtest::Runner>();
  auto& animation = tutorial->AddComponent<TutorialAnimationController>();
  animation.Initialize(settings, &runner, &arrow, &panel);
  animation.ShowArrow();
  animation.ShowBackgroundPanel();
  StepFor(1.0);
  EXPECT_TRUE(arrow.ActiveInHierarchy());
  EXPECT_TRUE(panel.ActiveInHierarchy());
  // The arrow stays above the panel's lower edge and below its top, in front of it; the preview
  // container stands above the arrow.
  const Vec3 arrowAt = arrow.GetTransform().Position();
  const auto bounds = mesh->WorldBounds();
  EXPECT_GT(arrowAt.y, bounds.Min().y);
  EXPECT_LT(arrowAt.y, bounds.Max().y);
  EXPECT_LT(arrowAt.z, bounds.Min().z);
  EXPECT_GT(container.GetTransform().Position().y, arrowAt.y);
  EXPECT_LT(container.GetTransform().Position().z, bounds.Min().z);

  animation.HideArrow();
  animation.HideBackgroundPanel();
  EXPECT_FALSE(arrow.ActiveSelf());
  EXPECT_FALSE(panel.ActiveSelf());
}

}  // namespace
