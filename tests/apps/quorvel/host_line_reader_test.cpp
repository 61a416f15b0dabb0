/*
 * Checks how HostLineReader turns a stream of bytes into lines, first by feeding it directly and
 * then through a pipe read on another thread. Feed takes pieces of any size and hands finished
 * lines to the sink, while Finish hands over what is left at the end. A line above the limit
 * arrives as a count of dropped bytes with no text. ReadHostLines drives the same reader from a
 * file descriptor until the input ends or the stop flag is set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "apps/quorvel/HostLineReader.h"

namespace {

using quorvel_app::HostLineReader;

// Each delivery as its message, or "<dropped N>" for an over-long line.
std::vector<std::string> Read(HostLineReader& reader, const std::vector<std::string>& pieces) {
  std::vector<std::string> out;
  const HostLineReader::Sink sink = [&out](HostLineReader::Delivery d) {
    out.push_back(d.droppedBytes > 0 ? "<dropped " + std::to_string(d.droppedBytes) + ">" : d.message);
  };
  for (const auto& piece : pieces) reader.Feed(piece, sink);
  // Without this call an unterminated last line would stay in the reader: "one\ntwo" would give
  // only "one".
  reader.Finish(sink);
  return out;
}

TEST(HostLineReader, SplitsLinesAndAnswersOverLongOnesWhateverThePieces) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
  };
  const std::string atLimit(64, 'a');
  // The counts show what belongs to a dropped line: 64 bytes of 'a' plus "b" give 65, so the
  // newline is left out, while 1000 bytes of 'x' plus "\r" give 1001, so the carriage return is
  // counted.
  const std::vector<Case> cases = {
      {"lines", "{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}},
      {"carriage returns and blank lines", "one\r\n\r\n\ntwo\r\n", {"one", "two"}},
      {"an unterminated last line", "one\ntwo", {"one", "two"}},
      {"a line at the limit", atLimit + "\n", {atLimit}},
      {"a line one over the limit", atLimit + "b\nnext\n", {"<dropped 65>", "next"}},
      {"a long line, then the process keeps reading", std::string(1000, 'x') + "\r\nnext", {"<dropped 1001>", "next"}},
      {"an over-long last line", "first\n" + std::string(70, 'x'), {"first", "<dropped 70>"}},
  };
  for (const auto& c : cases) {
    // Whole, byte by byte, and in pieces of 7 bytes: the pieces never change the lines.
    for (std::size_t piece : {c.input.size(), std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      std::vector<std::string> pieces;
      // The step is the piece size, so an empty input would make the first size 0 and loop
      // forever; each case needs at least one byte.
      for (std::size_t at = 0; at < c.input.size(); at += piece) pieces.push_back(c.input.substr(at, piece));
      HostLineReader reader(64);
      EXPECT_EQ(Read(reader, pieces), c.expected);
    }
  }
}

TEST(HostLineReader, NeverHoldsMoreThanItsLimitAndLetsGoOfWhatItDelivers) {
  constexpr std::size_t kLimit = 64 * 1024;
  HostLineReader reader(kLimit);
  std::vector<HostLineReader::Delivery> got;
  const HostLineReader::Sink sink = [&got](HostLineReader::Delivery d) { got.push_back(std::move(d)); };

  // A line of 100 times the limit, streamed in pieces of uneven size.
  const std::string piece(1000, 'z');
  std::size_t fed = 0;
  for (int i = 0; fed < 100 * kLimit; ++i) {
    // Sizes run from 1000 down to 988 and start again, so piece ends fall at shifting places
    // relative to the limit.
    const std::string_view part = std::string_view(piece).substr(0, 1000 - i % 13);
    reader.Feed(part, sink);
    fed += part.size();
    // Checks the capacity, which is memory really held, after each piece, including the many that
    // arrive once the line is already too long.
    ASSERT_LE(reader.BufferCapacity(), kLimit) << "after " << fed << " bytes";
  }
  reader.Feed("\n", sink);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, "");
  EXPECT_EQ(got[0].droppedBytes, fed);
  // An empty std::string may report a small capacity of its own, so the bound is 64 and not 0.
  EXPECT_LE(reader.BufferCapacity(), 64u) << "the dropped line's buffer is let go";

  // A line just within the limit is delivered whole and takes its buffer along.
  reader.Feed(std::string(kLimit, 'y'), sink);
  EXPECT_LE(reader.BufferCapacity(), kLimit);
  reader.Feed("\n", sink);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].message.size(), kLimit);
  EXPECT_EQ(got[1].droppedBytes, 0u);
  EXPECT_LE(reader.BufferCapacity(), 64u);
}

TEST(HostLineReader, ReadsAPipeToItsEndOrUntilStopped) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<std::string> lines;
  const HostLineReader::Sink sink = [&lines](HostLineReader::Delivery d) { lines.push_back(d.message); };
  std::atomic<bool> stop{false};
  // A plain bool is enough: the reading thread writes it, and the test reads it only after join().
  bool ended = false;
  HostLineReader reader;
  std::thread thread([&] { ended = quorvel_app::ReadHostLines(fds[0], reader, stop, sink); });
  const std::string text = "{\"action\":\"flutter-ready\"}\nlast";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // Closing the write end is what gives the reader its end of input; without it join() would wait
  // forever, as stop is still false.
  close(fds[1]);
  thread.join();
  close(fds[0]);
  EXPECT_TRUE(ended);
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"action\":\"flutter-ready\"}", "last"}));

  // With the input still open, a stop ends the reading, and nothing more is delivered.
  ASSERT_EQ(pipe(fds), 0);
  lines.clear();
  std::thread open([&] { ended = quorvel_app::ReadHostLines(fds[0], reader, stop, sink); });
  ASSERT_EQ(write(fds[1], "partial", 7), 7);
  // The write end is still open, so only the flag can end the reading. "partial" has no newline,
  // so whether or not the thread has read it by now, no line may come out.
  stop = true;
  open.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
