#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/activity/ActivityInfo.h"
#include "platform/base/JsonBinder.h"

namespace Vantor::ActivityBridge {

// The start document as the framework reads it: "base_cdn_path" and "activity_info". Other
// keys are ignored; a missing key leaves its property empty.
template <class T>
class ActivityStartPayload {
  static_assert(std::is_base_of_v<::Vantor::ActivityBridge::ActivityInfo, T>);

 public:
  ActivityStartPayload(std::string baseCdnPath, T activityInfo)
      : baseCdnPath_(std::move(baseCdnPath)), activityInfo_(std::move(activityInfo)) {}

  const std::string& BaseCdnPath() const { return baseCdnPath_; }
  const T& ActivityInfo() const { return activityInfo_; }

 private:
  std::string baseCdnPath_;
  T activityInfo_;
};

// A real start document is a few kilobytes. Past this size it is refused before it is read, as
// a document that cannot be read: a bound on the memory a read may take, far above any level.
inline constexpr std::size_t kMaxStartDocumentBytes = std::size_t{64} << 20;

namespace detail {

struct StartDocumentParts {
  std::string baseCdnPath;
  // Null when missing. Without keepActivityInfo only its kind is kept (an empty object or array).
  platform::JsonValue activityInfo;
};

// Reads the framework's two keys without throwing. False, with an error, for a text that is not
// JSON or not an object, or one longer than kMaxStartDocumentBytes; true with no parts for an
// empty text or the JSON null. Without keepActivityInfo the text is read from the parser's
// events and nothing of "activity_info" is kept but its kind.
bool ReadStartDocument(std::string_view text, std::optional<StartDocumentParts>& out, std::string& error,
                       bool keepActivityInfo = true);

template <class T, class = void>
struct HasJsonSchema : std::false_type {};
template <class T>
struct HasJsonSchema<T, std::void_t<decltype(platform::JsonSchema<T>::Describe)>> : std::true_type {};

}  // namespace detail

// Reads a start document; none (and true) for an empty text or the JSON null. An info type
// with a JsonSchema is bound from "activity_info"; one without only needs it to be an object
// or missing.
template <class T>
bool ReadActivityStartPayload(std::string_view text, std::optional<ActivityStartPayload<T>>& out, std::string& error) {
  out.reset();
  std::optional<detail::StartDocumentParts> parts;
  if (!detail::ReadStartDocument(text, parts, error, detail::HasJsonSchema<T>::value)) return false;
  if (!parts) return true;
  T info{};
  if constexpr (detail::HasJsonSchema<T>::value) {
    auto read = platform::BindJson<T>(parts->activityInfo);
    if (!read.ok) {
      error = read.error;
      return false;
    }
    if (read.value) info = std::move(*read.value);
  } else if (!parts->activityInfo.is_null() && !parts->activityInfo.is_object()) {
    error = "Cannot read " + std::string(parts->activityInfo.type_name()) + " as the activity info. Path 'activity_info'.";
    return false;
  }
  out.emplace(std::move(parts->baseCdnPath), std::move(info));
  return true;
}

}  // namespace Vantor::ActivityBridge
