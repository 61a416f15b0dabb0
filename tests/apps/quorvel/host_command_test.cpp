/*
 * Runs the built app binary as a child process and checks it from the host's side, through the
 * lines it writes and its exit code. The `host` tests send JSON messages to standard input, wait
 * with ReadUntil for the answer that shows a step is done, and only then send the next; the
 * collected lines are examined after Wait returns. There each stdout line wraps a call, so
 * MessagesOf unwraps it before ActionOf or LogLinesOf looks inside. The `playthrough` test sends
 * nothing and reads bare messages from stdout and progress text from a stderr file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/autoplay/HostSession.h"
#include "host/bridge/MarshalledMessage.h"
#include "platform/content/ContentPacker.h"
#include "tests/apps/quorvel/HostProcess.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Examples.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Mirelo::FlutterUtilities::MarshalledMessage;
using testsupport::HostProcess;

std::string ActionOf(const std::string& message) { return Quorvel::Autoplay::HostSession::ActionOf(message); }

// --- `quorvel host` as a process

// The message texts of the onLumoMessage lines; every stdout line must be one of the two calls.
std::vector<std::string> MessagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    // With exceptions turned off, a line that is not JSON parses to a discarded value, for which
    // is_object() is false. The bad line then shows up as a failed expectation with its text
    // instead of an exception that ends the test.
    json j = json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object()) << line;
    // The expectation above does not stop the function, so the line has to be skipped by hand:
    // value() throws on anything but an object.
    if (!j.is_object()) continue;
    const std::string call = j.value("call", "");
    EXPECT_TRUE(call == "onLumoMessage" || call == "onLumoSceneLoaded") << line;
    if (call == "onLumoMessage") out.push_back(j["message"].get<std::string>());
  }
  return out;
}

// Used as the stop condition for ReadUntil, so it must answer false, not throw, for whatever line
// comes by. The order of the && terms ensures that for other calls: value() runs only on an
// object, and "message" is touched only once the call is known to be onLumoMessage, since a scene
// line need not carry one.
bool LineHasAction(const std::string& line, const std::string& action) {
  json j = json::parse(line, nullptr, false);
  return j.is_object() && j.value("call", "") == "onLumoMessage" && ActionOf(j["message"].get<std::string>()) == action;
}

// Gives each test its own temporary folder with one tiny packed asset, so the catalog tests depend
// on no real content. The sources lie in "src" and the packed result in "content/sub".
class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path src = temp.Path() / "src";
    testsupport::WriteText(src / "Config/Probe.json", R"({"probe": 1})");
    testsupport::WriteText(src / "manifest.json", R"({"assets": [
      {"key": "Config/Probe", "type": "data", "file": "Config/Probe.json", "labels": ["config"], "bundle": "config"}]})");
    // Packed one level below the folder that Command() passes to --content. That leaves "sub" as a
    // relative base which can be resolved only from the right folder.
    auto report = platform::PackContent(src, temp.Path() / "content/sub");
    ASSERT_TRUE(report.ok) << report.error;
  }
  std::vector<std::string> Command() const {
    return {QUORVEL_APP_BINARY, "host", "--fast", "--content", (temp.Path() / "content").string()};
  }
  // The base path is the only payload field. Tests pass either a relative folder such as "sub" or
  // a full URL of the test server.
  static std::string Catalog(const std::string& base) {
    return MarshalledMessage("flutter-catalog-download", {{"addressablesBasePath", base}}).ToJson();
  }
  testsupport::TempFolder temp;
};

TEST_F(HostCommandTest, HeldMessagesLogLinesCatalogsAndCleanupOverStdio) {
  // Nothing is written to the server's folder, so a catalog request to it has an address that
  // answers but no file to give.
  testsupport::HttpTestServer server(temp.Path() / "empty");
  // The second option is the content folder, the working directory against which the relative base
  // "sub" is resolved later on.
  HostProcess host(Command(), HostProcess::Options{{}, (temp.Path() / "content").string()});
  ASSERT_TRUE(host.Started());

  // Before ready: an unreadable line (logged) and a cleanup with no activity (answered); both held.
  host.Send("not a message");
  // Sent ahead of the ready message on purpose: the answer must still come after ready and awake,
  // which the checks on typed[0] to typed[2] confirm.
  host.Send(R"({"action":"flutter-activity-cleanup"})");
  host.Send(R"({"action":"flutter-ready"})");
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-cleaned-up"); }));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) {
    return l.find("Could not parse Flutter message") != std::string::npos;
  }));

  // The process keeps serving: a relative base is a folder of the working directory, a server
  // without the catalog fails with the reason.
  host.Send(Catalog("sub"));
  // Waiting here finishes the first download before the second is requested, so the two results
  // cannot overlap or swap.
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-catalog-download-success"); }));
  host.Send(Catalog(server.Url("/missing")));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-catalog-download-failure"); }));

  // The cleanup goes in before the input closes. The same close without it ends with exit code 1,
  // as InputClosedWithoutACleanupIsAFailure shows.
  host.Send(R"({"action":"flutter-activity-cleanup"})");
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);

  const auto messages = MessagesOf(host.lines);
  std::vector<std::string> typed;
  // Log messages may fall between any two answers, so they are taken out before positions are
  // compared.
  for (const auto& m : messages)
    if (ActionOf(m) != "log") typed.push_back(m);
  // Six is the sum of what was asked for: ready, awake, the held cleanup's answer, one download
  // success, one failure and the last cleanup's answer. It is an ASSERT because the indexing below
  // needs the elements to exist.
  ASSERT_GE(typed.size(), 6u);
  EXPECT_EQ(ActionOf(typed[0]), "flutter-bridge-ready");
  EXPECT_EQ(ActionOf(typed[1]), "flutter-bridge-awake");
  EXPECT_EQ(ActionOf(typed[2]), "flutter-bridge-activity-cleaned-up");
  EXPECT_EQ(ActionOf(typed.back()), "flutter-bridge-activity-cleaned-up");
  // The quote after the colon is part of the search, so the timestamp must be a JSON string and
  // not a number. Log messages are held to this as well.
  for (const auto& m : messages) EXPECT_NE(m.find("\"lumo_timestamp_ms\":\""), std::string::npos) << m;

  // The loop passes quietly if neither result is present, but the two ReadUntil waits above have
  // already established that both arrived.
  for (const auto& m : typed) {
    json j = json::parse(m);
    if (j["action"] == "flutter-catalog-download-success") {
      EXPECT_EQ(j["payload"]["addressablesBasePath"], "sub") << "echoed as the host sent it";
      EXPECT_EQ(j["payload"]["error"], "");
    } else if (j["action"] == "flutter-catalog-download-failure") {
      EXPECT_EQ(j["payload"]["addressablesBasePath"], server.Url("/missing"));
      EXPECT_NE(j["payload"]["error"], "");
    }
  }
}

using testsupport::ReadExample;

// Wraps a whole level document, given as text, into a start message for the named engine. The
// engine name is free, so a test can also build a start that must be refused.
std::string Start(const std::string& engineType, const std::string& document) {
  return Quorvel::Autoplay::HostSession::StartMessage(engineType, document, "");
}

// The log lines forwarded to the host, as "<type>: <text>".
std::vector<std::string> LogLinesOf(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    json j = json::parse(m, nullptr, false);
    // A payload with logType "Error" and message "no level" becomes "Error: no level". The prefix
    // lets callers search for severity and text in one go; an absent field counts as empty text.
    if (j.is_object() && j.value("action", "") == "log")
      out.push_back(j["payload"].value("logType", "") + ": " + j["payload"].value("message", ""));
  }
  return out;
}

// A part is enough to match, so callers need not know the rest of a log line, such as a number at
// its end.
bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A whole activity over stdio against the default content, the level played by --autoplay, with
// the bad starts a host may send along the way.
TEST(HostCommandLevel, AutoplayedLevelCompletesOnceAndBadStartsKeepTheProcessServing) {
  HostProcess host({QUORVEL_APP_BINARY, "host", "--fast", "--autoplay"});
  ASSERT_TRUE(host.Started());
  const std::string level = ReadExample("counting_tt_tubes.json");
  host.Send(R"({"action":"flutter-ready"})");

  // A start without its document key, and one for an engine this build does not have.
  host.Send(MarshalledMessage("flutter-activity-start", {{"engineType", "lumo_quorvel"}, {"addressablesBasePath", ""}})
                .ToJson());
  // Each bad start is answered by its log line before the next start goes out. This also keeps
  // both errors ahead of the beforeSecond mark set further down.
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return l.find("activityStartResponse") != std::string::npos; }))
      << "the missing key is named in the forwarded log line";
  host.Send(Start("other_engine", level));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return l.find("Unknown engine type") != std::string::npos; }));

  host.Send(Start("lumo_quorvel", level));
  // The "Main" scene marks the point where the first activity is present. A second start sent
  // earlier would not clearly test the case of one arriving during an activity.
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) {
    json j = json::parse(l, nullptr, false);
    return j.is_object() && j.value("call", "") == "onLumoSceneLoaded" && j.value("name", "") == "Main";
  }));
  // Remembers how many lines were collected before the second start, so that later checks can look
  // at just the lines that follow it.
  const std::size_t beforeSecond = host.lines.size();
  host.Send(Start("lumo_quorvel", level));  // while one is present: ignored, without a word
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-completed"); }));

  host.Send(R"({"action":"flutter-activity-cleanup"})");
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-cleaned-up"); }));
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);

  const auto messages = MessagesOf(host.lines);
  std::vector<std::string> typed;
  for (const auto& m : messages)
    if (ActionOf(m) != "log") typed.push_back(ActionOf(m));
  // Compared as a whole, not by position: an extra completion from the second start, or a typed
  // answer to one of the bad starts, would make the list longer and fail.
  const std::vector<std::string> expected = {"flutter-bridge-ready", "flutter-bridge-awake",
                                             "flutter-bridge-activity-completed", "flutter-bridge-activity-cleaned-up"};
  EXPECT_EQ(typed, expected);
  for (const auto& m : messages) EXPECT_NE(m.find("\"lumo_timestamp_ms\":\""), std::string::npos) << m;

  const auto logs = LogLinesOf(messages);
  EXPECT_TRUE(HasLine(logs, "Error: Could not parse Flutter message"));
  EXPECT_TRUE(HasLine(logs, "Error: ActivityLauncher: Unknown engine type 'other_engine'"));
  EXPECT_TRUE(HasLine(logs, "RoundEvents: All 3 rounds completed"));
  // The second start added no error and no second "Loading".
  std::vector<std::string> after(host.lines.begin() + static_cast<std::ptrdiff_t>(beforeSecond), host.lines.end());
  // rfind with position 0 can match only at the beginning, so 0 means the line starts with "Error:
  // ". The errors expected from the bad starts lie before the mark and are not counted here.
  for (const auto& l : LogLinesOf(MessagesOf(after)))
    EXPECT_NE(l.rfind("Error: ", 0), 0u) << l;
  // Counted over the entire run, so one "Loading" also means that the two refused starts never got
  // as far as loading a scene.
  int loadingScenes = 0;
  for (const auto& l : host.lines) {
    json j = json::parse(l, nullptr, false);
    if (j.is_object() && j.value("call", "") == "onLumoSceneLoaded" && j.value("name", "") == "Loading") ++loadingScenes;
  }
  EXPECT_EQ(loadingScenes, 1);
}

// `quorvel playthrough` starts the level through the bridge: its stdout is the host's view.
TEST(PlaythroughCommand, PrintsEveryHostMessageAndFailsClearlyWhenTheLevelDoesNotEnd) {
  testsupport::TempFolder temp;
  {
    // The second argument sends stderr to a file. This keeps the progress text apart from stdout,
    // where each line has to be a host message.
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", std::string(QUORVEL_SOURCE_DIR) + "/examples/counting_tt_tubes.json"},
                    (temp.Path() / "err.txt").string());
    ASSERT_TRUE(run.Started());
    // Waiting first means the process has ended, so the stderr file read below is complete.
    EXPECT_EQ(run.Wait(), 0);
    std::vector<std::string> typed;
    for (const auto& line : run.lines) {
      // These lines are the messages themselves, without the "call" wrapper of `quorvel host`, so
      // ActionOf is applied directly.
      const std::string action = ActionOf(line);
      EXPECT_NE(action, "") << "not a host message: " << line;
      if (action != "log") typed.push_back(action);
    }
    const std::vector<std::string> expected = {"flutter-bridge-ready", "flutter-bridge-awake",
                                               "flutter-bridge-activity-completed", "flutter-bridge-activity-cleaned-up"};
    EXPECT_EQ(typed, expected);
    std::ifstream err(temp.Path() / "err.txt");
    std::stringstream progress;
    progress << err.rdbuf();
    EXPECT_NE(progress.str().find("Round 3 of 3: Correct"), std::string::npos) << progress.str();
    // The level's own counting voice plays for every tap.
    const auto logs = LogLinesOf(run.lines);
    // The absence of the complaint would also hold if nothing were ever counted; the next check
    // rules that out by asking for a voice that did play.
    EXPECT_FALSE(HasLine(logs, "No audio clip available for count"));
    EXPECT_TRUE(HasLine(logs, "Type2Counting: Played audio for number"));
  }
  {
    // A level with no rounds never ends; the bound turns that into a failure with the reason. The
    // bound leaves the loads on worker threads ample frames even on a busy machine.
    testsupport::WriteText(temp.Path() / "norounds.json", R"({"activity_info": {"rounds": []}})");
    // The 60 seconds are game time, as the expected error says, so they set how many frames are
    // run and not how long the test takes on the clock.
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", (temp.Path() / "norounds.json").string(), "--max-seconds", "60"},
                    (temp.Path() / "err.txt").string());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 1);
    std::ifstream err(temp.Path() / "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("the level did not finish within 60 s of game time"), std::string::npos) << text.str();
    bool toldWhy = false;
    // Searches the raw stdout lines, since the text may sit anywhere inside a message's JSON.
    for (const auto& line : run.lines) toldWhy |= line.find("missing rounds") != std::string::npos;
    EXPECT_TRUE(toldWhy) << "the game's own error reaches the host";
  }
}

// A level played over stdio hears every voice line its document names: the answer's and each
// count's.
TEST(HostCommandLevel, AutoplayedLevelPlaysTheVoiceLinesItsDocumentNames) {
  HostProcess host({QUORVEL_APP_BINARY, "host", "--fast", "--autoplay"});
  ASSERT_TRUE(host.Started());
  host.Send(R"({"action":"flutter-ready"})");
  // This level asks in some rounds and counts in them too, so a single run reaches both the
  // correct-answer voice and the counting voice.
  host.Send(Start("lumo_quorvel", ReadExample("counting_k_tubes.json")));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-completed"); }));
  host.Send(R"({"action":"flutter-activity-cleanup"})");
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-cleaned-up"); }));
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);

  const auto logs = LogLinesOf(MessagesOf(host.lines));
  // The two complaints must be absent and the two playback lines present. Either pair alone would
  // miss a case: silence without a complaint, or one line played and another missing.
  EXPECT_FALSE(HasLine(logs, "No correct voice audio assigned"));
  EXPECT_FALSE(HasLine(logs, "No audio clip available for count"));
  EXPECT_TRUE(HasLine(logs, "PlayerInputController: Playing correct voice audio"));
  EXPECT_TRUE(HasLine(logs, "Type2Counting: Played audio for number"));
}

// Ready is the only message sent, so no cleanup was ever requested when the input ends. The exit
// code is how the process reports that.
TEST_F(HostCommandTest, InputClosedWithoutACleanupIsAFailure) {
  HostProcess host(Command());
  ASSERT_TRUE(host.Started());
  host.Send(R"({"action":"flutter-ready"})");
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 1);
}

}  // namespace
