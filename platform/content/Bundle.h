#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// A content bundle: a few files packed into one, so a download or a read fetches a group of
// assets at once. Layout (little-endian):
//   8 bytes  "QVBUNDL1"
//   4 bytes  length N of the index
//   N bytes  JSON index: {"entries":[{"path":"Config/A.json","offset":0,"size":12}, ...]}
//   data     the entries' bytes; offsets count from the first byte after the index
// Every offset and size is checked against the bytes actually there.
class Bundle {
 public:
  static constexpr std::string_view kMagic = "QVBUNDL1";
  static constexpr std::size_t kMaxIndexBytes = 16u << 20;
  static constexpr std::size_t kMaxEntries = 65536;

  // Null with a message when the bytes are not a well-formed bundle.
  static std::shared_ptr<const Bundle> Read(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string& error);

  struct Entry {
    std::string path;
    std::vector<std::uint8_t> bytes;
  };
  static std::vector<std::uint8_t> Write(const std::vector<Entry>& entries);

  // The bytes of one entry; false when the bundle has no such path.
  bool Find(std::string_view path, std::span<const std::uint8_t>& out) const;
  std::size_t EntryCount() const { return index_.size(); }
  std::size_t ByteSize() const { return bytes_ ? bytes_->size() : 0; }

 private:
  struct Span {
    std::size_t offset, size;
  };
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::size_t dataStart_ = 0;
  std::unordered_map<std::string, Span> index_;
};

}  // namespace platform
