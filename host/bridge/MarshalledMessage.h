#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "host/bridge/MessagePayload.h"
#include "platform/base/Failure.h"

namespace Mirelo::FlutterUtilities {

// A host message that could not be read (not JSON, too deep, a value that is not text).
class MessageReadFailure : public platform::Failure {
 public:
  using Failure::Failure;
};

// A built-in action whose payload, or one of its keys, is missing.
class MissingPayloadKey : public platform::Failure {
 public:
  using Failure::Failure;
};

class MarshalledMessage;

enum class MessageReadStatus {
  Message,     // an envelope was read
  NoEnvelope,  // an empty text or the JSON null: nothing to handle
  Failed,      // not an envelope; `failure` says why
};

struct MessageRead;

// The envelope of every host message, both ways: an action name and text arguments; a nested
// document travels as one text value. Other parts may derive their own envelopes from it.
class MarshalledMessage {
 public:
  MarshalledMessage() = default;
  MarshalledMessage(std::string action, MessagePayload payload) : Action(std::move(action)), Payload(std::move(payload)) {}
  MarshalledMessage(const MarshalledMessage&) = default;
  MarshalledMessage(MarshalledMessage&&) = default;
  MarshalledMessage& operator=(const MarshalledMessage&) = default;
  MarshalledMessage& operator=(MarshalledMessage&&) = default;
  virtual ~MarshalledMessage() = default;

  std::optional<std::string> Action;      // "action"; none when the host sent none
  std::optional<MessagePayload> Payload;  // "payload"; none when the host sent none

  // Compact JSON: "action" then "payload", payload keys in their order, every value a JSON
  // string (null for a missing one), standard escaping, nothing else changed.
  // {"action":"flutter-bridge-ready","payload":{"lumo_timestamp_ms":"1532"}}
  virtual std::string ToJson() const;

  // Room for a start document at its own size bound even with many of its characters escaped;
  // a longer text fails unread. A bound on the memory a read may take, far above real messages.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{128} << 20;

  // Reads a host message without throwing. Keys match "action" and "payload" exactly, or else
  // in any letter case; other keys are ignored. A number or boolean reads as its JSON text;
  // an object or array where a text belongs fails the message. Nesting and length are limited.
  static MessageRead Read(std::string_view text);

  // The payload value of a key; null, with `failure` set, when there is no payload or no such
  // key. A key that is there with a missing value gives a missing value, not a failure.
  const MessagePayload::Value* FindRequired(std::string_view key, std::exception_ptr& failure) const;
};

struct MessageRead {
  MessageReadStatus status = MessageReadStatus::NoEnvelope;
  MarshalledMessage message;
  std::exception_ptr failure;  // set when Failed
};

}  // namespace Mirelo::FlutterUtilities
