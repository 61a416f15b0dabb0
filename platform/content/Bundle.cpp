/*
 * Packs files into one byte block and opens such a block for lookup. Read checks the header, the
 * index and each entry's range once, then fills a path table and keeps a share in the bytes; Find
 * relies on those checks and returns views into that block without copying. Write produces the
 * same layout, with the offsets running in entry order.
 */
#include "platform/content/Bundle.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/content/ContentJson.h"

namespace platform {

// Each failure writes `error` and returns null through the comma operator; on success `error` is
// left as it was, so callers must test the pointer.
std::shared_ptr<const Bundle> Bundle::Read(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string& error) {
  if (!bytes) return error = "no bytes", nullptr;
  const auto& b = *bytes;
  const std::size_t header = kMagic.size() + 4;
  // The size test comes first: it keeps memcmp and the four length bytes inside the buffer, and
  // b.size() - header below from wrapping.
  if (b.size() < header || std::memcmp(b.data(), kMagic.data(), kMagic.size()) != 0)
    return error = "not a bundle (bad header)", nullptr;
  const std::uint8_t* p = b.data() + kMagic.size();
  const std::size_t indexSize = std::size_t(p[0]) | std::size_t(p[1]) << 8 | std::size_t(p[2]) << 16 |
                                std::size_t(p[3]) << 24;
  if (indexSize > kMaxIndexBytes || indexSize > b.size() - header)
    return error = fmt::format("index of {} bytes does not fit a bundle of {} bytes", indexSize, b.size()), nullptr;

  nlohmann::json index;
  std::string parseError;
  if (!ParseContentJson(AsText({b.data() + header, indexSize}), index, parseError, {kMaxIndexBytes, 8}))
    return error = "bundle index: " + parseError, nullptr;
  auto it = index.find("entries");
  if (!index.is_object() || it == index.end() || !it->is_array()) return error = "bundle index has no entry list", nullptr;
  if (it->size() > kMaxEntries) return error = fmt::format("bundle index lists more than {} entries", kMaxEntries), nullptr;

  auto bundle = std::shared_ptr<Bundle>(new Bundle());
  bundle->dataStart_ = header + indexSize;
  const std::size_t dataSize = b.size() - bundle->dataStart_;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const auto& e = (*it)[i];
    auto path = e.is_object() ? e.find("path") : e.end();
    auto offset = e.is_object() ? e.find("offset") : e.end();
    auto size = e.is_object() ? e.find("size") : e.end();
    if (!e.is_object() || path == e.end() || !path->is_string() || offset == e.end() ||
        !offset->is_number_unsigned() || size == e.end() || !size->is_number_unsigned())
      return error = fmt::format("bundle index entry {} needs a path, an offset and a size", i), nullptr;
    const auto o = offset->get<std::uint64_t>();
    const auto s = size->get<std::uint64_t>();
    // Written without o + s, which could wrap for huge values: with 100 data bytes, offset 90 and
    // size 20, 20 > 10 refuses the entry.
    if (o > dataSize || s > dataSize - o)
      return error = fmt::format("entry '{}' ({} bytes at {}) lies outside the bundle's {} data bytes",
                                 path->get<std::string>(), s, o, dataSize),
             nullptr;
    if (!bundle->index_.emplace(path->get<std::string>(), Span{std::size_t(o), std::size_t(s)}).second)
      return error = fmt::format("bundle index lists '{}' twice", path->get<std::string>()), nullptr;
  }
  bundle->bytes_ = std::move(bytes);
  return bundle;
}

// Entries of 12 and 5 bytes get offsets 0 and 12. Paths must be unique and valid UTF-8: Read
// refuses a duplicate, and dump() throws on bad UTF-8.
std::vector<std::uint8_t> Bundle::Write(const std::vector<Entry>& entries) {
  nlohmann::json list = nlohmann::json::array();
  std::size_t offset = 0;
  for (const auto& e : entries) {
    list.push_back({{"path", e.path}, {"offset", offset}, {"size", e.bytes.size()}});
    offset += e.bytes.size();
  }
  const std::string index = nlohmann::json{{"entries", list}}.dump();
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  const auto n = static_cast<std::uint32_t>(index.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), index.begin(), index.end());
  for (const auto& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

bool Bundle::Find(std::string_view path, std::span<const std::uint8_t>& out) const {
  auto it = index_.find(std::string(path));
  if (it == index_.end()) return false;
  // The view is valid only while something still shares the byte block, so keep the bundle alive
  // while using it.
  out = std::span<const std::uint8_t>(bytes_->data() + dataStart_ + it->second.offset, it->second.size);
  return true;
}

}  // namespace platform
