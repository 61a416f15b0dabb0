/*
 * Gives the content tests a small, known set of assets and packs it afresh for each test.
 * WriteFixtureSource puts source files and a manifest into a temporary folder, SetUp has
 * PackContent turn them into a catalog with bundles, and LoadCatalog hands that catalog to the
 * content system of the fixture's world. SetUp stops after packing, so a test can still change the
 * packed files or choose a location before it loads the catalog.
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

#include <nlohmann/json.hpp>

#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorldFixture.h"

namespace contenttest {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteText;

// Components the fixture files use.
class Spinner : public platform::Component {
  QV_COMPONENT(Spinner)
 public:
  float speed = 0;
  platform::Ref<platform::SceneObject> target;  // another object of the same file
  // Shared by all Spinner objects of the process, so SetUp sets it back to zero to keep tests
  // apart.
  static inline int created = 0;
  void OnCreate() override { ++created; }
};

class Label : public platform::Component {
  QV_COMPONENT(Label)
 public:
  std::string text;
  // Refers to the component itself, whereas Spinner::target refers to an object; the scene file
  // gives the id of the object that carries the Spinner.
  platform::Ref<Spinner> spinner;
};

// The names given here are the ones the JSON files use under "type" and "fields", so a change has
// to be made in WriteFixtureSource too.
inline void RegisterFixtureComponents() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<Spinner>("Spinner").Field("speed", &Spinner::speed).Field("target", &Spinner::target);
  r.Register<Label>("Label").Field("text", &Label::text).Field("spinner", &Label::spinner);
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads raw bytes, so bundles come through unchanged as well as text. A file that cannot be
  // opened gives an empty string, not an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture's source assets: two data assets, two generated clips, a template with an
// internal reference, a scene with a reference across roots, and an asset of its own bundle
// ("extra") that tests can take away to make one asset of a label fail.
inline void WriteFixtureSource(const fs::path& src) {
  WriteText(src / "Config/Tuning.json", R"({"speed": 3})");
  WriteText(src / "Config/Texts.json", R"({"gameCompleteText": "Well done"})");
  WriteText(src / "Config/Extra.json", R"({"extra": true})");
  WriteText(src / "Prefabs/Spinner.json", R"({"objects": [
    {"id": "root", "name": "Spinner", "components": [{"type": "Spinner", "fields": {"speed": 2, "target": "arm"}}],
     "children": [{"id": "arm", "name": "Arm", "position": [0, 1, 0]}]}]})");
  // The references run both ways: the Spinner on object 1 targets object 2, which comes later in
  // the text, and the Label on 2 refers back to the Spinner on 1.
  WriteText(src / "Scenes/Level.json", R"({"objects": [
    {"id": 1, "name": "Board", "tag": "Board", "layer": 3, "rotation": [0, 90, 0],
     "components": [{"type": "Spinner", "fields": {"speed": 5, "target": 2}}]},
    {"id": 2, "name": "Sign", "components": [{"type": "Label", "fields": {"text": "hi", "spinner": {"ref": 1}}}]}]})");
  // Tests compare names in the order of this list: "config" gives Tuning, Texts; "mixed" gives
  // Tuning, Extra; "audio" gives Beep, Boop.
  WriteText(src / "manifest.json", R"({"assets": [
    {"key": "Config/Tuning", "type": "data", "class": "Tuning", "file": "Config/Tuning.json",
     "labels": ["config", "mixed"], "bundle": "config"},
    {"key": "Config/Texts", "type": "data", "class": "Texts", "file": "Config/Texts.json",
     "labels": ["config"], "bundle": "config"},
    {"key": "Config/Extra", "type": "data", "file": "Config/Extra.json", "labels": ["mixed"], "bundle": "extra"},
    {"key": "Audio/Beep", "type": "clip", "labels": ["audio"], "bundle": "audio",
     "tone": {"frequency": 880, "seconds": 0.05}},
    {"key": "Audio/Boop", "type": "clip", "labels": ["audio"], "bundle": "audio",
     "tone": {"frequency": 220, "to": 110, "seconds": 0.05, "shape": "square"}},
    {"key": "Prefabs/Spinner", "type": "template", "file": "Prefabs/Spinner.json", "labels": ["templates"],
     "bundle": "objects"},
    {"key": "Scenes/Level", "type": "scene", "file": "Scenes/Level.json", "bundle": "scenes"}
  ]})");
}

class ContentFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterFixtureComponents();
    Spinner::created = 0;
    WriteFixtureSource(temp / "src");
    auto report = platform::PackContent(temp / "src", temp / "out");
    // A fatal failure here makes gtest skip the test body, so no test runs with content still
    // null.
    ASSERT_TRUE(report.ok) << report.error;
    content = &world->Service<platform::ContentSystem>();
  }

  std::string CatalogPath() const { return (temp / "out/catalog.json").string(); }

  // Steps frames until the handle is done.
  template <class H>
  bool StepUntilDone(const H& handle, int maxFrames = 5000) {
    // The frame limit turns a load that never ends into a failed assertion in the caller instead
    // of a hang.
    return StepUntil([&] { return handle.IsDone(); }, maxFrames);
  }

  // Loads the fixture catalog from a location and waits for it.
  void LoadCatalog(const std::string& location) {
    auto h = content->LoadCatalogAsync(location);
    // A fatal assertion leaves this helper but not the test that called it, so the test goes on
    // without a catalog.
    ASSERT_TRUE(StepUntilDone(h));
    ASSERT_TRUE(h.Succeeded()) << h.Error();
  }

  TempFolder temp;
  // Belongs to the current world: after ResetWorld a test must fetch it again before using it.
  platform::ContentSystem* content = nullptr;
};

}  // namespace contenttest
