/*
 * Turns a bridge envelope into JSON text and back. Read checks the size, parses the text into a
 * tree, then lifts the action and the payload entries out of it through ReadText. A step that goes
 * wrong ends in Fail, which packs the reason into an exception pointer instead of throwing. ToJson
 * builds its text by hand, so payload keys come out in stored order. FindRequired reports a
 * missing argument in the same pointer style.
 */
#include "host/bridge/MarshalledMessage.h"

#include <fmt/format.h>

#include "host/bridge/JsonEscape.h"
#include "platform/base/JsonBinder.h"
#include "platform/base/TextForms.h"

namespace Mirelo::FlutterUtilities {
namespace {

// An envelope is two levels deep; the limit leaves room for extra keys the host may add.
constexpr int kMaxEnvelopeDepth = 32;

const char* KindOf(const platform::JsonValue& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  if (v.is_string()) return "a text";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number()) return "a number";
  return "null";
}

MessageRead Fail(std::string message) {
  MessageRead r;
  r.status = MessageReadStatus::Failed;
  r.failure = std::make_exception_ptr(MessageReadFailure(message));
  return r;
}

// A text value: strings as they are (moved out of the tree, which is dropped after the read),
// numbers and booleans as their JSON text, null as missing.
bool ReadText(platform::JsonValue& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (v.is_string()) {
    out = std::move(v.get_ref<std::string&>());
    return true;
  }
  if (v.is_number() || v.is_boolean()) {
    out = v.dump();
    return true;
  }
  return false;
}

}  // namespace

std::string MarshalledMessage::ToJson() const {
  std::string out;
  out.reserve(64);
  out += "{\"action\":";
  AppendJsonStringOrNull(out, Action);
  out += ",\"payload\":";
  // An absent payload is written as null and an empty one as {}. Read keeps the two apart as well.
  if (!Payload) {
    out += "null";
  } else {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : *Payload) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, std::string_view(key));
      out += ':';
      AppendJsonStringOrNull(out, value);
    }
    out += '}';
  }
  out += '}';
  return out;
}

MessageRead MarshalledMessage::Read(std::string_view text) {
  // Checked before parsing, so an oversized text never costs the memory of a tree.
  if (text.size() > kMaxMessageBytes)
    return Fail(fmt::format("The host message is {} bytes long; a host message may be at most {} bytes.", text.size(),
                            kMaxMessageBytes));
  // Blank text, like the JSON null below, returns a default result whose status is NoEnvelope,
  // which is not a failure.
  if (platform::Trim(text).empty()) return {};
  platform::JsonValue root;
  std::string error;
  if (!platform::ParseJson(text, root, error, kMaxEnvelopeDepth)) return Fail(error);
  if (root.is_null()) return {};
  if (!root.is_object()) return Fail(std::string("Cannot read ") + KindOf(root) + " as a message.");

  MessageRead result;
  // Set before the members are read. A later error returns a new Fail result, so a half-filled
  // message never leaves here.
  result.status = MessageReadStatus::Message;
  if (auto* action = platform::FindMemberIgnoreCase(root, "action")) {
    if (!ReadText(*action, result.message.Action))
      return Fail(std::string("Cannot read ") + KindOf(*action) + " as a text. Path 'action'.");
  }
  if (auto* payload = platform::FindMemberIgnoreCase(root, "payload"); payload && !payload->is_null()) {
    if (!payload->is_object()) return Fail(std::string("Cannot read ") + KindOf(*payload) + " as a payload. Path 'payload'.");
    MessagePayload values;
    for (auto it = payload->begin(); it != payload->end(); ++it) {
      std::optional<std::string> value;
      if (!ReadText(it.value(), value))
        return Fail(std::string("Cannot read ") + KindOf(it.value()) + " as a text. Path 'payload." + it.key() + "'.");
      // For {"a":1,"b":null} this stores "1" under a and a missing value under b, so Find still
      // finds b.
      values.Set(it.key(), std::move(value));
    }
    result.message.Payload = std::move(values);
  }
  return result;
}

// The result points into Payload, so it must not be used after the payload changes. On success
// `failure` is left as it was; callers should test the returned pointer.
const MessagePayload::Value* MarshalledMessage::FindRequired(std::string_view key, std::exception_ptr& failure) const {
  if (!Payload) {
    failure = std::make_exception_ptr(MissingPayloadKey("The message has no payload."));
    return nullptr;
  }
  const auto* value = Payload->Find(key);
  if (!value)
    failure = std::make_exception_ptr(
        MissingPayloadKey("The given key '" + std::string(key) + "' was not present in the payload."));
  return value;
}

}  // namespace Mirelo::FlutterUtilities
