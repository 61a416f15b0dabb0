/*
 * Fetches files from a local test server and checks how requests end. Transfers run off the main
 * thread and post their completion to the main-thread queue; a request becomes done only when that
 * queue is drained, by hand or by a world frame. Tests therefore wait in bounded loops that drain,
 * or deliberately hold back the drain to look at the state before it. Delays, statuses, redirects
 * and truncation are set on the server before the request that should meet them. Failures and
 * cancellation arrive as responses with an error text, not as exceptions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/routines/Task.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/WorldFixture.h"

namespace {

using platform::HttpOptions;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::MainThreadQueue;
using testsupport::HttpTestServer;

// A folder of served files, made fresh for each test.
class HttpTest : public testsupport::WorldFixture {
 protected:
  // The process id and the test name make the folder unique, so tests running in parallel do not
  // overwrite each other's files. The sizes matter later: 100 bytes for the truncated body and
  // 4096 for the one over the cap.
  void SetUp() override {
    WorldFixture::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("quorvel_http_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder / "sub");
    Write("hello.txt", "hello, world");
    Write("sub/data.bin", std::string(100, 'x'));
    Write("big.bin", std::string(4096, 'b'));
    server = std::make_unique<HttpTestServer>(folder);
  }
  void TearDown() override {
    // The server goes first, so it is no longer serving from the folder when that is deleted.
    server.reset();
    std::filesystem::remove_all(folder);
    WorldFixture::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the byte count exact on every platform. The temporary stream closes at the
    // end of the statement, so the file is complete before it is requested.
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  // Drains the queue until every request is done, with a bound so a hang fails instead.
  bool DrainUntilDone(const std::vector<HttpRequest>& requests, int maxMs = 5000) {
    // Counts only the sleeps: 5000 / 5 allows 1000 rounds, and time spent in the drains comes on
    // top.
    for (int waited = 0; waited < maxMs; waited += 5) {
      // Drains before looking, since IsDone() cannot change in between without it.
      MainThreadQueue::Drain();
      bool all = true;
      for (auto& r : requests) all = all && r.IsDone();
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Waits (bounded) until a completion has been handed to the main thread.
  static bool WaitForPosted() {
    // Watches the queue without draining it, so callers can test a transfer that has finished but
    // is not yet delivered. Gives up after about 5 seconds.
    for (int i = 0; i < 1000 && MainThreadQueue::Pending() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return MainThreadQueue::Pending() > 0;
  }
  HttpResponse Fetch(const std::string& url, HttpOptions options = {}) {
    auto request = HttpRequest::Get(url, options);
    // The list holds a copy of the request; copies share one state, so the original is done too.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(DrainUntilDone({request})) << url;
    return request.Response();
  }
  static std::string Text(const HttpResponse& r) { return std::string(r.body.begin(), r.body.end()); }

  // The total limit of 200 ms is below the connect limit, so it bounds the whole request,
  // connecting included.
  static HttpOptions Short() {
    HttpOptions o;
    o.connectTimeoutMs = 1000;
    o.totalTimeoutMs = 200;
    return o;
  }

  std::filesystem::path folder;
  std::unique_ptr<HttpTestServer> server;
};

TEST_F(HttpTest, GetsFileBodyAndIsDoneOnlyAtADrain) {
  auto request = HttpRequest::Get(server->Url("/hello.txt"));
  EXPECT_FALSE(request.IsDone());
  // Even a finished transfer waits for the main thread's drain.
  ASSERT_TRUE(WaitForPosted());
  // Pending() is above zero here, yet the request must not look done.
  EXPECT_FALSE(request.IsDone());
  ASSERT_TRUE(DrainUntilDone({request}));
  const auto& r = request.Response();
  EXPECT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Text(r), "hello, world");
  EXPECT_EQ(r.url, server->Url("/hello.txt"));
  EXPECT_EQ(request.DownloadedBytes(), 12u);
  // "hello, world" is 12 bytes, so the downloaded and the total count agree after a complete
  // transfer.
  EXPECT_EQ(request.TotalBytes(), 12u);
  EXPECT_EQ(server->RequestCount("/hello.txt"), 1);
}

// One way to fail and what the response must then say. The arrange step is a plain function
// pointer, so its lambdas cannot capture and get the server as an argument. The error is matched
// in part because the full text can include the server's changing port.
struct FailureCase {
  const char* name;
  std::string path;
  void (*arrange)(HttpTestServer&);
  HttpOptions options;
  long status;
  std::string errorPart;
};

TEST_F(HttpTest, FailuresEndAsFailedResponsesWithAClearError) {
  HttpOptions small;
  small.maxBodyBytes = 1024;
  // Status and success are separate: a body cut at 10 of 100 bytes, or one of 4096 bytes against a
  // cap of 1024, still reports 200 but fails. Status 0 means that no answer arrived, as when a
  // 1500 ms delay meets the 200 ms limit.
  const FailureCase cases[] = {
      {"missing file", "/nope.txt", [](HttpTestServer&) {}, {}, 404, "HTTP 404 for http://127.0.0.1:"},
      {"status set", "/hello.txt", [](HttpTestServer& s) { s.SetStatus("/hello.txt", 500); }, {}, 500,
       "HTTP 500 for "},
      {"slower than the total timeout", "/hello.txt", [](HttpTestServer& s) { s.SetDelay("/hello.txt", 1500); },
       Short(), 0, "timed out after 200 ms"},
      {"body cut short", "/sub/data.bin", [](HttpTestServer& s) { s.SetTruncate("/sub/data.bin", 10); }, {}, 200,
       "body cut short: received 10 of 100 bytes"},
      {"body over the cap", "/big.bin", [](HttpTestServer&) {}, small, 200, "body larger than the 1 KiB limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Behaviour is kept per path and would carry over: the 500 set on /hello.txt would otherwise
    // still apply in the timeout case.
    server->ClearBehaviour();
    c.arrange(*server);
    auto r = Fetch(server->Url(c.path), c.options);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
  }
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheCapAndOnlyToHttp) {
  server->SetRedirect("/a", "/b");
  server->SetRedirect("/b", "/hello.txt");
  auto r = Fetch(server->Url("/a"));
  EXPECT_TRUE(r.success) << r.error;
  EXPECT_EQ(Text(r), "hello, world");
  // The response keeps the URL that was asked for, not the one the redirects ended at.
  EXPECT_EQ(r.url, server->Url("/a"));

  HttpOptions one;
  // The chain from /a needs two redirects, so with a cap of 1 the step to /b is followed and the
  // step to /hello.txt is refused.
  one.maxRedirects = 1;
  r = Fetch(server->Url("/a"), one);
  EXPECT_FALSE(r.success);
  EXPECT_NE(r.error.find("more than 1 redirects"), std::string::npos) << r.error;

  server->SetRedirect("/loop", "/loop");
  r = Fetch(server->Url("/loop"));
  EXPECT_NE(r.error.find("more than 5 redirects"), std::string::npos) << r.error;
  // The default cap is 5: the first request plus five followed redirects reach the server, and the
  // sixth redirect is refused.
  EXPECT_EQ(server->RequestCount("/loop"), 6);

  // The scheme check also covers redirect targets, so an http answer cannot lead the client to a
  // local file.
  server->SetRedirect("/out", "file:///etc/passwd");
  r = Fetch(server->Url("/out"));
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.body.empty());
  EXPECT_NE(r.error.find("scheme"), std::string::npos) << r.error;
}

TEST_F(HttpTest, StallTimeoutEndsARequestThatReceivesNothing) {
  server->SetDelay("/hello.txt", 1500);
  HttpOptions o;
  // Well below the server's delay of 1500 ms. The error text tells this limit apart from the total
  // timeout.
  o.stallTimeoutMs = 150;
  auto r = Fetch(server->Url("/hello.txt"), o);
  EXPECT_FALSE(r.success);
  EXPECT_NE(r.error.find("no data for 150 ms"), std::string::npos) << r.error;
}

TEST_F(HttpTest, ConnectFailureNamesTheUrl) {
  // The port of a server that has just stopped refuses connections.
  std::string url = server->Url("/hello.txt");
  // The URL has to be taken before this, as the server that builds it is gone afterwards.
  server.reset();
  auto r = Fetch(url, Short());
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error.find(url), std::string::npos) << r.error;
}

TEST_F(HttpTest, OnlyHttpAndHttpsSchemesAreFetched) {
  // The scheme is reported in lower case, so "FTP" gives "ftp". Text without a scheme gets a
  // different message from a scheme that is not supported.
  const std::pair<std::string, std::string> cases[] = {
      {"file:///etc/passwd", "unsupported scheme \"file\""},
      {"FTP://127.0.0.1/x", "unsupported scheme \"ftp\""},
      {"gopher://example.com/", "unsupported scheme \"gopher\""},
      {"no-scheme-here", "not an http or https URL"},
      {"", "not an http or https URL"},
  };
  for (const auto& [url, part] : cases) {
    SCOPED_TRACE(url);
    auto request = HttpRequest::Get(url);
    EXPECT_FALSE(request.IsDone());  // even a refusal completes at the next drain
    // A single drain with no waiting is enough, because a refused URL has its completion posted by
    // the time Get() returns.
    MainThreadQueue::Drain();
    ASSERT_TRUE(request.IsDone());
    EXPECT_FALSE(request.Response().success);
    EXPECT_NE(request.Response().error.find(part), std::string::npos) << request.Response().error;
  }
}

TEST_F(HttpTest, CancelEndsAPendingRequestAsCancelled) {
  server->SetDelay("/hello.txt", 3000);
  auto request = HttpRequest::Get(server->Url("/hello.txt"));
  for (int i = 0; i < 1000 && server->RequestCount("/hello.txt") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(server->RequestCount("/hello.txt"), 1);  // in flight, its answer held back
  request.Cancel();
  // The limit of 1000 ms is shorter than the server's delay of 3000 ms, so this passes only if
  // cancelling ends the transfer early.
  ASSERT_TRUE(DrainUntilDone({request}, 1000));
  EXPECT_FALSE(request.Response().success);
  EXPECT_EQ(request.Response().error, "cancelled");
}

TEST_F(HttpTest, CancelBeforeTheDrainWinsOverAFinishedTransfer) {
  auto request = HttpRequest::Get(server->Url("/hello.txt"));
  ASSERT_TRUE(WaitForPosted());
  // The transfer is over and its completion queued, but cancelling still wins until the drain. The
  // body already received is dropped.
  request.Cancel();
  ASSERT_TRUE(DrainUntilDone({request}));
  EXPECT_EQ(request.Response().error, "cancelled");
  EXPECT_TRUE(request.Response().body.empty());
}

TEST_F(HttpTest, SeveralRequestsAreInFlightAtOnce) {
  // Every answer is held back, so the server sees all six only if they run side by side.
  std::vector<HttpRequest> requests;
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back("/f" + std::to_string(i) + ".txt");
    // substr(1) removes the leading slash: the path "/f0.txt" is served from the file "f0.txt" in
    // the folder.
    Write(paths.back().substr(1), "file " + std::to_string(i));
    // Longer than the 5 second wait for arrivals below, so no request can finish and make room for
    // another. Run one at a time, only the first would be seen.
    server->SetDelay(paths.back(), 10000);
    requests.push_back(HttpRequest::Get(server->Url(paths.back())));
  }
  auto allArrived = [&] {
    for (auto& p : paths)
      if (server->RequestCount(p) != 1) return false;
    return true;
  };
  for (int i = 0; i < 1000 && !allArrived(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(allArrived());
  MainThreadQueue::Drain();
  for (auto& r : requests) EXPECT_FALSE(r.IsDone());
  // Cancelling avoids waiting out the 10 second delays, which are longer than DrainUntilDone
  // allows.
  for (auto& r : requests) r.Cancel();
  ASSERT_TRUE(DrainUntilDone(requests));
  for (auto& r : requests) EXPECT_EQ(r.Response().error, "cancelled");
}

TEST_F(HttpTest, DelayedAnswersArriveWhole) {
  server->SetDelay("/sub/data.bin", 100);
  auto r = Fetch(server->Url("/sub/data.bin"));
  EXPECT_TRUE(r.success) << r.error;
  // A late answer is not a short one: all 100 bytes arrive once the delay of 100 ms is over.
  EXPECT_EQ(r.body.size(), 100u);
}

TEST_F(HttpTest, TaskFormCompletesOnTheMainThreadAndHonoursItsToken) {
  auto ok = platform::HttpGet(server->Url("/hello.txt"));
  server->SetDelay("/sub/data.bin", 3000);
  platform::CancellationTokenSource cts;
  auto slow = platform::HttpGet(server->Url("/sub/data.bin"), {}, cts.Token());
  EXPECT_FALSE(ok.IsDone());
  // Cancels through the token before any drain. Only the slow request was given the token, so the
  // other one must still succeed.
  cts.Cancel();
  for (int i = 0; i < 1000 && !(ok.IsDone() && slow.IsDone()); ++i) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ok.IsSucceeded());
  EXPECT_EQ(Text(ok.Result()), "hello, world");
  ASSERT_TRUE(slow.IsSucceeded());  // the response carries the failure; the task does not fault
  EXPECT_EQ(slow.Result().error, "cancelled");
}

TEST_F(HttpTest, FramesOfAWorldDeliverTheResult) {
  auto request = HttpRequest::Get(server->Url("/hello.txt"));
  // Nothing here drains the queue directly; stepping the world has to do it for the request to
  // become done.
  ASSERT_TRUE(StepUntil([&] { return request.IsDone(); }));
  EXPECT_TRUE(request.Response().success);
}

}  // namespace
