/*
 * Drives the C interface of quorvel.h as a host would, and at the end the HostRuntime class
 * directly. The usual path is create, set callbacks, deliver kReady, then step; the answers reach
 * OnMessage while a step runs, and it stores them in the Received passed as the user pointer. A
 * process holds one game at a time, so a test that leaves its game alive makes the next create
 * fail as busy. Apart from delivering a message, calls on a game belong to the thread that created
 * it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/HostRuntime.h"
#include "platform/base/Log.h"
#include "platform/render/Screen.h"
#include "quorvel/quorvel.h"
#include "host/autoplay/HostSession.h"

namespace {

std::string ActionOf(const std::string& message) { return Quorvel::Autoplay::HostSession::ActionOf(message); }

constexpr double kFrame = 1.0 / 60;
constexpr const char* kReady = R"({"action":"flutter-ready"})";

struct Received {
  quorvel_game game = QUORVEL_NULL_GAME;
  std::vector<std::string> messages;
  std::vector<std::string> scenes;
  bool destroyOnReady = false;
  // -1 means the call has not been made yet; OnMessage replaces it with the code that came back.
  int destroyCode = -1;
  int stepCode = -1;
  int callbacksAfterDestroy = 0;
};

void OnMessage(const char* text, void* user) {
  auto* r = static_cast<Received*>(user);
  // destroyCode is set only after quorvel_destroy returns, so the callback that destroys the game
  // does not count itself; a later one does.
  if (r->destroyCode >= 0) ++r->callbacksAfterDestroy;
  r->messages.emplace_back(text);
  if (r->destroyOnReady && ActionOf(text) == "flutter-bridge-ready") {
    // Runs inside the outer quorvel_step, so this nested step has to be refused. It comes before
    // the destroy so that the handle is still good and the refusal is about nesting alone.
    r->stepCode = quorvel_step(r->game, kFrame);
    r->destroyCode = quorvel_destroy(r->game);
  }
}
void OnScene(const char* name, int buildIndex, int isLoaded, int isValid, void* user) {
  static_cast<Received*>(user)->scenes.push_back(std::string(name) + "/" + std::to_string(buildIndex) + "/" +
                                                  std::to_string(isLoaded) + std::to_string(isValid));
}

// Steps until `done` or a real-time bound: the start-up work runs on worker threads.
template <class F>
bool StepUntil(quorvel_game game, F&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // A failed step ends the wait at once instead of spinning for 30 seconds; the condition is
    // still asked, as it may already hold.
    if (quorvel_step(game, kFrame) != QUORVEL_OK) return done();
    std::this_thread::yield();
  }
  // Asked once more because the last step before the deadline may have met the condition.
  return done();
}

TEST(QuorvelLibrary, ReadyIsAnsweredAndFlushesTheMessagesHeldBeforeIt) {
  quorvel_game game = QUORVEL_NULL_GAME;
  ASSERT_EQ(quorvel_create(nullptr, &game), QUORVEL_OK) << quorvel_last_error();
  ASSERT_NE(game.index1, 0u);
  // One game per process; the refusal says why.
  quorvel_game second = QUORVEL_NULL_GAME;
  EXPECT_EQ(quorvel_create(nullptr, &second), QUORVEL_ERROR_BUSY);
  // A refused create leaves the handle null, so index1 stays 0.
  EXPECT_EQ(second.index1, 0u);
  EXPECT_STRNE(quorvel_last_error(), "");

  Received received;
  ASSERT_EQ(quorvel_set_callbacks(game, OnMessage, OnScene, &received), QUORVEL_OK);
  ASSERT_EQ(quorvel_step(game, kFrame), QUORVEL_OK);
  EXPECT_TRUE(received.messages.empty()) << "held until the host is ready";

  ASSERT_EQ(quorvel_deliver_message(game, kReady), QUORVEL_OK);
  ASSERT_EQ(quorvel_step(game, kFrame), QUORVEL_OK);
  // Fatal on purpose: the next lines index the first two messages.
  ASSERT_GE(received.messages.size(), 2u);
  // The reply to ready comes first and the held message after it, though the held one was waiting
  // earlier.
  EXPECT_EQ(ActionOf(received.messages[0]), "flutter-bridge-ready");
  EXPECT_EQ(ActionOf(received.messages[1]), "flutter-bridge-awake");
  // The search includes the quote after the colon, so a timestamp written as a bare number would
  // fail.
  for (const auto& m : received.messages) EXPECT_NE(m.find("\"lumo_timestamp_ms\":\""), std::string::npos) << m;

  EXPECT_EQ(quorvel_pointer_down(game, 10, 20), QUORVEL_OK);
  EXPECT_EQ(quorvel_pointer_move(game, 30, 40), QUORVEL_OK);
  EXPECT_EQ(quorvel_pointer_up(game, 30, 40), QUORVEL_OK);
  EXPECT_EQ(quorvel_set_screen_size(game, 800, 600), QUORVEL_OK);
  EXPECT_EQ(quorvel_step(game, kFrame), QUORVEL_OK);
  EXPECT_EQ(quorvel_destroy(game), QUORVEL_OK);

  // After destroy a new game may start; the old id does not reach it.
  quorvel_game next = QUORVEL_NULL_GAME;
  ASSERT_EQ(quorvel_create(nullptr, &next), QUORVEL_OK) << quorvel_last_error();
  // The generation is what tells an old handle from a new one, even if both carry the same index1.
  EXPECT_NE(next.generation, game.generation);
  EXPECT_EQ(quorvel_deliver_message(game, kReady), QUORVEL_ERROR_HANDLE);
  EXPECT_EQ(quorvel_step(game, kFrame), QUORVEL_ERROR_HANDLE);
  EXPECT_EQ(quorvel_destroy(game), QUORVEL_ERROR_HANDLE);
  EXPECT_EQ(quorvel_destroy(next), QUORVEL_OK);
}

TEST(QuorvelLibrary, BadArgumentsAndStartFailuresComeBackAsCodes) {
  quorvel_game game = QUORVEL_NULL_GAME;
  EXPECT_EQ(quorvel_create(nullptr, nullptr), QUORVEL_ERROR_ARGUMENT);
  // The failed start must also leave room for a game: the create further down succeeds. The error
  // text names the path that could not be used.
  EXPECT_EQ(quorvel_create("/nonexistent/Loading.json", &game), QUORVEL_ERROR_STARTUP);
  EXPECT_EQ(game.index1, 0u);
  EXPECT_NE(std::string(quorvel_last_error()).find("/nonexistent/Loading.json"), std::string::npos);
  // Destroying the null handle is a harmless no-op, while the other calls below refuse it as a bad
  // argument. A stale handle is a different case and gives QUORVEL_ERROR_HANDLE.
  EXPECT_EQ(quorvel_destroy(QUORVEL_NULL_GAME), QUORVEL_OK);
  EXPECT_EQ(quorvel_step(QUORVEL_NULL_GAME, 0.1), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_deliver_message(QUORVEL_NULL_GAME, "{}"), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_set_callbacks(QUORVEL_NULL_GAME, nullptr, nullptr, nullptr), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_pointer_down(QUORVEL_NULL_GAME, 0, 0), QUORVEL_ERROR_ARGUMENT);

  ASSERT_EQ(quorvel_create(nullptr, &game), QUORVEL_OK) << quorvel_last_error();
  EXPECT_EQ(quorvel_deliver_message(game, nullptr), QUORVEL_ERROR_ARGUMENT);
  EXPECT_EQ(quorvel_set_screen_size(game, 0, 600), QUORVEL_ERROR_ARGUMENT);
  const double inf = std::numeric_limits<double>::infinity();
  // NaN compares false with everything, so a plain "below zero or above the maximum" test would
  // let it through. The last value lies just past the upper limit.
  for (double seconds : {std::nan(""), inf, -inf, -1.0, QUORVEL_MAX_STEP_SECONDS + 1}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(quorvel_step(game, seconds), QUORVEL_ERROR_ARGUMENT);
  }
  EXPECT_EQ(quorvel_pointer_move(game, std::nanf(""), 1), QUORVEL_ERROR_ARGUMENT);
  // Without callbacks the outgoing calls are dropped, not crashed on.
  EXPECT_EQ(quorvel_deliver_message(game, kReady), QUORVEL_OK);
  EXPECT_EQ(quorvel_step(game, kFrame), QUORVEL_OK);
  EXPECT_EQ(quorvel_destroy(game), QUORVEL_OK);
}

// The natural pattern: the host lets the game go from inside one of its callbacks.
TEST(QuorvelLibrary, DestroyFromInsideACallbackEndsTheGameWhenTheStepReturns) {
  Received received;
  // The handle goes straight into received because OnMessage needs it to step and destroy the
  // game.
  ASSERT_EQ(quorvel_create(nullptr, &received.game), QUORVEL_OK) << quorvel_last_error();
  received.destroyOnReady = true;
  ASSERT_EQ(quorvel_set_callbacks(received.game, OnMessage, OnScene, &received), QUORVEL_OK);
  ASSERT_EQ(quorvel_deliver_message(received.game, kReady), QUORVEL_OK);
  // The outer step still reports success although its game was destroyed halfway through; the
  // handle goes stale once it returns.
  EXPECT_EQ(quorvel_step(received.game, kFrame), QUORVEL_OK);

  EXPECT_EQ(received.stepCode, QUORVEL_ERROR_BUSY) << "no step inside a step";
  EXPECT_EQ(received.destroyCode, QUORVEL_OK);
  EXPECT_EQ(received.callbacksAfterDestroy, 0);
  EXPECT_EQ(quorvel_step(received.game, kFrame), QUORVEL_ERROR_HANDLE);
  quorvel_game next = QUORVEL_NULL_GAME;
  ASSERT_EQ(quorvel_create(nullptr, &next), QUORVEL_OK) << "the slot is free once the step returned";
  EXPECT_EQ(quorvel_destroy(next), QUORVEL_OK);
}

TEST(QuorvelLibrary, CallsFromAnotherThreadAreRefusedExceptDeliver) {
  quorvel_game game = QUORVEL_NULL_GAME;
  ASSERT_EQ(quorvel_create(nullptr, &game), QUORVEL_OK) << quorvel_last_error();
  Received received;
  ASSERT_EQ(quorvel_set_callbacks(game, OnMessage, OnScene, &received), QUORVEL_OK);
  std::vector<int> codes;
  std::thread other([&] {
    // A braced list is evaluated left to right, so the codes line up with the expected ones. The
    // refused calls must change nothing: had set_callbacks or destroy taken effect, the message
    // awaited below would never arrive.
    codes = {quorvel_step(game, kFrame), quorvel_pointer_down(game, 1, 1), quorvel_set_screen_size(game, 10, 10),
             quorvel_set_callbacks(game, nullptr, nullptr, nullptr), quorvel_destroy(game),
             quorvel_deliver_message(game, kReady)};
  });
  other.join();
  const std::vector<int> expected = {QUORVEL_ERROR_THREAD, QUORVEL_ERROR_THREAD, QUORVEL_ERROR_THREAD,
                                     QUORVEL_ERROR_THREAD, QUORVEL_ERROR_THREAD, QUORVEL_OK};
  EXPECT_EQ(codes, expected);
  EXPECT_TRUE(StepUntil(game, [&] { return !received.messages.empty(); })) << "the message from the other thread";
  EXPECT_EQ(quorvel_destroy(game), QUORVEL_OK);
}

// The second game on a new thread drains its own queue: it answers as the first did.
TEST(QuorvelLibrary, EachGameRunsOnTheThreadThatCreatedIt) {
  // Each thread is joined before the next starts, so the two games never overlap.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::thread([] {
      Received received;
      ASSERT_EQ(quorvel_create(nullptr, &received.game), QUORVEL_OK) << quorvel_last_error();
      ASSERT_EQ(quorvel_set_callbacks(received.game, OnMessage, OnScene, &received), QUORVEL_OK);
      ASSERT_EQ(quorvel_deliver_message(received.game, kReady), QUORVEL_OK);
      EXPECT_TRUE(StepUntil(received.game, [&] { return !received.messages.empty(); }));
      // Destroyed on this same thread, since another one would get QUORVEL_ERROR_THREAD.
      EXPECT_EQ(quorvel_destroy(received.game), QUORVEL_OK);
    }).join();
  }
}

TEST(QuorvelLibrary, LastErrorIsEachThreadsOwnAndStaysPut) {
  // A made-up handle with a non-zero index1, so it is refused as stale and not as null.
  quorvel_game stale{1, 0xfffffff0u};
  EXPECT_EQ(quorvel_step(stale, kFrame), QUORVEL_ERROR_HANDLE);
  // The pointer and a copy of its text are both kept: the first shows later that the buffer did
  // not move, the second that it was not overwritten.
  const char* mine = quorvel_last_error();
  const std::string text = mine;
  EXPECT_NE(text, "");
  std::string theirs;
  std::thread([&] {
    EXPECT_EQ(quorvel_create(nullptr, nullptr), QUORVEL_ERROR_ARGUMENT);
    // Copied into a string while the thread lives, because the error text belongs to that thread.
    theirs = quorvel_last_error();
  }).join();
  EXPECT_EQ(quorvel_version(), QUORVEL_VERSION);  // a success leaves it alone
  EXPECT_EQ(quorvel_last_error(), mine);
  EXPECT_EQ(std::string(mine), text);
  EXPECT_NE(theirs, text);
}

// --- the runtime under the library

class RecordingPlugin final : public platform::HostPlugin {
 public:
  bool OnLumoMessage(const std::string& json, std::string&) override {
    messages.push_back(json);
    return true;
  }
  bool OnLumoSceneLoaded(const std::string&, int, bool, bool, std::string&) override { return true; }
  std::vector<std::string> messages;
};

TEST(HostRuntimeStart, TakesTheCreatingThreadAndTheDefaultScreen) {
  // Set beforehand so that the checks below show Create resetting the size.
  platform::Screen::SetSize(640, 480);  // as an earlier game left it
  std::vector<std::string> answered;
  std::thread([&] {
    auto plugin = std::make_shared<RecordingPlugin>();
    std::string error;
    auto runtime = Quorvel::HostRuntime::Create(plugin, error);
    ASSERT_TRUE(runtime) << error;
    EXPECT_TRUE(platform::IsMainThread());
    EXPECT_EQ(platform::Screen::Width(), platform::Screen::kDefaultWidth);
    EXPECT_EQ(platform::Screen::Height(), platform::Screen::kDefaultHeight);
    Quorvel::HostRuntime::Deliver(kReady);
    runtime->Step(kFrame);
    // Copied out because the plugin is local to this thread's function.
    for (const auto& m : plugin->messages) answered.push_back(ActionOf(m));
  }).join();
  // Create moved the main-thread mark to a thread that has now ended; without this, later tests in
  // the process would not be on the main thread.
  platform::MarkMainThread();  // back to the test's thread
  ASSERT_FALSE(answered.empty()) << "the game's queue drained on the creating thread";
  EXPECT_EQ(answered.front(), "flutter-bridge-ready");
}

}  // namespace
