/*
 * Drives the launcher frame by frame, mostly through the JSON messages a host sends, and checks
 * what it answers, logs, shows and releases. A fake activity enters through the launcher's
 * entrypoint factory and writes its creations, starts and stops into a Probe the fixture also
 * holds, so the counts outlive the activity. A start message runs the factory at once, but the
 * activity's Start waits for the catalog under the message's base address. A cleanup message runs
 * Stop, releases content and is answered when the exit ends. Switches in the Probe must be set
 * before the frame in which Stop reads them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/activity/ActivityEntrypointBase.h"
#include "host/activity/ActivityInfo.h"
#include "host/activity/ActivityLauncher.h"
#include "platform/base/TextForms.h"
#include "tests/host/HostTestSupport.h"

namespace {

using FlutterLumoIntegration::ActivityLauncher;
using platform::LogType;
using testsupport::LogCapture;
using Vantor::ActivityBridge::ActivityEntrypointBase;
using Vantor::ActivityBridge::ActivityInfo;

struct TestInfo : ActivityInfo {};

// What the test activities did, shared with the test.
struct Probe {
  // created rises as soon as the factory runs, started only once the launch is past its catalog. A
  // pending or failed launch therefore shows as created 1, started 0.
  int created = 0, started = 0, stopped = 0;
  // When not empty, Stop ends as a failed task with this text. It is read after the gate opens, so
  // it may still be set while Stop waits.
  std::string failStopWith;
  std::optional<platform::TaskCompletionSource<>> stopGate;  // Stop waits for it when set
  std::string lastBaseCdnPath;
  // Weak, so the probe never keeps an activity alive. The class keyword inside the type also
  // declares TestEntrypoint in the namespace before its definition below.
  std::weak_ptr<class TestEntrypoint> last;
};

class TestEntrypoint final : public ActivityEntrypointBase<TestInfo> {
 public:
  // The base is built from the document before this body runs, so the payload can already be read
  // here. If there is none, lastBaseCdnPath keeps its earlier value.
  TestEntrypoint(const std::string& document, std::shared_ptr<Probe> probe)
      : ActivityEntrypointBase(document), probe_(std::move(probe)) {
    ++probe_->created;
    if (StartActivityPayload()) probe_->lastBaseCdnPath = StartActivityPayload()->BaseCdnPath();
  }

 protected:
  platform::Task<> Start() override {
    ++probe_->started;
    co_return;
  }
  platform::Task<> Stop() override {
    // Counted before any wait, so a test can see that Stop was called while the gate still holds
    // it.
    ++probe_->stopped;
    // A copy in the coroutine frame: the lines after the await use it instead of the member, so
    // they do not depend on the activity still existing when Stop resumes.
    auto probe = probe_;
    if (probe->stopGate) co_await probe->stopGate->GetTask();
    if (!probe->failStopWith.empty())
      co_await platform::Task<>::FromException(std::make_exception_ptr(platform::Failure(probe->failStopWith)));
  }

 private:
  std::shared_ptr<Probe> probe_;
};

constexpr const char* kCleanup = R"({"action":"flutter-activity-cleanup"})";
// WithoutStamps leaves N in place of the changing timestamp, which lets whole messages be compared
// as text.
constexpr const char* kCompleted = R"({"action":"flutter-bridge-activity-completed","payload":{"lumo_timestamp_ms":"N"}})";
constexpr const char* kCleanedUp = R"({"action":"flutter-bridge-activity-cleaned-up","payload":{"lumo_timestamp_ms":"N"}})";

class ActivityLauncherTest : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    probe = std::make_shared<Probe>();
    // Comes after the probe is made, because the factory copies that pointer, and before any start
    // message, because without a factory even the known engine type is refused.
    InstallFactory();
    MakeBridge();
    Ready();
  }

  // The seam the game's entry point fills, filled with the test activity.
  void InstallFactory() {
    // The factory is static state of the launcher, so it holds its own reference to the probe
    // rather than to the fixture. Each SetUp replaces it with one bound to a fresh probe.
    ActivityLauncher::SetQuorvelEntrypointFactory([p = probe](const std::string& document) {
      auto activity = std::make_shared<TestEntrypoint>(document, p);
      p->last = activity;
      return activity;
    });
  }

  void Start(const std::string& document = "{}", const std::string& engineType = "lumo_quorvel") {
    SendAndStep(StartMessage(engineType, document, base));
  }
  // The count runs over the whole test: after one activity has started, a second must be awaited
  // with Started(2), since Started() would be true at once.
  bool Started(int count = 1) {
    return StepUntil([&] { return probe->started >= count; });
  }
  // A failed assertion here returns from this helper only, not from the calling test. The locked
  // pointer keeps the activity alive during the send.
  void Complete() {
    auto activity = probe->last.lock();
    ASSERT_TRUE(activity);
    activity->SendCompletedEvent();
  }
  // Log lines forwarded to the host are not part of this list; they are looked up with
  // MessagesWithAction instead.
  std::vector<std::string> Typed() const {
    std::vector<std::string> out;
    for (const auto& m : TypedMessages()) out.push_back(WithoutStamps(m));
    return out;
  }
  bool ViewShown() const {
    return camera->Enabled() && camera->Object().ActiveSelf() && listener->Enabled() && listener->Object().ActiveSelf();
  }
  // Not the negation of ViewShown: each asks for all four flags to agree, so a half-switched view
  // fails both.
  bool ViewHidden() const {
    return !camera->Enabled() && !camera->Object().ActiveSelf() && !listener->Enabled() &&
           !listener->Object().ActiveSelf();
  }

  std::shared_ptr<Probe> probe;
};

TEST_F(ActivityLauncherTest, AStartHidesTheLauncherViewAndLaunchesAfterTheCatalog) {
  LogCapture log;
  // The unknown key "extra" does not spoil the start. The base_cdn_path here is passed on to the
  // activity, while the catalog is loaded from the base address in the message.
  Start(R"({"base_cdn_path":"https://cdn.example/", "activity_info":{"level_data":{}}, "extra":[1,2]})");
  EXPECT_TRUE(ViewHidden());
  EXPECT_EQ(probe->created, 1);
  EXPECT_EQ(probe->started, 0);  // waits for the catalog
  ASSERT_TRUE(Started());
  EXPECT_EQ(probe->lastBaseCdnPath, "https://cdn.example/");
  EXPECT_EQ(log.Count(LogType::Log, "Loading Addressables catalog from: " + base + "/Android/catalog.json"), 1);
  EXPECT_TRUE(Typed().empty());  // a start is never answered
}

TEST_F(ActivityLauncherTest, ASecondStartIsIgnoredAndOnlyTheFirstCallbackIsUsed) {
  int firstCalls = 0, secondCalls = 0;
  // Called directly, since a message could not carry the two callbacks that tell the starts apart.
  // Both calls come before any frame, so the second meets a launch still waiting for its catalog.
  launcher->StartActivity("lumo_quorvel", "{}", base, [&] {
    ++firstCalls;
    return platform::Task<>::Completed();
  });
  launcher->StartActivity("lumo_quorvel", "{}", base, [&] {
    ++secondCalls;
    return platform::Task<>::Completed();
  });
  ASSERT_TRUE(Started());
  EXPECT_EQ(probe->created, 1);
  Complete();
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST_F(ActivityLauncherTest, ACompletedActivityStaysUntilTheCleanupThenANewStartWorks) {
  Start();
  ASSERT_TRUE(Started());
  Complete();
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCompleted}));

  Start();  // still present after completion
  Steps(5);
  EXPECT_EQ(probe->created, 1);

  // Removes the completed message, so the wait below ends on the cleanup's answer and not on the
  // older one.
  host->Clear();
  SendAndStep(kCleanup);
  ASSERT_TRUE(StepUntil([&] { return !Typed().empty(); }));
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp}));
  EXPECT_EQ(probe->stopped, 1);
  EXPECT_TRUE(ViewShown());

  Start();
  ASSERT_TRUE(Started(2));
  EXPECT_EQ(probe->created, 2);
}

TEST_F(ActivityLauncherTest, TheExitReclaimsInStagesAndLogsTheMemoryLine) {
  Start();
  ASSERT_TRUE(Started());
  LogCapture log;
  // Called directly to hold the task and look at it after each frame. Everything up to the first
  // yield happens inside this call: Stop, the view coming back and the activity being let go.
  auto exit = launcher->ExitActivity();
  EXPECT_EQ(probe->stopped, 1);
  EXPECT_TRUE(ViewShown());
  EXPECT_FALSE(launcher->HasActivity());
  EXPECT_FALSE(exit.IsDone());
  Step();  // first one-frame yield
  EXPECT_FALSE(exit.IsDone());
  Step();  // second
  ASSERT_TRUE(exit.IsSucceeded());

  ASSERT_EQ(log.Count(LogType::Log, "[ActivityLauncher] ExitActivity done"), 1);
  std::string line;
  for (const auto& l : log.lines)
    if (l.text.rfind("[ActivityLauncher]", 0) == 0) line = l.text;
  const std::string head = "[ActivityLauncher] ExitActivity done activity=TestEntrypoint, memBeforeMB=";
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  const std::string rest = line.substr(head.size());
  const auto comma = rest.find(", memAfterMB=");
  ASSERT_NE(comma, std::string::npos) << line;
  // The memory figures differ from run to run, so only their form is checked.
  EXPECT_TRUE(platform::TryParseInt(rest.substr(0, comma)).has_value()) << line;
  // 13 is the length of ", memAfterMB=". With rest "412, memAfterMB=398" the comma is at 3, and
  // the second number starts at 16.
  EXPECT_TRUE(platform::TryParseInt(rest.substr(comma + 13)).has_value()) << line;
  // Everything the activity loaded was released.
  for (const auto& h : world->Service<platform::ContentSystem>().HeldOperations())
    EXPECT_FALSE(h.IsValid()) << h.DebugName();
}

TEST_F(ActivityLauncherTest, ACleanupWithoutAnActivityDoesNothingButIsAnswered) {
  // Only one of the four view flags is turned off, so an exit that showed the view without need
  // would be noticed.
  camera->Object().SetActive(false);
  LogCapture log;
  auto exit = launcher->ExitActivity();
  EXPECT_TRUE(exit.IsSucceeded());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(camera->Object().ActiveSelf());  // the view keeps its state

  SendAndStep(kCleanup);
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp}));
}

TEST_F(ActivityLauncherTest, RefusedStartsLogOnceAndLeaveTheLauncherIdleWithItsViewHidden) {
  struct Case {
    std::string engineType, document;
    LogType type;
    std::string line;  // the one line logged starts with this
    // False takes the factory away for that case, which makes the known engine type fail with the
    // same words as an unknown one.
    bool factory = true;
  };
  const std::vector<Case> cases = {
      {"unity", "{}", LogType::Error, "ActivityLauncher: Unknown engine type 'unity'"},
      {"LUMO_QUORVEL", "{}", LogType::Error, "ActivityLauncher: Unknown engine type 'LUMO_QUORVEL'"},
      {"lumo_quorvel", "{}", LogType::Error, "ActivityLauncher: Unknown engine type 'lumo_quorvel'", false},
      {"lumo_quorvel", "{\"activity_info\":", LogType::Exception,
       "Vantor::ActivityBridge::ActivityPayloadReadFailure: "},
      {"lumo_quorvel", "[1]", LogType::Exception,
       "Vantor::ActivityBridge::ActivityPayloadReadFailure: Cannot read array as the start document."},
  };
  // The names are matched with their case, so LUMO_QUORVEL is unknown. Each round gets its own log
  // capture and a cleared host, so its counts of one line and one forwarded message stand alone.
  for (const auto& c : cases) {
    if (!c.factory) ActivityLauncher::SetQuorvelEntrypointFactory(nullptr);
    LogCapture log;
    host->Clear();
    Start(c.document, c.engineType);
    Steps(5);
    ASSERT_EQ(log.lines.size(), 1u) << c.engineType << " " << c.document;
    EXPECT_EQ(log.lines[0].type, c.type);
    EXPECT_EQ(log.lines[0].text.rfind(c.line, 0), 0u) << log.lines[0].text.substr(0, 200);
    EXPECT_FALSE(launcher->HasActivity());
    EXPECT_TRUE(ViewHidden());
    EXPECT_EQ(probe->started, 0);
    // The host only sees the forwarded line.
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(MessagesWithAction("log").size(), 1u);
    if (!c.factory) InstallFactory();
  }
  // A later good start is accepted.
  Start();
  ASSERT_TRUE(Started());
}

TEST_F(ActivityLauncherTest, AFailedLaunchIsLoggedAndTheActivityStaysUntilTheCleanup) {
  LogCapture log;
  // The factory runs before the catalog is looked for, so this failure leaves an activity that was
  // created but never started.
  SendAndStep(StartMessage("lumo_quorvel", "{}", base + "/nowhere"));
  ASSERT_TRUE(StepUntil([&] { return log.Count(LogType::Error, "Failed to launch activity: ") == 1; }));
  EXPECT_EQ(probe->started, 0);
  EXPECT_TRUE(launcher->HasActivity());

  Start();
  Steps(5);
  EXPECT_EQ(probe->created, 1);  // ignored: still present

  SendAndStep(kCleanup);
  ASSERT_TRUE(StepUntil([&] { return !Typed().empty(); }));
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp}));
  EXPECT_FALSE(launcher->HasActivity());
}

TEST_F(ActivityLauncherTest, AFailingStopIsLoggedAndTheContentIsStillReleased) {
  Start();
  ASSERT_TRUE(Started());
  probe->failStopWith = "stop broke";
  LogCapture log;
  SendAndStep(kCleanup);
  ASSERT_TRUE(StepUntil([&] { return !Typed().empty(); }));
  EXPECT_EQ(log.Count(LogType::Error, "Error while trying to stop activity: stop broke"), 1);
  // The failed Stop is reported, but the exit goes on to the release, which leaves no catalog
  // behind.
  EXPECT_EQ(world->Service<platform::ContentSystem>().CatalogCount(), 0u);
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp}));
}

// A cleanup that arrives while the catalog is still loading stops the activity; the launch
// must not go on to start it afterwards.
TEST_F(ActivityLauncherTest, ACleanupDuringTheLaunchKeepsTheActivityFromStarting) {
  LogCapture log;
  // Both messages go in before a frame runs, so the cleanup finds the catalog still loading.
  Send(StartMessage("lumo_quorvel", "{}", base));
  Send(kCleanup);
  Step();
  EXPECT_EQ(probe->created, 1);
  EXPECT_EQ(probe->stopped, 1);
  ASSERT_TRUE(StepUntil([&] { return !Typed().empty(); }));
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp}));
  // The load is not cancelled by the cleanup. Waiting for its end gives the launch its chance to
  // go on, without which the check that nothing started would prove little.
  ASSERT_TRUE(StepUntil([&] { return log.Contains("discarding 'loaded' marker"); }));
  Steps(10);
  EXPECT_EQ(probe->started, 0);
  EXPECT_EQ(log.Count(LogType::Error), 0);

  // The content system is still usable for the next activity.
  Start();
  ASSERT_TRUE(Started());
}

// Two cleanups in a row: the second waits for the first one's exit instead of exiting the
// same activity again, and both are answered.
TEST_F(ActivityLauncherTest, ASecondCleanupJoinsTheExitUnderWay) {
  Start();
  ASSERT_TRUE(Started());
  // Holds the first exit inside Stop, so the second cleanup is sure to arrive while it is under
  // way.
  probe->stopGate.emplace();
  LogCapture log;
  Send(kCleanup);
  Send(kCleanup);
  Steps(3);
  EXPECT_EQ(probe->stopped, 1);
  EXPECT_TRUE(Typed().empty());

  probe->stopGate->SetResult();
  ASSERT_TRUE(StepUntil([&] { return Typed().size() >= 2; }));
  // More frames, in which a third answer or a second Stop would show up.
  Steps(3);
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp, kCleanedUp}));
  EXPECT_EQ(probe->stopped, 1);
  EXPECT_EQ(log.Count(LogType::Log, "[ActivityLauncher] ExitActivity done"), 1);
}

// The exit lets its activity go before its reclamation frames, so a start is accepted in them;
// a cleanup then stops that new activity instead of joining the exit of the one before.
TEST_F(ActivityLauncherTest, ACleanupAfterAStartInTheReclamationFramesStopsThatActivity) {
  Start();
  ASSERT_TRUE(Started());
  LogCapture log;
  SendAndStep(kCleanup);
  ASSERT_FALSE(launcher->HasActivity());
  ASSERT_TRUE(Typed().empty()) << "the first exit is still reclaiming";

  // The first exit waits for just two one-frame yields, so the start and its cleanup are sent
  // together and handled in a single frame.
  Send(StartMessage("lumo_quorvel", "{}", base));
  Send(kCleanup);
  Step();
  EXPECT_EQ(probe->created, 2);
  EXPECT_EQ(probe->stopped, 2) << "the second activity was not stopped";
  ASSERT_TRUE(StepUntil([&] { return Typed().size() >= 2; }));
  Steps(5);
  EXPECT_EQ(Typed(), (std::vector<std::string>{kCleanedUp, kCleanedUp}));
  EXPECT_FALSE(launcher->HasActivity());
  EXPECT_TRUE(ViewShown());
  EXPECT_EQ(probe->started, 1);  // the second never got past its catalog
  // Two separate exits, so two lines; two cleanups joined on one exit log a single line.
  EXPECT_EQ(log.Count(LogType::Log, "[ActivityLauncher] ExitActivity done"), 2);

  Start();
  // Three activities were created by now, but the second never started, so the third brings the
  // count to 2.
  ASSERT_TRUE(Started(2));
}

}  // namespace
