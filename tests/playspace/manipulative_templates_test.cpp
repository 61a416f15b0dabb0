/*
 * Packs the repository's manipulative and effect prefabs in a temporary directory and checks the
 * templates they yield. SetUp copies the manifest and both prefab folders, packs them and parses
 * the resulting catalog. The tests then find assets through that catalog, but load each prefab
 * from the copied sources with ReadTemplate. They check numeric worth, component wiring,
 * references inside an instance, and the particles of the effects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/base/TextForms.h"
#include "platform/content/Catalog.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/SceneFile.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/UiComponents.h"
#include "tests/playspace/DraggableObjectFixture.h"

namespace playspacetest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so a wrong path shows
// up only when the caller parses the text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Packs the manipulative and effect list on its own, so other content cannot mask its faults.
class ManipulativeTemplatesTest : public DraggableObjectFixture {
 protected:
  void SetUp() override {
    DraggableObjectFixture::SetUp();
    platform::RegisterUiComponents();  // number blocks carry their number as text
    assets = fs::path(QUORVEL_SOURCE_DIR) / "assets";
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process share the path, which is why it is emptied first.
    temp = fs::temp_directory_path() / ("quorvel_manipulatives_" + std::to_string(::getpid()));
    fs::remove_all(temp);
    // Prefabs has to exist beforehand, because a recursive copy creates only the last directory of
    // its destination.
    fs::create_directories(temp / "src/Prefabs");
    fs::copy(assets / "manifests/manipulatives.json", temp / "src/manifest.json");
    fs::copy(assets / "Prefabs/manipulatives", temp / "src/Prefabs/manipulatives", fs::copy_options::recursive);
    fs::copy(assets / "Prefabs/vfx", temp / "src/Prefabs/vfx", fs::copy_options::recursive);
    const auto report = platform::PackContent(temp / "src", temp / "out");
    // A fatal failure in SetUp skips the test body, so the tests can use catalog without checking
    // it.
    ASSERT_TRUE(report.ok) << report.error;
    std::string error;
    catalog = platform::Catalog::Parse(ReadText(temp / "out/catalog.json"), error);
    ASSERT_TRUE(catalog) << error;
  }
  void TearDown() override {
    fs::remove_all(temp);
    DraggableObjectFixture::TearDown();
  }

  // Returns null after recording a failure, so callers assert on the result before using it. The
  // caller owns the tree, and component pointers taken from it last only as long as it does.
  std::unique_ptr<platform::SceneObject> ReadTemplate(const platform::Catalog::Asset& asset) {
    std::string error;
    auto root = platform::ReadTemplateFile(ReadText(temp / "src" / asset.path), asset.path, error);
    EXPECT_TRUE(root) << error;
    return root;
  }

  fs::path assets, temp;
  std::shared_ptr<platform::Catalog> catalog;
};

TEST_F(ManipulativeTemplatesTest, LabelledManipulativesAreNamedByTheirFileAndWorthOneTheirGroupSizeOrTheirNumber) {
  const auto manipulatives = catalog->WithLabel("manipulative");
  std::vector<std::string> names;
  for (const auto* asset : manipulatives) {
    auto root = ReadTemplate(*asset);
    ASSERT_TRUE(root);
    // Level documents name a template by this bare name.
    EXPECT_TRUE(platform::EqualsIgnoreCase(root->Name(), platform::FileNameWithoutExtension(asset->key))) << asset->key;
    names.push_back(root->Name());
    auto* manipulative = root->GetComponent<DraggableObject>();
    ASSERT_NE(manipulative, nullptr) << asset->key;
    // Number blocks are worth the number they carry, a group's bars the units they show; every
    // other object counts one.
    const std::string name = root->Name();
    const bool numberBlock = name.rfind("number", 0) == 0;
    // For number10 the text after the six-letter prefix is "10", so the expected worth is 10; bar3
    // gives 3 and apple gives 1. std::stoi throws if no digits follow the prefix.
    const int worth = numberBlock ? std::stoi(name.substr(6)) : name == "bar2" ? 2 : name == "bar3" ? 3 : 1;
    EXPECT_EQ(manipulative->IsNumberObject(), numberBlock) << asset->key;
    EXPECT_EQ(manipulative->GetNumericValue(), worth) << asset->key;
    EXPECT_NE(root->GetComponent<platform::Collider>(), nullptr) << asset->key;
    EXPECT_NE(root->GetComponent<platform::RigidBody>(), nullptr) << asset->key;
    // Fatal, because the next checks dereference the highlight.
    ASSERT_TRUE(manipulative->highlightObject) << asset->key;
    EXPECT_FALSE(manipulative->highlightObject->ActiveSelf()) << asset->key;
    EXPECT_NE(manipulative->highlightObject->GetComponent<platform::ParticleSystem>(), nullptr) << asset->key;
    EXPECT_TRUE(manipulative->vfxOffset) << asset->key;
  }
  // The loop above would pass if the label matched nothing, so a few names of each kind are
  // required here.
  for (const char* wanted : {"apple", "star", "block", "bar2", "bar3", "number0", "number7", "number10"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

TEST_F(ManipulativeTemplatesTest, AnInstanceRefersToItsOwnHighlightAndAnchor) {
  const auto* asset = catalog->FindKey("Assets/Prefabs/manipulatives/apple.prefab");
  ASSERT_NE(asset, nullptr);
  auto root = ReadTemplate(*asset);
  ASSERT_TRUE(root);
  auto& copy = platform::InstantiateTemplate(*world, *root, {1, 0.5f, 0}, platform::Quat(1, 0, 0, 0));
  auto* manipulative = copy.GetComponent<DraggableObject>();
  ASSERT_NE(manipulative, nullptr);
  ASSERT_TRUE(manipulative->highlightObject);
  // The template has a highlight and an anchor of its own. An instance whose references still
  // pointed there would light up the wrong object and dangle once root is freed.
  EXPECT_TRUE(manipulative->highlightObject->IsDescendantOf(copy));
  EXPECT_TRUE(manipulative->vfxOffset->IsDescendantOf(copy));
  // The instance stands at y 0.5, so its effects must appear above its origin.
  EXPECT_GT(manipulative->GetVfxPosition().y, 0.5f);
}

TEST_F(ManipulativeTemplatesTest, PickupAndClearEffectsCarryParticles) {
  for (const char* key : {"Assets/Prefabs/vfx/pickupVfx.prefab", "Assets/Prefabs/vfx/clearVfx.prefab"}) {
    const auto* asset = catalog->FindKey(key);
    ASSERT_NE(asset, nullptr) << key;
    EXPECT_NE(std::find(asset->labels.begin(), asset->labels.end(), "vfx"), asset->labels.end()) << key;
    auto root = ReadTemplate(*asset);
    ASSERT_TRUE(root);
    // The search takes in children, so the particle system need not sit on the prefab's root.
    EXPECT_NE(root->GetComponentInChildren<platform::ParticleSystem>(true), nullptr) << key;
  }
}

}  // namespace
}  // namespace playspacetest
