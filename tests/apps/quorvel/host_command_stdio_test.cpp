// `quorvel host` as a process, at the edges of its pipes: hostile lines, very long lines, a
// closed output and termination signals.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/quorvel/HostLineReader.h"
#include "host/bridge/MarshalledMessage.h"
#include "platform/content/ContentPacker.h"
#include "tests/apps/quorvel/HostProcess.h"
#include "host/autoplay/HostSession.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Mirelo::FlutterUtilities::MarshalledMessage;
using testsupport::HostProcess;

constexpr const char* kReady = R"({"action":"flutter-ready"})";
constexpr const char* kCleanup = R"({"action":"flutter-activity-cleanup"})";
// Ends where the quoted original would follow. The long-line test compares with equality, so the
// answer to a dropped line must quote nothing after it.
constexpr const char* kUnreadable = "Could not parse message as a Flutter command. Original message: ";

std::string Catalog(const std::string& base) {
  return MarshalledMessage("flutter-catalog-download", {{"addressablesBasePath", base}}).ToJson();
}

// The host message of an onLumoMessage line, or an empty object.
json MessageOf(const std::string& line) {
  // Parsed with exceptions off: a line that is not JSON gives a discarded value, which is not an
  // object, and so ends as the empty object.
  json call = json::parse(line, nullptr, false);
  // The type check comes first because `value` throws on anything but an object. A missing
  // `message` becomes null through `operator[]` and fails `is_string`. The message is JSON text
  // inside a JSON string, hence the second parse.
  if (!call.is_object() || call.value("call", "") != "onLumoMessage" || !call["message"].is_string()) return json::object();
  json message = json::parse(call["message"].get<std::string>(), nullptr, false);
  return message.is_object() ? message : json::object();
}
bool IsAction(const std::string& line, const std::string& action) { return MessageOf(line).value("action", "") == action; }
// A forwarded log line's text, or "".
std::string LogTextOf(const std::string& line) {
  const json m = MessageOf(line);
  // `m` is const, where `operator[]` must not be given an absent key, so `contains` has to come
  // before the lookup.
  if (m.value("action", "") != "log" || !m.contains("payload") || !m["payload"].is_object()) return {};
  return m["payload"].value("message", "");
}
// Scene loads are calls of their own with `name` at the top level, so `MessageOf` would return an
// empty object for them.
bool IsMainSceneLoaded(const std::string& line) {
  json j = json::parse(line, nullptr, false);
  return j.is_object() && j.value("call", "") == "onLumoSceneLoaded" && j.value("name", "") == "Main";
}

// Gives "" for a file that cannot be opened, so a missing stderr file reads as no text.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LevelStart() {
  const std::string level = ReadText(fs::path(QUORVEL_SOURCE_DIR) / "examples/counting_tt_tubes.json");
  return Quorvel::Autoplay::HostSession::StartMessage("lumo_quorvel", level, "");
}

class HostCommandStdioTest : public ::testing::Test {
 protected:
  std::vector<std::string> Command(std::vector<std::string> extra = {}) const {
    // The first entry is both the path `execv` runs and the child's `argv[0]`; `execv` does no
    // PATH search.
    std::vector<std::string> args = {QUORVEL_APP_BINARY, "host", "--fast"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Every process of a test shares this path. `HostProcess` truncates the file at each start, so
  // `ErrorText` holds only the latest child's output.
  std::string ErrorFile() const { return (temp.Path() / "stderr.txt").string(); }
  std::string ErrorText() const { return ReadText(temp.Path() / "stderr.txt"); }

  // Sends a catalog request with an empty base and reads until its answer.
  static void ExpectEmptyBaseCompletesAtOnce(HostProcess& host) {
    // Lines already received are skipped, so the answer to an earlier catalog request cannot pass
    // for this one.
    const std::size_t from = host.lines.size();
    host.Send(Catalog(""));
    // The search below has no bound of its own; it may run only because this assertion has shown
    // that a matching line exists at or after `from`.
    ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return IsAction(l, "flutter-catalog-download-success"); }, from));
    std::size_t at = from;
    while (!IsAction(host.lines[at], "flutter-catalog-download-success")) ++at;
    const json reply = MessageOf(host.lines[at]);
    // The "?" default tells a reply without the key from one that carries an empty base.
    EXPECT_EQ(reply["payload"].value("addressablesBasePath", "?"), "") << "echoed as the host sent it";
    for (std::size_t i = from; i < at; ++i)
      EXPECT_EQ(LogTextOf(host.lines[i]).find("Loading Addressables catalog from: "), std::string::npos)
          << "an empty base loads nothing: " << host.lines[i];
  }

  testsupport::TempFolder temp;
};

