// Feeds arbitrary bytes to `quorvel host`'s line handling in pieces of varying size and checks
// every delivery against a plain split of the same bytes, and that the line buffer stays within
// its limit. What the bridge makes of the delivered texts is fuzz_receive_message's part.
// Input: byte 0 picks the line limit (64 << (b % 8) bytes), byte 1 the piece sizes; the rest
// is the input stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/quorvel/HostLineReader.h"

namespace {

using quorvel_app::HostLineReader;

struct Line {
  std::string message;
  std::size_t droppedBytes;
  bool operator==(const Line&) const = default;
};

// The same rules, written the plain way over the whole input at once.
std::vector<Line> SplitPlainly(std::string_view bytes, std::size_t limit) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view line = bytes.substr(0, newline);
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    if (line.size() > limit) {
      lines.push_back({std::string(), line.size()});
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back({std::string(line), 0});
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = std::size_t{64} << (data[0] % 8);
  std::uint32_t pieces = data[1] * 2654435761u + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  HostLineReader reader(limit);
  std::vector<Line> lines;
  const HostLineReader::Sink sink = [&lines](HostLineReader::Delivery d) {
    lines.push_back({std::move(d.message), d.droppedBytes});
  };
  for (std::size_t at = 0; at < input.size();) {
    pieces = pieces * 1103515245u + 12345u;
    const std::size_t piece = 1 + (pieces >> 16) % 97;
    reader.Feed(input.substr(at, piece), sink);
    at += piece;
    if (reader.BufferCapacity() > limit) __builtin_trap();
  }
  reader.Finish(sink);
  if (lines != SplitPlainly(input, limit)) __builtin_trap();
  return 0;
}
