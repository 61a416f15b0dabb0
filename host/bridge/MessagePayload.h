#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Mirelo::FlutterUtilities {

// The text-to-text arguments of a host message. Keys keep the order they were first added in,
// which is the order the host reads them; a value may be missing (written as JSON null).
class MessagePayload {
 public:
  using Value = std::optional<std::string>;
  using Entry = std::pair<std::string, Value>;

  MessagePayload() = default;
  MessagePayload(std::initializer_list<Entry> entries);

  // A new key goes last; an existing key keeps its place and takes the new value.
  void Set(std::string key, Value value);
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // The value of a key, or null when the key is not there.
  const Value* Find(std::string_view key) const;
  // The same, to move a large value out instead of copying it.
  Value* Find(std::string_view key);
  bool Remove(std::string_view key);

  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  friend bool operator==(const MessagePayload&, const MessagePayload&) = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace Mirelo::FlutterUtilities