TEST_F(HostCommandStdioTest, MessagesPassAsSentEvenDeeplyNestedOnesAndAnEmptyBaseLoadsNothing) {
  HostProcess host(Command(), ErrorFile());
  ASSERT_TRUE(host.Started());
  host.Send(kReady);
  ExpectEmptyBaseCompletesAtOnce(host);

  // 400,000 nested brackets beside the base key: the bridge refuses it, the process lives on.
  const std::string deep = R"({"action":"flutter-catalog-download","payload":{"addressablesBasePath":"","deep":)" +
                           std::string(400000, '[') + std::string(400000, ']') + "}}";
  host.Send(deep);
  // This prefix differs from `kUnreadable`: the nested message is refused with another log text
  // than an over-long line.
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) {
    return LogTextOf(l).rfind("Could not parse Flutter message: ", 0) == 0;
  }));
  ExpectEmptyBaseCompletesAtOnce(host);

  host.Send(kCleanup);
  host.CloseInput();
  // `Wait` reads stdout to its end before it collects the child, so a child with much left to
  // print does not block on a full pipe.
  EXPECT_EQ(host.Wait(), 0) << ErrorText();
}

TEST_F(HostCommandStdioTest, AStartWithAnEmptyBasePlaysTheContentFolder) {
  const fs::path src = temp.Path() / "src";
  testsupport::WriteText(src / "Config/Probe.json", R"({"probe": 1})");
  testsupport::WriteText(src / "manifest.json", R"({"assets": [
    {"key": "Config/Probe", "type": "data", "file": "Config/Probe.json", "labels": ["config"], "bundle": "config"}]})");
  const fs::path content = temp.Path() / "content";
  ASSERT_TRUE(platform::PackContent(src, content).ok);

  HostProcess host(Command({"--content", content.string()}), ErrorFile());
  ASSERT_TRUE(host.Started());
  host.Send(kReady);
  host.Send(LevelStart());
  // The start message holds no path from the temporary folder, so a log line naming this catalog
  // can only stem from `--content`.
  const std::string expected = "Loading Addressables catalog from: " + (content / "catalog.json").string();
  EXPECT_TRUE(host.ReadUntil([&](const std::string& l) { return LogTextOf(l) == expected; }));
  host.Send(kCleanup);
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0) << ErrorText();
}

