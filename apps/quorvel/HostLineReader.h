#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel_app {

// Turns the bytes of `quorvel host`'s standard input into host messages, one per line, holding
// at most the line limit of any line: the rest of an over-long line is skipped as it streams in
// and never buffered. Rules:
//  - a line ends at "\n"; one "\r" before it is dropped; blank lines are skipped;
//  - an unterminated last line counts when the input ends (Finish);
//  - a line of more bytes than the limit (before its "\n") becomes an empty message, which the
//    bridge reports as an unreadable message, and the delivery says how many bytes were dropped;
//  - a delivered line takes the buffer with it, so nothing of it stays held here.
class HostLineReader {
 public:
  // The start document travels inside one line and has no size limit of its own, so the limit
  // only guards against a runaway writer: 256 MiB.
  static constexpr std::size_t kMaxLineBytes = std::size_t{256} << 20;

  struct Delivery {
    std::string message;           // for the bridge's receive method
    std::size_t droppedBytes = 0;  // an over-long line's length (its message is empty), else 0
  };
  using Sink = std::function<void(Delivery)>;

  explicit HostLineReader(std::size_t maxLineBytes = kMaxLineBytes);

  void Feed(std::string_view bytes, const Sink& sink);
  // The input has ended: a last line without "\n" is delivered.
  void Finish(const Sink& sink);

  std::size_t MaxLineBytes() const { return maxLineBytes_; }
  // The memory held for the line being read; never above the limit.
  std::size_t BufferCapacity() const { return line_.capacity(); }

 private:
  void Append(std::string_view part);
  void EndLine(const Sink& sink);

  std::size_t maxLineBytes_;
  std::string line_;          // the line read so far, while it is within the limit
  std::size_t overLimit_ = 0;  // while skipping an over-long line: its bytes so far, else 0
};

// Reads `fd` into `reader` until the input ends or fails (then Finish runs and the result is
// true) or `stop` is set (false). `stop` is seen within a tenth of a second.
bool ReadHostLines(int fd, HostLineReader& reader, const std::atomic<bool>& stop, const HostLineReader::Sink& sink);

}  // namespace quorvel_app
