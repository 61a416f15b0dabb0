#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/content/ContentSystem.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

// A serialised reference to one asset: its key, or its guid (32 hex digits) from the catalog.
// Written in files as "Config/GameTuningConfig", {"key": "..."}, {"guid": "..."} or null.
struct ContentReference {
  std::string runtimeKey;

  // A key that could name an asset: not empty, not too long, no control characters. Whether a
  // catalog has it shows when loading.
  bool RuntimeKeyIsValid() const {
    if (runtimeKey.empty() || runtimeKey.size() > 1024) return false;
    for (char c : runtimeKey)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  }

  template <class T>
  ContentHandle<T> LoadAssetAsync(ContentSystem& content) const {
    return content.LoadAsset<T>(runtimeKey);
  }

  friend bool operator==(const ContentReference&, const ContentReference&) = default;
};

template <>
struct FieldCodec<ContentReference> {
  static bool Read(const nlohmann::json& v, ContentReference& out, FieldReader&, std::string& error) {
    out.runtimeKey.clear();
    if (v.is_null()) return true;
    if (v.is_string()) return out.runtimeKey = v.get<std::string>(), true;
    if (v.is_object() && v.size() == 1) {
      auto it = v.find("key");
      if (it == v.end()) it = v.find("guid");
      if (it != v.end() && it->is_string()) return out.runtimeKey = it->get<std::string>(), true;
    }
    error = "expected a content key, {\"key\": ...} or {\"guid\": ...}";
    return false;
  }
};

}  // namespace platform