TEST_F(HostCommandStdioTest, LongLinesUpToTheLimitAreReadAndLongerOnesAnsweredAsUnreadable) {
  HostProcess host(Command(), ErrorFile());
  ASSERT_TRUE(host.Started());
  host.Send(kReady);

  // A 2 MiB message (a large start document travels like this) is read whole.
  host.Send(MarshalledMessage("flutter-catalog-download",
                              {{"addressablesBasePath", ""}, {"padding", std::string(2 << 20, 'p')}})
                .ToJson());
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return IsAction(l, "flutter-catalog-download-success"); }));

  // One byte over the limit, written in pieces while the output is read.
  const std::size_t limit = quorvel_app::HostLineReader::kMaxLineBytes;
  // A plain bool is enough: the writer sets it and this thread reads it only after `join`.
  bool written = false;
  // A pipe holds little, so `Write` blocks until the child reads. Writing from a second thread
  // keeps stdout drained meanwhile; otherwise both sides could wait on each other.
  std::thread writer([&] {
    const std::string piece(1 << 20, 'x');
    bool ok = true;
    // The pieces are 1 MiB, so the total reaches `limit` exactly when that is a whole number of
    // MiB. With a limit of 4 MiB, say, four pieces go out and the last "x" makes 4,194,305 bytes,
    // the `limit + 1` that stderr must report.
    for (std::size_t sent = 0; ok && sent < limit; sent += piece.size()) ok = host.Write(piece);
    written = ok && host.Write("x\n");
  });
  const bool answered = host.ReadUntil([](const std::string& l) { return LogTextOf(l) == kUnreadable; });
  // Joined before any assertion can return from the test, since destroying a joinable
  // `std::thread` terminates the process.
  writer.join();
  ASSERT_TRUE(written);
  EXPECT_TRUE(answered) << "the over-long line is answered as an unreadable message";

  // The process keeps serving.
  ExpectEmptyBaseCompletesAtOnce(host);
  host.Send(kCleanup);
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0) << ErrorText();
  // Read after `Wait`, when the child has ended and its stderr is complete.
  EXPECT_NE(ErrorText().find("dropped an input line of " + std::to_string(limit + 1) + " bytes"), std::string::npos)
      << ErrorText();
}

TEST_F(HostCommandStdioTest, AClosedOutputIsTheHostGoneTheActivityIsCleanedUp) {
  HostProcess host(Command(), ErrorFile());
  ASSERT_TRUE(host.Started());
  host.Send(kReady);
  host.Send(LevelStart());
  // Waits for the scene so that a running activity exists to be cleaned up when the output closes.
  ASSERT_TRUE(host.ReadUntil(IsMainSceneLoaded));

  // The child's stdin stays open and no cleanup is sent, so the closed output is the only reason
  // to end. `CloseOutput` also marks the output as ended, which lets `Wait` go straight to the
  // exit status.
  host.CloseOutput();
  host.Send(kReady);  // its answer finds nobody reading
  // `Wait` returns -1 for a child killed by a signal, so 1 shows that it outlived the failed write
  // and chose its own exit code.
  EXPECT_EQ(host.Wait(), 1);
  // The game's own log lines go to stderr as well; the process's last word says why it ended.
  const std::string said = "quorvel host: standard output closed; the activity was cleaned up\n";
  const std::string text = ErrorText();
  // The size is compared first because the unsigned subtraction would wrap for a text shorter than
  // `said`.
  EXPECT_TRUE(text.size() >= said.size() && text.compare(text.size() - said.size(), said.size(), said) == 0) << text;
}

TEST_F(HostCommandStdioTest, ATerminationSignalMidLevelCleansUpAndExits) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    HostProcess host(Command(), ErrorFile());
    ASSERT_TRUE(host.Started());
    host.Send(kReady);
    host.Send(LevelStart());
    ASSERT_TRUE(host.ReadUntil(IsMainSceneLoaded));

    // Neither a cleanup message nor a closed stdin accompanies the signal, so the cleanup that
    // follows is its doing.
    host.Signal(signal);
    EXPECT_TRUE(host.ReadUntil([](const std::string& l) { return IsAction(l, "flutter-bridge-activity-cleaned-up"); }));
    // The default action of these signals would kill the child and give -1; 0 means it handled the
    // signal and exited by itself.
    EXPECT_EQ(host.Wait(), 0);
    // Searched after `Wait`, whose draining has also collected lines printed after the cleaned-up
    // message. The text must begin with the launcher's tag, as `find` has to return 0.
    bool exited = false;
    for (const auto& l : host.lines)
      exited |= LogTextOf(l).find("[ActivityLauncher] ExitActivity done activity=QuorvelEntrypoint") == 0;
    EXPECT_TRUE(exited) << "the activity was exited before the process ended";
    EXPECT_NE(ErrorText().find("the activity was cleaned up"), std::string::npos) << ErrorText();
  }
}

}  // namespace
