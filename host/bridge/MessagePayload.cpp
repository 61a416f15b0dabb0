/*
 * Keeps the entries in a vector that grows only through Set and is searched from the front, so
 * insertion order survives and no key is stored twice.
 */
#include "host/bridge/MessagePayload.h"

#include <algorithm>
#include <utility>

namespace Mirelo::FlutterUtilities {

MessagePayload::MessagePayload(std::initializer_list<Entry> entries) {
  // A repeated key takes its last value at its first place: a=1, b=2, a=3 gives a=3, b=2.
  for (const auto& e : entries) Set(e.first, e.second);
}

void MessagePayload::Set(std::string key, Value value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  // Growing the vector can move the entries, which invalidates pointers that Find returned
  // earlier.
  entries_.emplace_back(std::move(key), std::move(value));
}

const MessagePayload::Value* MessagePayload::Find(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

MessagePayload::Value* MessagePayload::Find(std::string_view key) {
  return const_cast<Value*>(std::as_const(*this).Find(key));
}

bool MessagePayload::Remove(std::string_view key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

}  // namespace Mirelo::FlutterUtilities
