/*
 * Splits a byte stream into lines across reads of any size. ReadHostLines polls the descriptor and
 * passes each chunk to Feed, which appends up to each newline and has EndLine hand the line to the
 * sink, on the reading thread. An unfinished line, or the count of one being skipped, carries over
 * to the next chunk.
 */
#include "apps/quorvel/HostLineReader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvel_app {

namespace {
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
constexpr std::size_t kFirstCapacity = 4096;
constexpr int kPollMs = 100;
}  // namespace

HostLineReader::HostLineReader(std::size_t maxLineBytes) : maxLineBytes_(std::max<std::size_t>(maxLineBytes, 1)) {}

void HostLineReader::Feed(std::string_view bytes, const Sink& sink) {
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    Append(bytes.substr(0, newline));
    if (newline == std::string_view::npos) return;
    EndLine(sink);
    bytes.remove_prefix(newline + 1);
  }
}

void HostLineReader::Finish(const Sink& sink) { EndLine(sink); }

void HostLineReader::Append(std::string_view part) {
  if (overLimit_ > 0) {
    overLimit_ += part.size();
    return;
  }
  const std::size_t needed = line_.size() + part.size();
  if (needed > maxLineBytes_) {
    overLimit_ = needed;
    // Swapping with a temporary frees the buffer; clear() could keep its capacity during the skip.
    std::string().swap(line_);
    return;
  }
  if (needed > line_.capacity()) {
    // A fresh string given exactly the capacity asked for: growing in place may round past it.
    std::string grown;
    // Doubling limits repeated copying, up to the cap: with a limit of 10000, small appends
    // reserve 4096, 8192, then 10000.
    grown.reserve(std::min(std::max({needed, 2 * line_.capacity(), kFirstCapacity}), maxLineBytes_));
    grown.append(line_);
    line_.swap(grown);
  }
  line_.append(part);
}

void HostLineReader::EndLine(const Sink& sink) {
  if (overLimit_ > 0) {
    const std::size_t dropped = overLimit_;
    overLimit_ = 0;
    sink(Delivery{std::string(), dropped});
    return;
  }
  // Append has already counted the "\r": with a limit of 4, "abcd\r" is dropped as 5 bytes.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.empty()) return;
  std::string message;
  message.swap(line_);
  sink(Delivery{std::move(message), 0});
}

bool ReadHostLines(int fd, HostLineReader& reader, const std::atomic<bool>& stop, const HostLineReader::Sink& sink) {
  std::string chunk(kReadChunk, '\0');
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR) break;
    // A timeout or an interrupted poll goes back to check `stop`.
    if (ready <= 0) continue;
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reader.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)), sink);
  }
  // After a stop, a partial line stays undelivered, even if the input has just ended.
  if (stop) return false;
  reader.Finish(sink);
  return true;
}

}  // namespace quorvel_app
