/*
 * Checks the frame rate label by running simulated frames of a known length and reading text,
 * colour and frame count back from the counter. The development flag is static state that decides
 * whether the counter runs, so a test that wants a running counter sets it before building the
 * label. The rounding test calls the label formatter directly and needs no frames.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Development.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text2D.h"
#include "presentation/ui/debug/FPSCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::LogType;

namespace {

class FPSCounterTest : public testsupport::WorldFixture {
 protected:
  void TearDown() override {
    // The flag outlives the world, and the test for ordinary runs relies on finding it off, so it
    // is cleared after each test.
    platform::Development::SetEnabled(false);
    WorldFixture::TearDown();
  }

  // A counter on a label, made live after its fields are set, as a scene makes it.
  FPSCounter& MakeCounter(bool withText = true) {
    auto& holder = world->CreateObject("FPS");
    holder.SetActive(false);
    auto& counter = holder.AddComponent<FPSCounter>();
    // The counter hides fpsObject; here that is its own holder, so hiding shows up in
    // counter.Object().
    counter.fpsObject = &holder;
    if (withText) counter.fpsText = &holder.AddComponent<platform::Text2D>();
    holder.SetActive(true);
    return counter;
  }
};

TEST_F(FPSCounterTest, SampleShowsRateFrameTimeAndColour) {
  platform::Development::SetEnabled(true);
  struct Case {
    int frames;
    double frameSeconds;
    bool showMilliseconds;
    const char* text;
    const char* colour;
  };
  // The frames of each case add up to half a second, one full sample: 20 x 0.025 = 0.5 s, and 20 /
  // 0.5 gives 40 FPS.
  const Case cases[] = {
      {20, 0.025, true, "40 FPS\n25.0 ms", "warn"},
      {20, 0.025, false, "40 FPS", "warn"},
      {32, 0.015625, true, "64 FPS\n15.6 ms", "good"},
      {8, 0.0625, true, "16 FPS\n62.5 ms", "bad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ResetWorld();
    FPSCounter& counter = MakeCounter();
    counter.showMilliseconds = c.showMilliseconds;
    Steps(c.frames, c.frameSeconds);
    const platform::Color& expected = std::string(c.colour) == "good"   ? counter.goodColor
                                      : std::string(c.colour) == "warn" ? counter.warnColor
                                                                        : counter.badColor;
    EXPECT_EQ(counter.fpsText->text, c.text);
    EXPECT_EQ(counter.fpsText->GetColor(), expected);
    EXPECT_EQ(counter.accumulatedFrames, 0) << "the sample starts again";
  }
}

TEST_F(FPSCounterTest, NothingShowsBeforeTheSampleIsFull) {
  platform::Development::SetEnabled(true);
  FPSCounter& counter = MakeCounter();
  counter.fpsText->SetText("before");
  // 19 x 0.025 = 0.475 s, one frame short of a sample, so the placeholder text must survive.
  Steps(19, 0.025);
  EXPECT_EQ(counter.fpsText->text, "before");
  EXPECT_EQ(counter.accumulatedFrames, 19);
}

TEST_F(FPSCounterTest, RoundsTheRateHalfToEven) {
  // 40.5 and 41.5 are exact in float, so they are true ties: they go to the even 40 and 42, where
  // rounding half up would give 41 for the first.
  EXPECT_EQ(FPSCounter::LabelText(40.5f, 24.7f, false), "40 FPS");
  EXPECT_EQ(FPSCounter::LabelText(41.5f, 24.1f, false), "42 FPS");
  EXPECT_EQ(FPSCounter::LabelText(59.6f, 16.78f, true), "60 FPS\n16.8 ms");
}

TEST_F(FPSCounterTest, OutsideDevelopmentRunsItHidesAndStops) {
  FPSCounter& counter = MakeCounter();
  // One second would fill two samples, so the empty label shows that the counter stopped.
  Steps(40, 0.025);
  EXPECT_FALSE(counter.Enabled());
  EXPECT_FALSE(counter.Object().ActiveSelf());
  EXPECT_EQ(counter.fpsText->text, "");
}

TEST_F(FPSCounterTest, ADevelopmentRunWithoutALabelWarnsAndStops) {
  platform::Development::SetEnabled(true);
  testsupport::LogCapture log;
  FPSCounter& counter = MakeCounter(/*withText=*/false);
  Steps(40, 0.025);
  // One warning over 40 frames means it is not repeated per frame. The capture is opened before
  // the counter goes live so that a warning at activation counts too.
  EXPECT_EQ(log.Count(LogType::Warning, "FPSCounter: Assign a "), 1);
  EXPECT_FALSE(counter.Enabled());
  EXPECT_TRUE(counter.Object().ActiveSelf());
}

}  // namespace
