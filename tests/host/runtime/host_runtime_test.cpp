/*
 * Runs the built application as a child process and talks to it as a host would, with one JSON
 * message per line on stdin and JSON lines on stdout. HostProcess owns the pipes and the child and
 * collects the output, from which the helpers pick messages, actions and forwarded log lines. A
 * test sends a message, waits with ReadUntil for its effect, then closes the input and takes the
 * exit code from Wait. The playthrough command is tested the same way, but it takes its level from
 * a file and prints bare messages without the call wrapper.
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

#include "host/bridge/MarshalledMessage.h"
#include "platform/content/ContentPacker.h"
#include "tests/support/HostSession.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Mirelo::FlutterUtilities::MarshalledMessage;

std::string ActionOf(const std::string& message) { return testsupport::HostSession::ActionOf(message); }

// --- `quorvel host` as a process

// The host command as a child process with piped stdin and stdout.
class HostProcess {
 public:
  // `errorFile`, when given, takes the child's stderr.
  explicit HostProcess(const std::vector<std::string>& args, const std::string& errorFile = {}) {
    int in[2], out[2];
    // After a failure here pid_ and in_ keep their -1, which Started() reports; a failed fork
    // leaves pid_ at -1 too.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (!errorFile.empty()) {
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2), close(err);
      }
      // The pipes live on as descriptors 0 and 1. The child must not keep the write end of its own
      // stdin, or it would never see the input end when the parent closes its side.
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      std::vector<char*> argv;
      // execv takes pointers to non-const characters but does not change them. They point into
      // args, which outlives the call.
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers copied from
      // the test process, and Wait then returns 127.
      _exit(127);
    }
    // The parent gives up the child's ends. With its own copy of out[1] open, reading would never
    // report the end of the output after the child has exited.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // A test that stops early at a failed assertion still leaves nothing behind: a child not yet
  // waited for is killed and then reaped.
  ~HostProcess() {
    CloseInput();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0 && in_ >= 0; }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    // The line has to go out in one write. A failed assertion leaves only this method, so the
    // calling test goes on.
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    // The reset makes a second call harmless, and the destructor makes one after a test has closed
    // the input itself.
    in_ = -1;
  }

  // Reads output lines until one satisfies `done` or the output ends; a guard stops a hung child.
  template <class F>
  bool ReadUntil(F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The scan starts at the first line on every call, so output read by an earlier wait is still
    // found, whatever order the answers came in. The other side of this is that waiting for an
    // action that was already seen returns at once.
    for (std::size_t seen = 0;;) {
      for (; seen < lines.size(); ++seen)
        if (done(lines[seen])) return true;
      if (ended_ || std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{out_, POLLIN, 0};
      // Waits at most 100 ms at a time, so the deadline is tested even while the child is silent.
      // A timeout and an interrupted poll both just go round again.
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      // Zero is the end of the output and a negative value an error; both end the reading for
      // good.
      if (n <= 0) {
        ended_ = true;
        continue;
      }
      // A read can stop in the middle of a line, so the tail waits here for the next one: "ab\ncd"
      // gives the line "ab" and keeps "cd". Text without a final newline never becomes a line.
      pending_.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
        lines.push_back(pending_.substr(0, nl));
    }
  }
  int Wait() {
    // The output is drained first, because a child blocked on a full pipe could not exit. The
    // condition is never true, so this reads to the end or to the deadline, and afterwards lines
    // is complete.
    ReadUntil([](const std::string&) { return false; });
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the process id may be given to another process, so the destructor must not send
    // a signal to it.
    waited_ = true;
    // A child ended by a signal has no exit code and gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> lines;  // stdout, one entry per line

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
  bool waited_ = false;
  std::string pending_;
};

// The message texts of the onLumoMessage lines; every stdout line must be one of the two calls.
std::vector<std::string> MessagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    // With false as its last argument the parser does not throw but returns a discarded value,
    // which is not an object. The line is then reported and skipped, and the others are still
    // checked.
    json j = json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object()) << line;
    if (!j.is_object()) continue;
    const std::string call = j.value("call", "");
    EXPECT_TRUE(call == "onLumoMessage" || call == "onLumoSceneLoaded") << line;
    if (call == "onLumoMessage") out.push_back(j["message"].get<std::string>());
  }
  return out;
}

// Works on raw output lines: one that is not JSON, or another call, is simply no match. The
// message is itself JSON text inside a string, hence the second parse in ActionOf.
bool LineHasAction(const std::string& line, const std::string& action) {
  json j = json::parse(line, nullptr, false);
  return j.is_object() && j.value("call", "") == "onLumoMessage" && ActionOf(j["message"].get<std::string>()) == action;
}

class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path src = temp.Path() / "src";
    testsupport::WriteText(src / "Config/Probe.json", R"({"probe": 1})");
    testsupport::WriteText(src / "manifest.json", R"({"assets": [
      {"key": "Config/Probe", "type": "data", "file": "Config/Probe.json", "labels": ["config"], "bundle": "config"}]})");
    // The catalog goes into a folder below the one passed as --content, so a message with the
    // relative base "sub" has to be resolved against that folder to find it.
    auto report = platform::PackContent(src, temp.Path() / "content/sub");
    ASSERT_TRUE(report.ok) << report.error;
  }
  std::vector<std::string> Command() const {
    return {QUORVEL_APP_BINARY, "host", "--fast", "--content", (temp.Path() / "content").string()};
  }
  static std::string Catalog(const std::string& base) {
    return MarshalledMessage("flutter-catalog-download", {{"addressablesBasePath", base}}).ToJson();
  }
  testsupport::TempFolder temp;
};

TEST_F(HostCommandTest, HeldMessagesLogLinesCatalogsAndCleanupOverStdio) {
  // Nothing is ever written to the served folder, so a catalog asked for under this address cannot
  // be found.
  testsupport::HttpTestServer server(temp.Path() / "empty");
  HostProcess host(Command());
  ASSERT_TRUE(host.Started());

  // Before ready: an unreadable line (logged) and a cleanup with no activity (answered); both held.
  host.Send("not a message");
  host.Send(R"({"action":"flutter-activity-cleanup"})");
  host.Send(R"({"action":"flutter-ready"})");
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-bridge-activity-cleaned-up"); }));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) {
    return l.find("Could not parse Flutter message") != std::string::npos;
  }));

  // The process keeps serving: a relative base is found under the content folder, a server
  // without the catalog fails with the reason.
  host.Send(Catalog("sub"));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-catalog-download-success"); }));
  host.Send(Catalog(server.Url("/missing")));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return LineHasAction(l, "flutter-catalog-download-failure"); }));

  host.Send(R"({"action":"flutter-activity-cleanup"})");
  // The input ends right behind the last message, without waiting for its answer. The process has
  // to answer what it was sent before it exits, which the last typed message confirms.
  host.CloseInput();
  EXPECT_EQ(host.Wait(), 0);

  const auto messages = MessagesOf(host.lines);
  std::vector<std::string> typed;
  for (const auto& m : messages)
    if (ActionOf(m) != "log") typed.push_back(m);
  // Ready, awake, cleaned up, catalog success, catalog failure and cleaned up again make six. The
  // check also guards the indexing below.
  ASSERT_GE(typed.size(), 6u);
  EXPECT_EQ(ActionOf(typed[0]), "flutter-bridge-ready");
  EXPECT_EQ(ActionOf(typed[1]), "flutter-bridge-awake");
  EXPECT_EQ(ActionOf(typed[2]), "flutter-bridge-activity-cleaned-up");
  EXPECT_EQ(ActionOf(typed.back()), "flutter-bridge-activity-cleaned-up");
  // The quote after the colon is part of the check: the time stamp is sent as a string, not as a
  // number.
  for (const auto& m : messages) EXPECT_NE(m.find("\"lumo_timestamp_ms\":\""), std::string::npos) << m;

  for (const auto& m : typed) {
    json j = json::parse(m);
    if (j["action"] == "flutter-catalog-download-success") {
      // A relative base comes back as the full path it was resolved to, while the server's address
      // in the failure comes back as it was sent.
      EXPECT_EQ(j["payload"]["addressablesBasePath"], (temp.Path() / "content/sub").string());
      EXPECT_EQ(j["payload"]["error"], "");
    } else if (j["action"] == "flutter-catalog-download-failure") {
      EXPECT_EQ(j["payload"]["addressablesBasePath"], server.Url("/missing"));
      EXPECT_NE(j["payload"]["error"], "");
    }
  }
}

// A file that cannot be opened gives an empty string.
std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Start(const std::string& engineType, const std::string& document) {
  return testsupport::HostSession::StartMessage(engineType, document, "");
}

// The log lines forwarded to the host, as "<type>: <text>".
std::vector<std::string> LogLinesOf(const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    json j = json::parse(m, nullptr, false);
    if (j.is_object() && j.value("action", "") == "log")
      out.push_back(j["payload"].value("logType", "") + ": " + j["payload"].value("message", ""));
  }
  return out;
}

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
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return l.find("activityStartResponse") != std::string::npos; }))
      << "the missing key is named in the forwarded log line";
  host.Send(Start("other_engine", level));
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) { return l.find("Unknown engine type") != std::string::npos; }));

  host.Send(Start("lumo_quorvel", level));
  // Waiting for the main scene makes sure that an activity is present when the second start is
  // sent.
  ASSERT_TRUE(host.ReadUntil([](const std::string& l) {
    json j = json::parse(l, nullptr, false);
    return j.is_object() && j.value("call", "") == "onLumoSceneLoaded" && j.value("name", "") == "Main";
  }));
  // Marked before the send. Lines that the child had printed but that were not read yet count as
  // later ones too, so no error after the second start can slip through.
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
  // The exact list shows that the level completes once and that neither the bad starts nor the
  // ignored one produce a typed message of their own.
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
  for (const auto& l : LogLinesOf(MessagesOf(after)))
    EXPECT_NE(l.rfind("Error: ", 0), 0u) << l;
  // Counted over the whole run: the two bad starts get no loading scene, the good one gets one,
  // and the ignored one adds none.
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
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", std::string(QUORVEL_SOURCE_DIR) + "/examples/counting_tt_tubes.json"},
                    (temp.Path() / "err.txt").string());
    ASSERT_TRUE(run.Started());
    // Wait returns after the child has ended, so both the collected lines and the error file are
    // complete when they are read.
    EXPECT_EQ(run.Wait(), 0);
    std::vector<std::string> typed;
    for (const auto& line : run.lines) {
      // Each line is the message itself here, so its action is read directly; a line that is not a
      // message gives an empty one.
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
    // The progress text goes to stderr, which keeps stdout free for messages. Finding the last of
    // the three rounds shows that the level was played to its end.
    EXPECT_NE(progress.str().find("Round 3 of 3: Correct"), std::string::npos) << progress.str();
  }
  {
    // A level with no rounds never ends; the bound turns that into a failure with the reason. The
    // bound leaves the loads on worker threads ample frames even on a busy machine.
    testsupport::WriteText(temp.Path() / "norounds.json", R"({"activity_info": {"rounds": []}})");
    // The 60 passed here is game time, as the error text says. It is a different clock from the 60
    // seconds of real time after which ReadUntil gives up.
    HostProcess run({QUORVEL_APP_BINARY, "playthrough", (temp.Path() / "norounds.json").string(), "--max-seconds", "60"},
                    (temp.Path() / "err.txt").string());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 1);
    // The same file name as above, but HostProcess opens it with O_TRUNC, so only this run's text
    // is in it.
    std::ifstream err(temp.Path() / "err.txt");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("the level did not finish within 60 s of game time"), std::string::npos) << text.str();
    bool toldWhy = false;
    // Once a line has matched the flag stays true, wherever in the output the error appears.
    for (const auto& line : run.lines) toldWhy |= line.find("missing rounds") != std::string::npos;
    EXPECT_TRUE(toldWhy) << "the game's own error reaches the host";
  }
}

TEST_F(HostCommandTest, InputClosedWithoutACleanupIsAFailure) {
  HostProcess host(Command());
  ASSERT_TRUE(host.Started());
  host.Send(R"({"action":"flutter-ready"})");
  host.CloseInput();
  // The same exchange with a cleanup before the end of the input exits with 0. The exit code thus
  // tells a proper end from a host that just went away, even when no activity was started.
  EXPECT_EQ(host.Wait(), 1);
}

}  // namespace
