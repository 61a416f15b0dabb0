#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/PngFile.h"
#include "tests/apps/quorvel/HostProcess.h"
#include "tests/support/SystemLeaks.h"

namespace {

const std::string kLevel = std::string(QUORVEL_SOURCE_DIR) + "/examples/counting_k_tubes.json";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HasAction(const std::vector<std::string>& lines, const std::string& action) {
  for (const auto& l : lines)
    if (l.find("\"action\":\"" + action + "\"") != std::string::npos) return true;
  return false;
}

// `quorvel play` run as a person runs it. Under the sanitizers the child's leak check knows the
// system libraries' own.
class PlayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string suppressions = ::testing::TempDir() + "/system-leaks-" + std::to_string(getpid()) + ".supp";
    std::ofstream(suppressions) << testsupport::kSystemLeakSuppressions;
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    // Tests of this binary run side by side: each keeps its own files.
    prefix = ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    errors = prefix + "-stderr.txt";
  }
  std::string prefix;
  std::string errors;
};

TEST_F(PlayCommandTest, WithoutADisplayItSaysSoInOneLineAndFails) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testsupport::HostProcess play({QUORVEL_APP_BINARY, "play", kLevel}, errors);
  const int code = play.Wait();
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_NE(code, 0);
  const std::string text = ReadFile(errors);
  // Our own line, once (system libraries may add their own complaints).
  const auto first = text.find("quorvel play: no display");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("quorvel play", first + 1), std::string::npos) << text;
  EXPECT_FALSE(HasAction(play.lines, "flutter-bridge-ready")) << "no game was started";
}

TEST_F(PlayCommandTest, AScreenshotIsThePictureOfThatMomentAndTheActivityIsCleanedUp) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test starts a virtual one)";
  const std::string png = prefix + "-round.png";
  std::remove(png.c_str());
  testsupport::HostProcess play({QUORVEL_APP_BINARY, "play", kLevel, "--screenshot", png, "--at", "3"}, errors);
  ASSERT_EQ(play.Wait(), 0) << ReadFile(errors);
  EXPECT_TRUE(HasAction(play.lines, "flutter-bridge-activity-cleaned-up"));
  platform::RgbaImage image;
  std::string error;
  ASSERT_TRUE(platform::ReadPng(png, image, error)) << error;
  EXPECT_EQ(image.width, 1280);
  EXPECT_EQ(image.height, 720);
  // The sky at a top corner, the floor in the middle.
  const auto sky = image.At(5, 5), floor = image.At(640, 500);
  EXPECT_GT(sky.b, sky.r + 40);
  EXPECT_NE(floor.b, sky.b);
}

TEST_F(PlayCommandTest, BadArgumentsShowTheUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--screenshot", "x.png"}, {"--at", "3"}, {"--at", "soon", "--screenshot", "x.png"}, {"--fly"}, {"--size", "0x10"}, {"--size", "64x48x"}}) {
    std::vector<std::string> argv = {QUORVEL_APP_BINARY, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::HostProcess play(argv, errors);
    EXPECT_EQ(play.Wait(), 2) << args.front();
    EXPECT_NE(ReadFile(errors).find("usage: quorvel play"), std::string::npos);
  }
}

// Closing the window (here SIGTERM, which SDL turns into the same quit) mid-level cleans the
// activity up as a host cleanup does and ends the process well.
TEST_F(PlayCommandTest, ClosingMidLevelCleansUpAndExitsZero) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test starts a virtual one)";
  testsupport::HostProcess play({QUORVEL_APP_BINARY, "play", kLevel, "--autoplay"}, errors);
  ASSERT_TRUE(play.ReadUntil([](const std::string& l) { return l.find("Round 0 started") != std::string::npos; }))
      << "the level did not start: " << ReadFile(errors);
  play.Signal(SIGTERM);
  EXPECT_EQ(play.Wait(), 0) << ReadFile(errors);
  EXPECT_TRUE(HasAction(play.lines, "flutter-bridge-activity-cleaned-up"));
  EXPECT_FALSE(HasAction(play.lines, "flutter-bridge-activity-completed"));
}

}  // namespace
