/*
 * Answers GET requests from files in a folder, with faults that a test switches on per path. Each
 * request copies its path's settings under the mutex, waits out a delay, and then takes the first
 * case that applies: redirect, fixed status, 404, trickled body, shortened body, whole file. The
 * test thread writes the same maps through the setters, so a change reaches requests that come
 * later. Shutdown raises a flag that wakes waiting answers before the server thread is joined.
 */
#include "tests/support/HttpTestServer.h"

// The packaged library is built with these; the declarations must match it.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

struct HttpTestServer::Impl {
  std::filesystem::path folder;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  // Guards stopped and all the maps below, which the test thread and the server's threads both
  // use.
  mutable std::mutex mutex;
  std::condition_variable stopping;  // wakes delayed answers at shutdown
  bool stopped = false;
  std::map<std::string, int> delays, statuses, counts, trickles;
  std::map<std::string, std::size_t> truncations;
  std::map<std::string, std::string> redirects;

  // Reads a file under the folder; none for paths that climb out of it.
  std::optional<std::string> ReadFile(const std::string& path) const {
    std::filesystem::path rel = std::filesystem::path(path).relative_path().lexically_normal();
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    std::filesystem::path full = folder / rel;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    int delay = 0, status = 0;
    std::optional<std::size_t> cut;
    std::string redirect;
    int trickle = 0;
    {
      std::unique_lock lock(mutex);
      // Counted before the delay, so a test can see that a request has arrived while its answer is
      // still held back.
      ++counts[req.path];
      if (auto it = delays.find(req.path); it != delays.end()) delay = it->second;
      if (auto it = statuses.find(req.path); it != statuses.end()) status = it->second;
      if (auto it = truncations.find(req.path); it != truncations.end()) cut = it->second;
      if (auto it = redirects.find(req.path); it != redirects.end()) redirect = it->second;
      if (auto it = trickles.find(req.path); it != trickles.end()) trickle = it->second;
      // The wait lets go of the mutex, so setters and other requests carry on meanwhile.
      if (delay > 0)
        stopping.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stopped; });
      if (stopped) {
        res.status = 503;
        return;
      }
    }
    if (!redirect.empty()) {
      res.set_redirect(redirect, 302);
      return;
    }
    // Zero stands for no override, so SetStatus(path, 0) brings the file back.
    if (status != 0) {
      res.status = status;
      res.set_content("status " + std::to_string(status) + " for " + req.path, "text/plain");
      return;
    }
    auto body = ReadFile(req.path);
    if (!body) {
      res.status = 404;
      res.set_content("not found: " + req.path, "text/plain");
      return;
    }
    res.status = 200;
    if (trickle > 0) {
      // Shared ownership keeps the bytes alive for the provider, which runs after Handle has
      // returned.
      auto data = std::make_shared<std::string>(std::move(*body));
      // The provider is called again with a growing offset until the declared size is reached. One
      // byte follows each pause, so 5 bytes at 100 ms take about half a second.
      res.set_content_provider(data->size(), "application/octet-stream",
                               [this, data, trickle](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 {
                                   std::unique_lock lock(mutex);
                                   stopping.wait_for(lock, std::chrono::milliseconds(trickle), [this] { return stopped; });
                                   if (stopped) return false;
                                 }
                                 return sink.write(data->data() + offset, 1);
                               });
      return;
    }
    if (!cut || *cut >= body->size()) {
      res.set_content(std::move(*body), "application/octet-stream");
      return;
    }
    // Declares the whole length, sends the first bytes, then drops the connection.
    auto data = std::make_shared<std::string>(std::move(*body));
    std::size_t keep = *cut;
    res.set_header("Connection", "close");
    res.set_content_provider(data->size(), "application/octet-stream",
                             [data, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // With a 10-byte file cut at 4, the first call sends bytes 0 to 3;
                               // the next starts at offset 4 and returns false, which ends the
                               // answer short of the declared 10.
                               if (offset >= keep) return false;
                               return sink.write(data->data() + offset, keep - offset);
                             });
  }
};

HttpTestServer::HttpTestServer(std::filesystem::path folder) : impl_(std::make_unique<Impl>()) {
  impl_->folder = std::move(folder);
  // One request per connection: a client's idle kept-alive connection would hold up the stop.
  impl_->server.set_keep_alive_max_count(1);
  impl_->server.Get(".*", [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->Handle(req, res);
  });
  // Binding on this thread makes the port known before the constructor returns, and a failure
  // throws before there is a thread to join.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("HttpTestServer: could not bind a loopback port");
  impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // The socket already listens; wait for the accept loop so stop() cannot race its start.
  for (int i = 0; i < 2000 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
  {
    // Set under the mutex so that a waiter cannot check the flag, miss the notify and sleep out
    // its full delay.
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
  }
  impl_->stopping.notify_all();
  impl_->server.stop();
  // The thread uses Impl through a raw pointer, so it has to end before impl_ is destroyed.
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string HttpTestServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
int HttpTestServer::Port() const { return impl_->port; }

void HttpTestServer::SetDelay(const std::string& path, int ms) {
  std::lock_guard lock(impl_->mutex);
  impl_->delays[path] = ms;
}
void HttpTestServer::SetStatus(const std::string& path, int status) {
  std::lock_guard lock(impl_->mutex);
  impl_->statuses[path] = status;
}
void HttpTestServer::SetTruncate(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->truncations[path] = bytes;
}
void HttpTestServer::SetTrickle(const std::string& path, int intervalMs) {
  std::lock_guard lock(impl_->mutex);
  impl_->trickles[path] = intervalMs;
}
void HttpTestServer::SetRedirect(const std::string& path, const std::string& location) {
  std::lock_guard lock(impl_->mutex);
  impl_->redirects[path] = location;
}
// Request counts are kept, so totals run on across a change of behaviour.
void HttpTestServer::ClearBehaviour() {
  std::lock_guard lock(impl_->mutex);
  impl_->redirects.clear();
  impl_->delays.clear();
  impl_->statuses.clear();
  impl_->truncations.clear();
  impl_->trickles.clear();
}
int HttpTestServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

}  // namespace testsupport
