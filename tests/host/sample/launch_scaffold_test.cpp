/*
 * Runs the launch and close commands of a development scaffold against a real host session and
 * watches the results through the log and the messages sent to the host. The fixture builds the
 * session first and attaches the scaffold to it. The tests then issue commands by name and let the
 * session settle before looking, since the effects need time to arrive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/activity/ActivityLauncher.h"
#include "host/activity/NativeLauncherScaffold.h"
#include "host/activity/QuorvelEntrypoint.h"
#include "host/autoplay/DevelopmentSample.h"
#include "host/autoplay/HostSession.h"
#include "host/sample/CubeMover.h"
#include "platform/base/Development.h"
#include "tests/support/LogCapture.h"

using platform::LogType;
using Quorvel::ActivityBridge::QuorvelEntrypoint;
using Quorvel::Autoplay::DevelopmentSample;
using Quorvel::Autoplay::HostSession;

namespace {

class LaunchScaffoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Development::SetEnabled(true);
    HostSession::Options options;
    // With autoplay off, the tests decide when the host reports ready and what it sends.
    options.autoplay = false;
    session = std::make_unique<HostSession>(std::move(options));
    // A fatal failure in SetUp skips the test body, so the tests can use session and scaffold
    // without checking them again.
    ASSERT_TRUE(session->Ok()) << session->Error();
    scaffold = DevelopmentSample::AttachScaffold(*session, "", "");
    ASSERT_NE(scaffold, nullptr);
  }
  void TearDown() override {
    // The session ends while development mode is still on, the reverse of the order in SetUp.
    session.reset();
    platform::Development::SetEnabled(false);
  }

  std::unique_ptr<HostSession> session;
  NativeLauncherScaffold* scaffold = nullptr;
};

TEST_F(LaunchScaffoldTest, ASecondLaunchIsIgnoredAndTheCloseExitsTheFirst) {
  testsupport::LogCapture log;
  ASSERT_TRUE(DevelopmentSample::RunCommand(*scaffold, "Launch Activity"));
  session->Settle(0.5, 0.2);
  // Holding the shared pointer keeps the first entrypoint alive, so the equality below cannot be
  // met by a new object at a reused address.
  const std::shared_ptr<QuorvelEntrypoint> first = QuorvelEntrypoint::Instance();
  ASSERT_NE(first, nullptr);

  // A second launch for an engine type nobody knows would log its refusal if it were not ignored.
  scaffold->engineType = "not_an_engine";
  ASSERT_TRUE(DevelopmentSample::RunCommand(*scaffold, "Launch Activity"));
  session->Settle(0.5, 0.2);
  EXPECT_EQ(QuorvelEntrypoint::Instance(), first);
  EXPECT_EQ(log.Count(LogType::Error, "Unknown engine type"), 0);

  ASSERT_TRUE(DevelopmentSample::RunCommand(*scaffold, "Close Activity"));
  ASSERT_TRUE(session->StepUntil(
      [&] { return log.Contains("[ActivityLauncher] ExitActivity done activity=QuorvelEntrypoint"); }, 30));
  // This text names no activity, so a second exit of any kind would raise the count.
  EXPECT_EQ(log.CountContaining("ExitActivity done"), 1u);
}

TEST_F(LaunchScaffoldTest, TheCubeGreetsTheHostAfterTheBridgeIsReadyAndLogsWhatTheBridgePassesOn) {
  ASSERT_TRUE(DevelopmentSample::RunCommand(*scaffold, "Launch Activity"));
  std::string error;
  Mirelo::Tamsel::CubeMover* cube = DevelopmentSample::OpenScene(*session, error);
  ASSERT_NE(cube, nullptr) << error;
  session->Settle(0.2, 0.1);
  // An index of -1 means that no such message has been sent yet.
  EXPECT_EQ(session->IndexOf("game-loaded"), -1) << "held until the host is ready";

  session->Ready();
  session->Settle(0.2, 0.1);
  const int ready = session->IndexOf("flutter-bridge-ready");
  const int greeting = session->IndexOf("game-loaded");
  ASSERT_GE(ready, 0);
  ASSERT_GE(greeting, 0);
  EXPECT_LT(ready, greeting);
  EXPECT_NE(session->Messages()[static_cast<std::size_t>(greeting)].find("\"lumo_timestamp_ms\""), std::string::npos);

  // The capture starts after the greeting, so the count covers what follows the custom message.
  testsupport::LogCapture log;
  session->Send(R"({"action":"sample-custom","payload":{"colour":"green"}})");
  session->Settle(0.1, 0.1);
  EXPECT_EQ(log.Count(LogType::Log, "OnFlutterMessageReceived: "), 1);
  EXPECT_TRUE(cube->Enabled());
  EXPECT_GT(cube->Time(), 0);

  ASSERT_TRUE(DevelopmentSample::RunCommand(*scaffold, "Close Activity"));
  // Gives the close time to run before TearDown drops the session.
  session->Settle(1.0, 0.2);
}

}  // namespace
