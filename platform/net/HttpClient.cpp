/*
 * Runs HTTP GETs on one background thread and brings each outcome back through the main-thread
 * queue. Get checks the scheme, then Submit queues the shared state and starts the thread on first
 * use. Run moves queued requests into a curl multi handle, whose callbacks collect the body and
 * the progress. Finish turns curl's result into a response and Complete posts it, so the response
 * and the done flag change only in that posted step. Cancel sets a flag and wakes the thread,
 * which then drops the transfer.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/routines/MainThreadQueue.h"

namespace platform {

namespace detail {

// State shared by the handles of one request and the transfer thread. The atomics are written
// by the transfer thread; everything else is main-thread only.
struct HttpShared {
  // url and options are filled in before the request is submitted and only read afterwards, so the
  // transfer thread reads them without a lock.
  std::string url;
  HttpOptions options;
  std::atomic<bool> cancelled{false};
  std::atomic<std::uint64_t> downloaded{0};
  std::atomic<std::uint64_t> total{0};

  bool done = false;
  HttpResponse response;
  std::optional<TaskCompletionSource<HttpResponse>> completion;  // made by the first AsTask
};

}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;
using detail::HttpShared;

// Picks the largest unit that divides evenly: 268435456 gives "256 MiB", while 1536 stays "1536
// bytes".
std::string FormatLimit(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20, kKiB = 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  if (bytes >= kKiB && bytes % kKiB == 0) return fmt::format("{} KiB", bytes / kKiB);
  return fmt::format("{} bytes", bytes);
}

// The scheme in lower case, or empty when the text has none.
std::string SchemeOf(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return {};
  std::string s = url.substr(0, colon);
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Hands the outcome to the main thread. A cancel that came before the handle reads done wins,
// so Cancel() always ends a pending request as cancelled.
void Complete(std::shared_ptr<HttpShared> s, HttpResponse r) {
  MainThreadQueue::Post([s = std::move(s), r = std::move(r)]() mutable {
    // The first outcome to run here wins; a later one for the same request is dropped.
    if (s->done) return;
    if (s->cancelled.load() && r.error != "cancelled") {
      r = HttpResponse{};
      r.error = "cancelled";
    }
    r.url = s->url;
    // The real length replaces any declared one, so DownloadedBytes and TotalBytes agree after a
    // success even when the server gave no length.
    if (r.success) s->total = r.body.size();
    s->response = std::move(r);
    s->done = true;
    // done and response are set before this, so code that continues from the task sees a finished
    // request.
    if (s->completion) s->completion->TrySetResult(s->response);
  });
}

HttpResponse Failed(std::string error, long status = 0) {
  HttpResponse r;
  r.status = status;
  r.error = std::move(error);
  return r;
}

// One transfer in the multi handle.
struct Transfer {
  std::shared_ptr<HttpShared> shared;
  CURL* easy = nullptr;
  std::vector<std::uint8_t> body;
  // curl keeps pointers to this buffer and to the Transfer itself, so a Transfer must not move
  // while its easy handle lives. The active list therefore holds it by unique_ptr.
  char errorText[CURL_ERROR_SIZE] = {};
  Clock::time_point lastBytes;  // start, or the last header or body bytes received
  bool overLimit = false;
  bool stalled = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  t->lastBytes = Clock::now();
  // The limit is inclusive: with a limit of 100 and 90 bytes held, a chunk of 10 passes and one of
  // 11 aborts. overLimit lets TransportError tell this from other write errors.
  if (t->body.size() + n > t->shared->options.maxBodyBytes) {
    t->overLimit = true;
    return 0;  // aborts with a write error
  }
  if (t->body.empty()) {
    // One allocation for a declared length; the cap above still guards a lying header.
    curl_off_t declared = -1;
    curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0)
      t->body.reserve(std::min(static_cast<std::size_t>(declared), t->shared->options.maxBodyBytes));
  }
  t->body.insert(t->body.end(), data, data + n);
  t->shared->downloaded = t->body.size();
  return n;
}

// Headers count as activity for the stall check. Returning less than the full size would make curl
// abort.
std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->lastBytes = Clock::now();
  return size * count;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // curl passes 0 while the length is unknown, so a total already stored is kept.
  if (dlTotal > 0) t->shared->total = static_cast<std::uint64_t>(dlTotal);
  return t->shared->cancelled.load() ? 1 : 0;  // non-zero aborts the transfer
}

// All requests run on one thread through a curl multi handle.
class HttpEngine {
 public:
  static HttpEngine& Instance() {
    static HttpEngine engine;
    return engine;
  }

  void Submit(std::shared_ptr<HttpShared> s) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(s));
      // Started under the lock, so two callers cannot both start the thread.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    // Called after the lock is released, because Wake takes the same non-recursive mutex.
    Wake();
  }

  void Wake() {
    std::lock_guard lock(mutex_);
    // Ends the poll in Run early; curl allows this call from another thread. The lock keeps the
    // destructor from clearing multi_ during it.
    if (multi_) curl_multi_wakeup(multi_);
  }

 private:
  HttpEngine() {
    // Runs once, before the thread or any curl handle exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }
  ~HttpEngine() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      if (multi_) curl_multi_wakeup(multi_);
    }
    // Joined without the lock: Run takes the mutex on each pass, so holding it here would
    // deadlock.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }

  void Run() {
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<std::shared_ptr<HttpShared>> fresh;
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        // Swapping keeps the lock short, so Start makes its curl calls without holding up Submit
        // or Wake.
        fresh.swap(incoming_);
      }
      for (auto& s : fresh) Start(std::move(s), active);

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      // Finished transfers are collected before the sweep below, so one that has just ended is not
      // counted as stalled.
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Copied out first, since removing the easy handle in Drop invalidates msg.
        CURL* easy = msg->easy_handle;
        CURLcode code = msg->data.result;
        auto it = std::find_if(active.begin(), active.end(), [&](auto& t) { return t->easy == easy; });
        if (it == active.end()) continue;
        Finish(**it, code);
        Drop(active, it);
      }

      // Cancels and stalls are ended here rather than waiting for curl's next progress call.
      auto now = Clock::now();
      for (auto it = active.begin(); it != active.end();) {
        Transfer& t = **it;
        long stallMs = t.shared->options.stallTimeoutMs;
        // With a limit of 30000, a transfer silent for more than 30 seconds ends on the next pass;
        // 0 or less turns the check off.
        bool stall = stallMs > 0 && now - t.lastBytes > std::chrono::milliseconds(stallMs);
        if (t.shared->cancelled.load()) {
          Complete(t.shared, Failed("cancelled"));
        } else if (stall) {
          // Tells Finish this was a stall, as curl's own timeouts share the same result code.
          t.stalled = true;
          Finish(t, CURLE_OPERATION_TIMEDOUT);
        } else {
          ++it;
          continue;
        }
        // Drop returns the next element, so only the branch that keeps a transfer advances the
        // iterator.
        it = Drop(active, it);
      }

      // With transfers active the wait is at most 20 ms, so cancels and stalls are noticed soon.
      // When idle it lasts up to a second unless Wake cuts it short.
      curl_multi_poll(multi_, nullptr, 0, active.empty() ? 1000 : 20, nullptr);
    }
    // On shutdown the remaining transfers are released and no outcome is posted for them.
    for (auto it = active.begin(); it != active.end();) it = Drop(active, it);
  }

  using ActiveList = std::vector<std::unique_ptr<Transfer>>;

  ActiveList::iterator Drop(ActiveList& active, ActiveList::iterator it) {
    // The order matters: the handle leaves the multi handle, then is freed, and only then is the
    // Transfer it points into destroyed.
    curl_multi_remove_handle(multi_, (*it)->easy);
    curl_easy_cleanup((*it)->easy);
    return active.erase(it);
  }

  void Start(std::shared_ptr<HttpShared> s, ActiveList& active) {
    // Cancelled while still queued, so nothing is sent.
    if (s->cancelled.load()) {
      Complete(std::move(s), Failed("cancelled"));
      return;
    }
    auto t = std::make_unique<Transfer>();
    t->shared = s;
    t->lastBytes = Clock::now();
    t->easy = curl_easy_init();
    if (!t->easy) {
      Complete(std::move(s), Failed("could not start a request for " + s->url));
      return;
    }
    const HttpOptions& o = s->options;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, s->url.c_str());
    // Keeps curl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own list, so a server cannot send the request on to another scheme.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With 0 or less, redirects are not followed and a 302 ends as the failure "HTTP 302".
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, o.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(o.maxRedirects, 0)));
    // curl reads 0 as its default timeout, so zero and negative values become 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(o.connectTimeoutMs, 1L));
    if (o.totalTimeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, o.totalTimeoutMs);
    // Fails early when the declared length is over the limit; OnBody covers bodies that declare
    // none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // curl calls OnProgress only with this switched off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "quorvel");
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
      curl_easy_cleanup(e);
      Complete(std::move(s), Failed("could not start a request for " + s->url));
      return;
    }
    active.push_back(std::move(t));
  }

  static void Finish(Transfer& t, CURLcode code) {
    HttpShared& s = *t.shared;
    const HttpOptions& o = s.options;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Checked first, since a cancelled transfer would otherwise be reported as a transport error.
    // The abort code is what curl gives when OnProgress returns 1.
    if (s.cancelled.load() || code == CURLE_ABORTED_BY_CALLBACK) {
      Complete(t.shared, Failed("cancelled"));
      return;
    }
    if (t.stalled) {
      Complete(t.shared, Failed(fmt::format("stalled: no data for {} ms from {} (received {} bytes)", o.stallTimeoutMs,
                                            s.url, t.body.size()),
                                status));
      return;
    }
    if (code != CURLE_OK) {
      // The status is passed on even here: a body cut short after the headers can report 200 while
      // success stays false.
      Complete(t.shared, Failed(TransportError(t, code), status));
      return;
    }
    if (status < 200 || status > 299) {
      HttpResponse r = Failed(fmt::format("HTTP {} for {}", status, s.url), status);
      // The body of an error reply is kept, so a 404 still carries the server's text beside its
      // status and message.
      r.body = std::move(t.body);
      Complete(t.shared, std::move(r));
      return;
    }
    HttpResponse r;
    r.success = true;
    r.status = status;
    r.body = std::move(t.body);
    Complete(t.shared, std::move(r));
  }

  static std::string TransportError(Transfer& t, CURLcode code) {
    HttpShared& s = *t.shared;
    const HttpOptions& o = s.options;
    // curl may leave the buffer empty, in which case its general text for the code is used.
    std::string detail = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
        // A connect time of 0 is read as never connected, and the shorter limit is named: connect
        // 10000 with total 3000 reports 3000 ms.
        if (connected == 0) {
          long ms = o.totalTimeoutMs > 0 ? std::min(o.connectTimeoutMs, o.totalTimeoutMs) : o.connectTimeoutMs;
          return fmt::format("timed out after {} ms connecting to {}", ms, s.url);
        }
        return fmt::format("timed out after {} ms fetching {} (received {} bytes)", o.totalTimeoutMs, s.url,
                           t.body.size());
      }
      case CURLE_PARTIAL_FILE: {
        curl_off_t expected = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        if (expected >= 0)
          return fmt::format("body cut short: received {} of {} bytes from {}", t.body.size(), expected, s.url);
        return fmt::format("body cut short: received {} bytes from {}", t.body.size(), s.url);
      }
      case CURLE_FILESIZE_EXCEEDED:
        return fmt::format("body larger than the {} limit from {}", FormatLimit(o.maxBodyBytes), s.url);
      case CURLE_WRITE_ERROR:
        // OnBody returning 0 surfaces as this code; other write errors fall through to the general
        // message.
        if (t.overLimit)
          return fmt::format("body larger than the {} limit from {}", FormatLimit(o.maxBodyBytes), s.url);
        break;
      case CURLE_TOO_MANY_REDIRECTS:
        return fmt::format("more than {} redirects from {}", o.maxRedirects, s.url);
      case CURLE_UNSUPPORTED_PROTOCOL:
        return fmt::format("refused a scheme other than http or https from {}: {}", s.url, detail);
      case CURLE_COULDNT_RESOLVE_HOST:
        return fmt::format("could not resolve the host of {}: {}", s.url, detail);
      case CURLE_COULDNT_CONNECT:
        return fmt::format("could not connect to {}: {}", s.url, detail);
      default:
        break;
    }
    return fmt::format("{} for {}: {}", curl_easy_strerror(code), s.url, detail);
  }

  std::mutex mutex_;  // guards incoming_, stop_, thread_ start and the wake-up of multi_
  std::deque<std::shared_ptr<HttpShared>> incoming_;
  bool stop_ = false;
  CURLM* multi_ = nullptr;
  std::thread thread_;
};

const HttpResponse& EmptyResponse() {
  static const HttpResponse empty;
  return empty;
}

}  // namespace

HttpRequest HttpRequest::Get(std::string url, HttpOptions options) {
  auto s = std::make_shared<HttpShared>();
  s->url = std::move(url);
  s->options = options;
  std::string scheme = SchemeOf(s->url);
  if (scheme != "http" && scheme != "https") {
    std::string why = scheme.empty() ? fmt::format("not an http or https URL: \"{}\"", s->url)
                                     : fmt::format("unsupported scheme \"{}\" in {}: only http and https are fetched",
                                                   scheme, s->url);
    // A refused URL is posted like any other outcome and never reaches the engine.
    Complete(s, Failed(std::move(why)));
    return HttpRequest(s);
  }
  HttpEngine::Instance().Submit(s);
  return HttpRequest(s);
}

bool HttpRequest::IsDone() const { return shared_ && shared_->done; }

const HttpResponse& HttpRequest::Response() const { return shared_ ? shared_->response : EmptyResponse(); }

std::uint64_t HttpRequest::DownloadedBytes() const { return shared_ ? shared_->downloaded.load() : 0; }

std::uint64_t HttpRequest::TotalBytes() const { return shared_ ? shared_->total.load() : 0; }

void HttpRequest::Cancel() {
  // Only the first call wakes the engine. Once the request is done, setting the flag no longer
  // changes the response.
  if (!shared_ || shared_->cancelled.exchange(true)) return;
  HttpEngine::Instance().Wake();
}

Task<HttpResponse> HttpRequest::AsTask() const {
  if (!shared_) return Task<HttpResponse>::FromException(std::make_exception_ptr(InvalidOperation("empty request")));
  if (shared_->done) return Task<HttpResponse>::FromResult(shared_->response);
  // Callers that come before completion share one source, and later ones get a ready task. Neither
  // done nor completion has a lock, so call this on the main thread.
  if (!shared_->completion) shared_->completion.emplace();
  return shared_->completion->GetTask();
}

// Parameters are taken by value because the coroutine can outlive the caller's arguments.
Task<HttpResponse> HttpGet(std::string url, HttpOptions options, CancellationToken token) {
  HttpRequest request = HttpRequest::Get(std::move(url), options);
  // The registration stays in the coroutine frame across the await, and the captured handle shares
  // the request's state, so a cancel reaches the awaited request.
  auto registration = token.Register([request]() mutable { request.Cancel(); });
  co_return co_await request.AsTask();
}

}  // namespace platform
