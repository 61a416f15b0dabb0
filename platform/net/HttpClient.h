#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/routines/Task.h"

namespace platform {

struct HttpOptions {
  long connectTimeoutMs = 10000;
  long stallTimeoutMs = 30000;  // fails after this long with no bytes received: every request ends
  long totalTimeoutMs = 0;      // 0: no overall cap (the stall timeout still ends a hung request)
  int maxRedirects = 5;
  std::size_t maxBodyBytes = 256u << 20;
};

struct HttpResponse {
  bool success = false;  // transport ok AND status 2xx AND not cancelled
  long status = 0;       // HTTP status, 0 when none
  std::string error;     // empty on success; says what went wrong otherwise
  std::vector<std::uint8_t> body;
  std::string url;
};

namespace detail {
struct HttpShared;
}

// A GET on a worker thread; completion is handed to the main thread through MainThreadQueue,
// so IsDone() turns true at a queue drain, never inside the call that started it.
// Only http:// and https:// are fetched; any other scheme fails (at the next drain) with an
// error naming the scheme.
class HttpRequest {  // copyable handle to shared state
 public:
  HttpRequest() = default;  // empty: never done

  static HttpRequest Get(std::string url, HttpOptions options = {});

  bool Valid() const { return shared_ != nullptr; }
  bool IsDone() const;
  const HttpResponse& Response() const;  // valid once done; an empty response before
  std::uint64_t DownloadedBytes() const;  // progress, any thread
  std::uint64_t TotalBytes() const;       // 0 when unknown
  void Cancel();                          // ends as failed with error "cancelled"
  Task<HttpResponse> AsTask() const;      // completes on the main thread

 private:
  explicit HttpRequest(std::shared_ptr<detail::HttpShared> s) : shared_(std::move(s)) {}
  std::shared_ptr<detail::HttpShared> shared_;
};

// The task always succeeds with the response (check response.success); a token that cancels
// ends the request as failed with error "cancelled".
Task<HttpResponse> HttpGet(std::string url, HttpOptions options = {}, CancellationToken token = {});

}  // namespace platform
