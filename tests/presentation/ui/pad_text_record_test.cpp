// Where the number pad's text record comes from, and when its absence is reported.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/presentation/ui/AnswerInputFixture.h"
#include "tests/support/HeadlessWorld.h"

namespace answertest {
namespace {

// A fragment of the message, shared by the count of errors below.
constexpr const char* kMissing = "GameTextData is not assigned";

class PadTextRecordTest : public AnswerInputFixture {};

// A record assigned before the pad wakes is kept, with no content load and no error. Without one,
// the pad tries the content once and reports the failure once.
TEST_F(PadTextRecordTest, AGivenRecordIsKeptAndWithoutContentTheMissingRecordIsReportedOnce) {
  struct Case {
    bool given;
    int missingErrors;
    int contentLoads;
  };
  const Case cases[] = {{true, 0, 0}, {false, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? "given" : "not given");
    ResetWorld();
    testsupport::LogCapture log;
    // The last argument leaves the pad inactive, so the record can be set before activation wakes
    // it.
    auto& pad = BuildPad(nullptr, 3, false);
    auto record = std::make_shared<Quorvel::GameTextData>();
    if (c.given) pad.gameTextData = record;
    pad.Object().SetActive(true);
    // Several frames, so an error or a load repeated each frame would push the counts above one.
    Steps(3);
    EXPECT_EQ(log.Count(platform::LogType::Error, kMissing), c.missingErrors);
    EXPECT_EQ(static_cast<int>(log.CountContaining("Loading asset: Config/GameTextData")), c.contentLoads);
    if (c.given) {
      EXPECT_EQ(pad.gameTextData, record);
    }
  }
}

TEST(PadTextRecordInSceneTest, ThePadOfTheMainSceneTakesTheContentsRecord) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/Config/GameTextData.json");
  std::stringstream text;
  text << in.rdbuf();
  // The expected text comes from the same content file, so rewording it does not break the test.
  const std::string expected = nlohmann::json::parse(text.str()).at("gameCompleteText").get<std::string>();

  // Captures from before the boot, so messages logged while the scene loads count as well.
  testsupport::LogCapture log;
  testsupport::HeadlessWorld fresh;
  std::string error;
  ASSERT_TRUE(fresh.Boot(error)) << error;
  auto* pad = fresh.World().FindFirst<UI_NumberSelection>(true);
  ASSERT_NE(pad, nullptr);
  // An object is live only if its whole chain of parents is active, so each ancestor is switched
  // on up to the root.
  for (platform::SceneObject* o = &pad->Object(); o; o = o->Parent()) o->SetActive(true);
  ASSERT_TRUE(fresh.StepUntil([&] { return pad->gameTextData != nullptr; }, 1.0));
  EXPECT_EQ(pad->gameTextData->gameCompleteText, expected);
  EXPECT_EQ(log.CountContaining("GameTextData is not assigned"), 0u);
  EXPECT_EQ(log.CountContaining("failed validation"), 0u);
}

}  // namespace
}  // namespace answertest
