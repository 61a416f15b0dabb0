/*
 * Packs the source tree's assets into a temporary folder, loads the catalog written there, and
 * then fetches the tutorial settings and the hand prefab by key. The settings come through a
 * routine that reports by callback, the prefab through a handle that is polled, and the world is
 * stepped until both are done. A copy of the prefab is then made in the world to check that its
 * references are wired.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/content/AssetService.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "presentation/tutorial/TutorialConfig.h"
#include "presentation/tutorial/TutorialHelpingHand.h"
#include "tests/presentation/tutorial/TutorialFixture.h"
#include "tests/support/TempFolder.h"

using Quorvel::Tutorial::TutorialConfig;
using Quorvel::Tutorial::TutorialHelpingHand;

namespace {

using TutorialContentTest = tutorialtest::TutorialFixture;

// The shipped content, packed as the build packs it, gives the controller its settings and its
// hand template by key.
TEST_F(TutorialContentTest, SettingsAndHandTemplateLoadByKeyFromTheShippedContent) {
  testsupport::TempFolder temp;
  auto report = platform::PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", temp / "content");
  ASSERT_TRUE(report.ok) << report.error;
  auto& content = world->Service<platform::ContentSystem>();
  auto catalog = content.LoadCatalogAsync((temp / "content/catalog.json").string());
  // The catalog has to finish first, since the loads by key below follow from it.
  ASSERT_TRUE(StepUntil([&] { return catalog.IsDone(); }));
  ASSERT_TRUE(catalog.Succeeded()) << catalog.Error();

  auto& runner = MakeRunner();
  std::shared_ptr<const TutorialConfig> config;
  // Kept apart from the pointer, so a load that delivers null still ends the wait and fails at the
  // check on config, not as a timeout.
  bool configDone = false;
  runner.StartRoutine(AssetService::LoadAsset<TutorialConfig>(TutorialConfig::kContentKey,
                                                              [&](std::shared_ptr<const TutorialConfig> loaded) {
                                                                config = std::move(loaded);
                                                                configDone = true;
                                                              }));
  auto hand = content.LoadAsset<platform::SceneObject>("Assets/Prefabs/tutorial/TutorialHelpingHand.prefab");
  ASSERT_TRUE(StepUntil([&] { return configDone && hand.IsDone(); }));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->themePositions.size(), 3u);
  ASSERT_TRUE(hand.Succeeded()) << hand.Error();

  auto& made = world->Instantiate(*hand.Result());
  auto* helping = made.GetComponent<TutorialHelpingHand>();
  ASSERT_NE(helping, nullptr);
  ASSERT_TRUE(helping->handRenderer);
  ASSERT_TRUE(helping->handVisual);
  // Both references must lead into the new copy; one still pointing at the template would move or
  // fade the wrong object.
  EXPECT_TRUE(helping->handVisual->IsDescendantOf(made));
  EXPECT_TRUE(helping->handRenderer->Object().IsDescendantOf(made));
  EXPECT_EQ(helping->handRenderer->GetMaterial()->GetColor().a, 0.0f);  // invisible until a gesture
  // The handle is held until here because the copy was made from its result.
  hand.Release();
}

}  // namespace
