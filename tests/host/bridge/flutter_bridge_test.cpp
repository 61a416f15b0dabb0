/*
 * Checks the JSON message exchange between the bridge and a Flutter host, which is replaced by a
 * recorder of what would be sent. Incoming texts are handed in, handled when the world steps, and
 * answered with messages compared as exact text. Until "flutter-ready" arrives only scene reports
 * go out, while typed messages and log lines wait in separate queues. The clock is moved by hand,
 * so the millisecond stamps in the expected texts can be computed. Problems end as log lines,
 * which are themselves forwarded to the host, so many tests also count lines to prove that nothing
 * is repeated.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/bridge/MarshalledMessage.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "tests/host/HostTestSupport.h"

namespace {

using Mirelo::FlutterUtilities::MarshalledMessage;
using Mirelo::FlutterUtilities::MessagePayload;
using platform::LogType;
using testsupport::LogCapture;

class FlutterBridgeTest : public hosttest::HostFixture {};

class Woken : public platform::Component {
  QV_COMPONENT(Woken)
 public:
  // Shared by all instances and kept between tests, so a test sets it to 0 before use.
  static inline int created = 0;
  void OnCreate() override { ++created; }
};

// The launcher scene as a host build loads it: the bridge wakes during the load, reports that
// very load, and is kept across loads without the scene's other roots missing their wake-up.
TEST_F(FlutterBridgeTest, TheBridgeInALoadedLauncherSceneReportsItsLoadAndIsKept) {
  Woken::created = 0;
  world->RegisterSceneSource("Launcher", "Scenes/Launcher.lumo", 0, [](platform::World& w, platform::Scene&) {
    // The bridge comes first on purpose: it leaves for the kept set while the two roots after it
    // still wait for their wake-up, and both must be counted all the same.
    w.CreateObject("FlutterBridge").AddComponent<Mirelo::FlutterUtilities::FlutterBridge>();
    w.CreateObject("Other").AddComponent<Woken>();
    w.CreateObject("Third").AddComponent<Woken>();
    return true;
  });
  (void)world->LoadSceneAsync("Launcher");
  Steps(2);
  EXPECT_EQ(Woken::created, 2);
  ASSERT_EQ(host->SceneReports().size(), 1u);
  EXPECT_EQ(host->SceneReports()[0].name, "Launcher");
  EXPECT_TRUE(world->FindObject("FlutterBridge")->GetScene()->IsKeptSet());
  // No ready has arrived, so the bridge's awake message is still queued.
  EXPECT_TRUE(host->Messages().empty());
}

TEST_F(FlutterBridgeTest, NothingButSceneReportsLeavesBeforeReady) {
  MakeBridge();
  // This line would be forwarded once the host is ready; here it must stay back.
  platform::Log::Info("early line");
  world->RegisterSceneSource("Loading", "Scenes/Loading.lumo", 1, [](platform::World&, platform::Scene&) { return true; });
  (void)world->LoadSceneAsync("Loading");
  Steps(3);

  // Three steps and a scene load later, neither the awake message nor the log line has gone out.
  EXPECT_TRUE(host->Messages().empty());
  auto reports = host->SceneReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].name, "Loading");
  EXPECT_EQ(reports[0].buildIndex, 1);
  EXPECT_TRUE(reports[0].isLoaded);
  EXPECT_TRUE(reports[0].isValid);
  // The bridge object lives on across scene loads.
  EXPECT_TRUE(bridge->Object().GetScene()->IsKeptSet());
}

TEST_F(FlutterBridgeTest, ReadySendsReadyThenQueuedTypedMessagesThenQueuedLogLines) {
  MakeBridge();
  Step(0.25);
  platform::Log::Info("one");
  Step(0.25);
  platform::Log::Info("two");
  platform::Log::Info("three");
  // Only hands the text over. It is handled during the step below, so the answer is stamped 1532
  // and not 500.
  Send(R"({"action":"flutter-ready"})");
  Step(1.032);  // 1532 ms after wake

  // The ready answer carries the time of handling, the queued entries the time they were made: 0
  // for the awake message, 250 for "one", 500 for "two" and "three". Typed messages go before log
  // lines whatever their times.
  EXPECT_EQ(host->Messages(), (std::vector<std::string>{
                                  R"({"action":"flutter-bridge-ready","payload":{"lumo_timestamp_ms":"1532"}})",
                                  R"({"action":"flutter-bridge-awake","payload":{"lumo_timestamp_ms":"0"}})",
                                  R"({"action":"log","payload":{"message":"one","stackTrace":"","logType":"Log","lumo_timestamp_ms":"250"}})",
                                  R"({"action":"log","payload":{"message":"two","stackTrace":"","logType":"Log","lumo_timestamp_ms":"500"}})",
                                  R"({"action":"log","payload":{"message":"three","stackTrace":"","logType":"Log","lumo_timestamp_ms":"500"}})",
                              }));

  // A repeated ready is answered again, and the queues are empty now.
  host->Clear();
  Send(R"({"action":"flutter-ready"})");
  // 1.532 s plus 0.5 s gives the 2032 expected below.
  Step(0.5);
  EXPECT_EQ(host->Messages(),
            (std::vector<std::string>{R"({"action":"flutter-bridge-ready","payload":{"lumo_timestamp_ms":"2032"}})"}));
  // From now on lines go out as they are logged.
  platform::Log::Info("now");
  // No step lies between logging and this check, so the line was sent during the log call itself.
  EXPECT_EQ(host->Messages().back(),
            R"({"action":"log","payload":{"message":"now","stackTrace":"","logType":"Log","lumo_timestamp_ms":"2032"}})");
}

TEST_F(FlutterBridgeTest, StampsAreWholeMillisecondsRoundedHalfToEven) {
  struct Case {
    double elapsedSeconds;
    int stamp;
  };
  // 2.5 ms goes down to 2 and 3.5 ms up to 4, both to the even neighbour; rounding halves up would
  // give 3 for the first. 1.5 ms becomes 2, and 0.4 ms is simply below half.
  for (const Case& c : {Case{0.0025, 2}, Case{0.0035, 4}, Case{0.0015, 2}, Case{0.0004, 0}, Case{1.532, 1532}}) {
    // Elapsed time counts from the bridge's wake, so each case needs a new bridge and a new world.
    ResetWorld();
    MakeBridge();
    // Moves only the clock, without stepping the world.
    platform::Time::AdvanceManual(c.elapsedSeconds);
    EXPECT_EQ(bridge->GetElapsedMs(), c.stamp) << c.elapsedSeconds;
  }
}

TEST_F(FlutterBridgeTest, SendMessageAddsTheStampOnlyWhenMissing) {
  MakeBridge();
  Ready();
  platform::Time::AdvanceManual(0.125);
  // A stamp already present is left alone, in value and in place: 7 stays, although the clock
  // stands at 125 ms.
  bridge->SendMessage(MarshalledMessage("kept", {{"lumo_timestamp_ms", "7"}, {"a", "b"}}));
  // A message built this way has no payload at all, so one must be made to hold the stamp.
  MarshalledMessage noPayload;
  noPayload.Action = "bare";
  bridge->SendMessage(noPayload);
  // With other entries present, the stamp goes behind them.
  bridge->SendMessage(MarshalledMessage("appended", {{"a", "b"}}));
  EXPECT_EQ(host->Messages(), (std::vector<std::string>{
                                  R"({"action":"kept","payload":{"lumo_timestamp_ms":"7","a":"b"}})",
                                  R"({"action":"bare","payload":{"lumo_timestamp_ms":"125"}})",
                                  R"({"action":"appended","payload":{"a":"b","lumo_timestamp_ms":"125"}})",
                              }));
}

TEST_F(FlutterBridgeTest, QueuedMessagesKeepTheStampOfWhenTheyWereQueued) {
  MakeBridge();
  Step(0.5);
  bridge->SendMessage(MarshalledMessage("custom", {}));
  Send(R"({"action":"flutter-ready"})");
  // The custom message was queued at 500 ms and is sent at 1000 ms; its stamp must be the earlier
  // one.
  Step(0.5);
  EXPECT_EQ(TypedMessages(), (std::vector<std::string>{
                                 R"({"action":"flutter-bridge-ready","payload":{"lumo_timestamp_ms":"1000"}})",
                                 R"({"action":"flutter-bridge-awake","payload":{"lumo_timestamp_ms":"0"}})",
                                 R"({"action":"custom","payload":{"lumo_timestamp_ms":"500"}})",
                             }));
}

TEST_F(FlutterBridgeTest, UnreadableMessagesAreLoggedAndNotAnswered) {
  const std::string noCommand = "Could not parse message as a Flutter command. Original message: ";
  const std::string failed = "Could not parse Flutter message: ";
  struct Case {
    std::string text;
    std::string logged;  // the error line starts with this
  };
  // The first three texts hold no message at all and get the "no command" line. The rest fail
  // while being read, or are well formed but lack something their action needs. The long row of
  // brackets checks that extreme nesting ends as an ordinary read failure, and the \xff case that
  // a byte which is not valid UTF-8 does too.
  const std::vector<Case> cases = {
      {"", noCommand},
      {"null", noCommand + "null"},
      {"  \n", noCommand + "  \n"},
      {"{not json", failed + "Mirelo::FlutterUtilities::MessageReadFailure: "},
      {"[1,2]", failed + "Mirelo::FlutterUtilities::MessageReadFailure: Cannot read an array as a message."},
      {R"({"action":"x","payload":{"a":{"b":1}}})",
       failed + "Mirelo::FlutterUtilities::MessageReadFailure: Cannot read an object as a text. Path 'payload.a'."},
      {R"({"action":"x","payload":{"a":[1]}})",
       failed + "Mirelo::FlutterUtilities::MessageReadFailure: Cannot read an array as a text. Path 'payload.a'."},
      {R"({"action":{"a":1}})",
       failed + "Mirelo::FlutterUtilities::MessageReadFailure: Cannot read an object as a text. Path 'action'."},
      {R"({"action":"x","payload":"text"})",
       failed + "Mirelo::FlutterUtilities::MessageReadFailure: Cannot read a text as a payload. Path 'payload'."},
      {std::string(100000, '['), failed + "Mirelo::FlutterUtilities::MessageReadFailure: "},
      {"{\"action\":\"\xff\"}", failed + "Mirelo::FlutterUtilities::MessageReadFailure: "},
      {R"({"action":"flutter-activity-start","payload":{"activityStartResponse":"{}","addressablesBasePath":"b"}})",
       failed + "Mirelo::FlutterUtilities::MissingPayloadKey: The given key 'engineType' was not present in the payload."},
      {R"({"action":"flutter-activity-start","payload":{"engineType":"lumo_quorvel","activityStartResponse":"{}"}})",
       failed +
           "Mirelo::FlutterUtilities::MissingPayloadKey: The given key 'addressablesBasePath' was not present in the "
           "payload."},
      {R"({"action":"flutter-catalog-download"})",
       failed + "Mirelo::FlutterUtilities::MissingPayloadKey: The message has no payload."},
  };
  // Counts entry point creations. Two of the cases are start messages with a key missing, and
  // those must be refused before the factory is asked.
  int started = 0;
  FlutterLumoIntegration::ActivityLauncher::SetQuorvelEntrypointFactory([&started](const std::string&) {
    ++started;
    return nullptr;
  });
  MakeBridge();
  Ready();
  for (const auto& c : cases) {
    // A new capture for each case, so the counts below concern this text alone.
    LogCapture log;
    host->Clear();
    SendAndStep(c.text);
    // Extra steps, so that a late second error or a late answer would be caught.
    Steps(2);
    // The text is cut to 80 characters because one case is 100000 characters long and would flood
    // the failure output.
    ASSERT_EQ(log.Count(LogType::Error), 1) << c.text.substr(0, 80);
    const auto& line = log.lines.front();
    EXPECT_EQ(line.type, LogType::Error);
    // Only the start is compared, since several cases leave the reader's own wording open.
    EXPECT_EQ(line.text.rfind(c.logged, 0), 0u) << line.text.substr(0, 300);
    // These lines end with the original message, so the whole line can be checked: the text must
    // be repeated unchanged, line break included.
    if (c.logged == noCommand) {
      EXPECT_EQ(line.text, noCommand + c.text);
    }
    // No answer; only the forwarded copy of the error line reaches the host.
    EXPECT_TRUE(TypedMessages().empty()) << c.text.substr(0, 80);
    EXPECT_EQ(MessagesWithAction("log").size(), 1u) << c.text.substr(0, 80);
  }
  EXPECT_EQ(started, 0);
}

TEST_F(FlutterBridgeTest, OtherActionsGoToSubscribersWithoutAnAnswer) {
  MakeBridge();
  Ready();
  std::vector<MarshalledMessage> received;
  // Kept to the end, so this subscriber is still present when the failing one joins it below.
  auto sub = bridge->MessageReceived().Subscribe([&](const MarshalledMessage& m) { received.push_back(m); });

  // Plain payload values become text (5 is "5", true is "true") and null becomes an absent value.
  // The unknown top-level member is skipped, although an array inside the payload would be a
  // failure.
  SendAndStep(R"({"action":"custom-thing","payload":{"k":"v","n":5,"b":true,"z":null},"extra":[1]})");
  // A message without an action is still delivered, with the action absent rather than empty.
  SendAndStep(R"({"payload":{"k":"v"}})");

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].Action, "custom-thing");
  EXPECT_EQ(*received[0].Payload, (MessagePayload{{"b", "true"}, {"k", "v"}, {"n", "5"}, {"z", std::nullopt}}));
  EXPECT_FALSE(received[1].Action.has_value());
  ASSERT_TRUE(bridge->LastReceivedMessage().has_value());
  EXPECT_FALSE(bridge->LastReceivedMessage()->Action.has_value());
  EXPECT_TRUE(host->Messages().empty());

  // A failing subscriber is caught and logged like an unreadable message.
  LogCapture log;
  auto failing = bridge->MessageReceived().Subscribe([](const MarshalledMessage&) {
    throw platform::InvalidOperation("subscriber broke");
  });
  SendAndStep(R"({"action":"other"})");
  // The throw does not escape from the step: it is logged with its type name, under the same
  // heading as a reading failure.
  ASSERT_EQ(log.Count(LogType::Error, "Could not parse Flutter message: platform::InvalidOperation: subscriber broke"), 1);
  EXPECT_TRUE(TypedMessages().empty());
}

TEST_F(FlutterBridgeTest, WriterIsCompactOrderedAndEscapesOnlyWhatJsonRequires) {
  // The second "k2" replaces the value but keeps the first one's place, so it is written first
  // with "again". Of the last text, the control character 0x1b, the tab and the backslash are
  // escaped; the two-byte character and 0x7f pass through as they are.
  MarshalledMessage m("a\"b", {{"k2", "v"}, {"k1", std::nullopt}, {"esc", "\x1b\t\\ \xc3\xa9\x7f"}, {"k2", "again"}});
  EXPECT_EQ(m.ToJson(), "{\"action\":\"a\\\"b\",\"payload\":{\"k2\":\"again\",\"k1\":null,"
                        "\"esc\":\"\\u001b\\t\\\\ \xc3\xa9\x7f\"}}");
  // An absent action or payload is written as null, not left out.
  EXPECT_EQ(MarshalledMessage().ToJson(), R"({"action":null,"payload":null})");
}

TEST_F(FlutterBridgeTest, LogLinesAreEscapedAndCarryTracesOnlyForErrorsWarningsAndExceptions) {
  MakeBridge();
  Ready();
  // The escaping rules of the writer, checked on the path from a log call to the host. The stamp
  // is 0 because no time has passed.
  platform::Log::Info(std::string("tab\there \"q\" back\\slash \x01 \x1b end"));
  EXPECT_EQ(host->Messages().back(),
            R"({"action":"log","payload":{"message":"tab\there \"q\" back\\slash \u0001 \u001b end","stackTrace":"","logType":"Log","lumo_timestamp_ms":"0"}})");

  struct Case {
    LogType type;
    std::string name, trace;
  };
  // The same trace is given for every type, but for Log and Assert it must arrive empty. The
  // double backslash is the line break as it looks once escaped in JSON.
  for (const Case& c : {Case{LogType::Log, "Log", ""}, Case{LogType::Assert, "Assert", ""},
                       Case{LogType::Warning, "Warning", "at A\\nat B"}, Case{LogType::Error, "Error", "at A\\nat B"},
                       Case{LogType::Exception, "Exception", "at A\\nat B"}}) {
    host->Clear();
    platform::Log::WriteWithTrace(c.type, "x", "at A\nat B");
    EXPECT_EQ(host->Messages(),
              (std::vector<std::string>{R"({"action":"log","payload":{"message":"x","stackTrace":")" + c.trace +
                                        R"(","logType":")" + c.name + R"(","lumo_timestamp_ms":"0"}})"}))
        << c.name;
  }

  // Disabled, the forwarder forwards nothing.
  host->Clear();
  logging->SetEnabled(false);
  platform::Log::Info("unseen");
  EXPECT_TRUE(host->Messages().empty());
}

TEST_F(FlutterBridgeTest, FailedHostCallsAreLoggedOnceAndNotForwardedInALoop) {
  MakeBridge();
  // The host still records each call before failing it, so the attempts can be counted.
  host->failCallsWith = "host went away";
  LogCapture log;
  SendAndStep(R"({"action":"flutter-ready"})");

  // Each failed send logs one information line; its forwarding fails too, and that second
  // failure is not forwarded again.
  std::vector<std::string> actions;
  // Cuts each message before its payload, so only the order of the actions is compared.
  for (const auto& m : host->Messages()) actions.push_back(m.substr(0, m.find(",\"payload\"")));
  // The trail for one send: the ready answer fails and logs a line, that line's copy fails and
  // logs another, and there it ends. The queued awake message goes the same way.
  EXPECT_EQ(actions, (std::vector<std::string>{R"({"action":"flutter-bridge-ready")", R"({"action":"log")",
                                               R"({"action":"flutter-bridge-awake")", R"({"action":"log")"}));
  // Two sends with two lines each.
  EXPECT_EQ(log.Count(LogType::Log, "host went away"), 4);
  EXPECT_EQ(host->Messages()[1],
            R"({"action":"log","payload":{"message":"host went away","stackTrace":"","logType":"Log","lumo_timestamp_ms":"16"}})");
}

TEST_F(FlutterBridgeTest, AHostThatCannotBeResolvedIsLoggedWithTheJsonText) {
  int resolves = 0;
  // Takes the place of the recording host and always fails, so no message can even be handed over.
  // It is installed before the bridge is made.
  platform::HostPlugin::InstallResolver([&resolves](std::string& error) -> std::shared_ptr<platform::HostPlugin> {
    ++resolves;
    error = "no player-utilities class";
    return nullptr;
  });
  MakeBridge();
  LogCapture log;
  SendAndStep(R"({"action":"flutter-ready"})");
  // The line holds the outer failure with the JSON that could not be sent, then the arrow and the
  // cause reported by the resolver.
  const std::string expected = "platform::InvalidOperation: Could not send data to Flutter:\n"
                               R"({"action":"flutter-bridge-ready","payload":{"lumo_timestamp_ms":"16"}} ---> )"
                               "platform::Failure: no player-utilities class";
  int found = 0;
  for (const auto& line : log.lines)
    if (line.type == LogType::Exception && line.text.rfind(expected, 0) == 0) ++found;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(log.Count(LogType::Exception, "Could not send data to Flutter:\n{\"action\":\"flutter-bridge-awake\""), 1);
  // The forwarded copy of each of those lines cannot be sent either; that failure is not
  // forwarded again.
  EXPECT_EQ(log.Count(LogType::Exception, "Could not send data to Flutter:\n{\"action\":\"log\""), 2);
  // One line for each of the two typed messages and one for the failed copy of each, with nothing
  // beyond that.
  EXPECT_EQ(log.lines.size(), 4u);
  // Four sends were tried but the resolver ran once: its failure is remembered, not asked for
  // again.
  EXPECT_EQ(resolves, 1);
}

TEST_F(FlutterBridgeTest, CatalogDownloadIsAnsweredWithSuccessOrFailure) {
  MakeBridge();
  Ready();
  LogCapture log;
  // The N stands where WithoutStamps removes the real stamp, which depends on how many steps the
  // load takes.
  const std::string success = R"({"action":"flutter-catalog-download-success","payload":{"addressablesBasePath":")" +
                              base + R"(","lumo_timestamp_ms":"N","error":""}})";
  SendAndStep(CatalogMessage(base));
  // TypedMessages leaves out forwarded log lines, such as the one announcing the load, which would
  // otherwise end the wait too early.
  ASSERT_TRUE(StepUntil([&] { return !TypedMessages().empty(); }));
  ASSERT_EQ(TypedMessages().size(), 1u);
  EXPECT_EQ(WithoutStamps(TypedMessages()[0]), success);

  // Already loaded: answered again, without a second load.
  host->Clear();
  SendAndStep(CatalogMessage(base));
  ASSERT_TRUE(StepUntil([&] { return !TypedMessages().empty(); }));
  EXPECT_EQ(WithoutStamps(TypedMessages()[0]), success);
  // The capture has been running since before the first request, so 1 covers both of them.
  EXPECT_EQ(log.CountContaining("Loading Addressables catalog from: "), 1u);

  // A missing address text is written back as null.
  host->Clear();
  SendAndStep(R"({"action":"flutter-catalog-download","payload":{"addressablesBasePath":null}})");
  ASSERT_TRUE(StepUntil([&] { return !TypedMessages().empty(); }));
  EXPECT_EQ(WithoutStamps(TypedMessages()[0]),
            R"({"action":"flutter-catalog-download-success","payload":{"addressablesBasePath":null,"lumo_timestamp_ms":"N","error":""}})");

  // A failed load: the failure's full text, nothing logged by the bridge.
  host->Clear();
  // Forgets the lines of the successful loads, so the last check looks at the failed one only.
  log.Clear();
  const std::string missing = base + "/nowhere";
  SendAndStep(CatalogMessage(missing));
  ASSERT_TRUE(StepUntil([&] { return !TypedMessages().empty(); }));
  const std::string reply = TypedMessages()[0];
  // Compared up to the stamp, whose value is not fixed; the error text behind it is looked up
  // separately.
  const std::string head = R"({"action":"flutter-catalog-download-failure","payload":{"addressablesBasePath":")" + missing +
                           R"(","lumo_timestamp_ms":")";
  EXPECT_EQ(reply.rfind(head, 0), 0u) << reply;
  EXPECT_NE(reply.find(R"(","error":"platform::InvalidOperation: )"), std::string::npos) << reply;
  EXPECT_EQ(log.CountContaining("Could not parse Flutter message"), 0u);
}

TEST_F(FlutterBridgeTest, CleanupIsAnsweredEvenWithoutAnActivity) {
  MakeBridge();
  Ready();
  LogCapture log;
  SendAndStep(R"({"action":"flutter-activity-cleanup"})");
  // Ready() leaves the clock at 0 and the one step taken by SendAndStep adds the 16.
  EXPECT_EQ(TypedMessages(), (std::vector<std::string>{
                                 R"({"action":"flutter-bridge-activity-cleaned-up","payload":{"lumo_timestamp_ms":"16"}})"}));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FlutterBridgeTest, WithoutALauncherStartsAreDroppedAndCleanupsFail) {
  MakeBridge(/*withLauncher=*/false);
  Ready();
  LogCapture log;
  SendAndStep(StartMessage("lumo_quorvel", "{}", ""));
  // The start disappears without a log line or an answer, unlike the cleanup below, which fails
  // and is logged.
  EXPECT_TRUE(log.lines.empty());
  SendAndStep(R"({"action":"flutter-activity-cleanup"})");
  EXPECT_EQ(log.Count(LogType::Error, "Could not parse Flutter message: platform::InvalidOperation: FlutterBridge: the "
                                      "bridge object has no ActivityLauncher"),
            1);
  // A failed cleanup must not be reported to the host as done.
  EXPECT_TRUE(TypedMessages().empty());
}

}  // namespace
