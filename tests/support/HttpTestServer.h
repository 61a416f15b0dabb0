#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace testsupport {

// Serves a folder over HTTP on 127.0.0.1 (ephemeral port) from its own thread; stops in its
// destructor. Per-path behaviour (path as in the URL, e.g. "/a/b.json") can be set at any time:
// a delay before answering, a status in place of the file, a redirect, a body cut short
// after `bytes` while the full Content-Length is declared, or a body trickled byte by byte.
class HttpTestServer {
 public:
  explicit HttpTestServer(std::filesystem::path folder);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
  int Port() const;
  std::string Url(const std::string& path) const { return BaseUrl() + path; }

  void SetDelay(const std::string& path, int ms);
  void SetStatus(const std::string& path, int status);
  void SetTruncate(const std::string& path, std::size_t bytes);
  // Sends the file one byte every `intervalMs` (full Content-Length declared): a server that
  // never stalls long enough for a stall timeout, yet never finishes.
  void SetTrickle(const std::string& path, int intervalMs);
  // Answers 302 with this Location (a full URL or a path on this server).
  void SetRedirect(const std::string& path, const std::string& location);
  void ClearBehaviour();
  int RequestCount(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
