/*
 * Tests the step that turns a source folder with a manifest into a catalog and bundles, and the
 * tone generator that makes clips without a sound file. The packer tests build on the content
 * fixture, so its content is already packed when a test begins; they pack other folders beside it
 * or pack the same one again. Shipped content is checked by loading it through the content system,
 * and faults are checked by the text of the pack report. The tone test uses neither world nor
 * files.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/content/ContentPacker.h"
#include "platform/content/ContentSystem.h"
#include "platform/content/DataAsset.h"
#include "tests/platform/content/ContentFixture.h"

using namespace platform;
using contenttest::ContentFixture;
using contenttest::ReadText;
using contenttest::WriteText;

namespace {

class PackerTest : public ContentFixture {};

// The content the build ships, packed from a clean checkout with no network.
TEST_F(PackerTest, DefaultContentPacksAndLoadsWithItsTuningTextsAndSounds) {
  auto report = PackContent(std::string(QUORVEL_SOURCE_DIR) + "/assets", temp / "default");
  ASSERT_TRUE(report.ok) << report.error;
  LoadCatalog((temp / "default/catalog.json").string());

  int configs = 0;
  // The callback counts assets that were delivered, and since it refers to a local variable the
  // load is waited for before the count is read.
  auto config = content->LoadAssetsByLabel<DataAsset>("config", [&](const auto&) { ++configs; });
  auto audio = content->LoadAssetsByLabel<AudioClip>("audio", {});
  ASSERT_TRUE(StepUntilDone(config));
  ASSERT_TRUE(StepUntilDone(audio));
  ASSERT_TRUE(config.Succeeded()) << config.Error();
  ASSERT_TRUE(audio.Succeeded()) << audio.Error();
  // This count is exact while the one for sounds is a minimum, so a further config asset needs a
  // change here and a further sound does not.
  EXPECT_EQ(configs, 4);  // tuning, texts, the content catalog and the tutorial settings
  EXPECT_GE(audio.Result().size(), 3u);
  for (const auto& clip : audio.Result()) EXPECT_GT(clip->Length(), 0.0) << clip->Name();

  auto tuning = content->LoadAsset<DataAsset>("Config/GameTuningConfig");
  auto text = content->LoadAsset<DataAsset>("Config/GameTextData");
  ASSERT_TRUE(StepUntilDone(tuning));
  ASSERT_TRUE(StepUntilDone(text));
  const auto& t = tuning.Result()->Value();
  EXPECT_EQ(tuning.Result()->ClassName(), "GameTuningConfig");
  // The exact size makes an added or removed tuning field fail here, even one whose value is not
  // compared below.
  EXPECT_EQ(t.size(), 36u);
  EXPECT_EQ(t.at("heightTweenEase"), "OutCubic");
  EXPECT_EQ(t.at("respawnEase"), "InOutQuad");
  EXPECT_EQ(t.at("cameraZOffset"), -10.5);
  EXPECT_EQ(t.at("inactivityNudgeDelay"), 12);
  EXPECT_EQ(t.at("maxCountingAttempts"), 3);
  EXPECT_EQ(t.at("enableThrow"), true);
  EXPECT_EQ(text.Result()->Value().at("gameCompleteText"), "Great Job!");
}

TEST_F(PackerTest, ManifestFaultsNameTheEntry) {
  // No secret.json exists beside the source folder, so that row must fail by the rule on paths and
  // not by a failed read. In the last row the file exists, but its "{}" is no sound data.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"assets": [{"key": "a", "type": "data", "bundle": "b", "file": "missing.json"}]})", "missing.json"},
      {R"({"assets": [{"key": "a", "type": "data", "bundle": "b", "file": "../secret.json"}]})",
       "must lie inside the source folder"},
      {R"({"assets": [{"key": "a", "type": "data", "bundle": "../b", "file": "ok.json"}]})",
       "bundle name '../b' is refused"},
      {R"({"assets": [{"key": "a", "type": "data", "bundle": "b", "file": "bad.json"}]})", "/assets/0: bad.json"},
      {R"({"assets": [{"key": "a", "type": "data", "bundle": "b", "file": "ok.json"},
                      {"key": "a", "type": "data", "bundle": "b", "file": "ok.json"}]})",
       "/assets/1: key 'a' is listed twice"},
      {R"({"assets": [{"key": "a", "type": "code", "bundle": "b", "file": "ok.json"}]})", "unknown type 'code'"},
      {R"({"assets": [{"key": "a", "type": "clip", "bundle": "b", "tone": {"seconds": -1}}]})", "/assets/0: tone"},
      {R"({"assets": [{"key": "a", "type": "clip", "bundle": "b", "file": "ok.json"}]})", "/assets/0: ok.json"},
  };
  WriteText(temp / "m/ok.json", "{}");
  WriteText(temp / "m/bad.json", "{");
  for (const auto& [manifest, part] : cases) {
    SCOPED_TRACE(manifest);
    WriteText(temp / "m/manifest.json", manifest);
    auto report = PackContent(temp / "m", temp / "m-out");
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find(part), std::string::npos) << report.error;
  }
}

TEST_F(PackerTest, RepackingIsStableAndDropsStaleBundles) {
  // SetUp has already packed this source into out, so this is the result of an earlier,
  // independent run.
  const std::string first = ReadText(temp / "out/catalog.json");
  WriteText(temp / "out/bundles/stale.bundle", "x");
  ASSERT_TRUE(PackContent(temp / "src", temp / "out").ok);
  // The catalog must come out the same byte for byte, so nothing that changes between runs, such
  // as a time, may go into it.
  EXPECT_EQ(ReadText(temp / "out/catalog.json"), first);
  EXPECT_FALSE(std::filesystem::exists(temp / "out/bundles/stale.bundle"));
}

TEST(ToneTest, SynthesisesDecodableWavOfTheAskedLength) {
  std::string error;
  for (const char* shape : {"sine", "square", "triangle", "noise"}) {
    SCOPED_TRACE(shape);
    ToneSpec settings;
    settings.shape = shape;
    settings.seconds = 0.1;
    auto wav = SynthesizeTone(settings, error);
    ASSERT_FALSE(wav.empty()) << error;
    auto clip = DecodeAudio(wav, "t", error);
    ASSERT_NE(clip, nullptr) << error;
    // The tolerance of a millisecond leaves room for rounding to whole samples.
    EXPECT_NEAR(clip->Length(), 0.1, 1e-3);
    EXPECT_EQ(clip->Channels(), 1);
    float peak = 0;
    for (float s : clip->Samples()) peak = std::max(peak, std::abs(s));
    // The upper bound keeps tones well below full scale; the lower one catches a silent buffer,
    // which would pass the length check.
    EXPECT_LE(peak, 0.51f);
    EXPECT_GT(peak, 0.1f);
  }
  ToneSpec wrong;
  wrong.shape = "saw";
  // An unknown shape gives an empty buffer and a reason; there is no fallback to a default shape.
  EXPECT_TRUE(SynthesizeTone(wrong, error).empty());
  EXPECT_NE(error.find("unknown tone shape 'saw'"), std::string::npos);
}

}  // namespace
