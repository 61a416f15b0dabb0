#pragma once

#include <deque>
#include <optional>
#include <string>

#include "host/bridge/MarshalledMessage.h"
#include "platform/base/Event.h"
#include "platform/routines/Task.h"
#include "platform/scene/Component.h"

namespace Mirelo::FlutterUtilities {

// The message protocol with the host. Lives on the persistent bridge object (beside
// ActivityLauncher and LoggingBridge), to which the host plugin delivers "ReceiveMessage".
// Until the host says "flutter-ready" nothing but scene-load reports leaves: typed messages
// and ready-made JSON texts wait in two queues, flushed in that order.
class FlutterBridge : public platform::Component {
  QV_COMPONENT(FlutterBridge)
 public:
  static void Register();

  // The name apps give the bridge object, which the host addresses.
  static constexpr const char* kBridgeObjectName = "FlutterBridge";
  static constexpr const char* kReceiveMethod = "ReceiveMessage";

  // Wake: notes the start time, keeps the object across scene loads, reports every scene load
  // to the host from now on, and queues "flutter-bridge-awake".
  void OnCreate() override;
  void OnStart() override;

  // The host's entry point; handled on its own, the plugin does not wait for it.
  void ReceiveMessage(const std::string& text);
  // The same, as a task that ends when the message has been handled (tests, the stdio host).
  platform::Task<> ReceiveMessageAsync(std::string text);

  // Stamps the message with "lumo_timestamp_ms" unless it has one, then sends it, or queues it
  // until the host is ready. It is written to JSON when it is stamped.
  void SendMessage(const MarshalledMessage& message);
  // Sends a ready-made JSON text, or queues it after the typed messages.
  void SendPreserializedMessage(std::string json);
  // The completion callback handed to the launcher: sends "flutter-bridge-activity-completed".
  platform::Task<> OnActivityCompleted();

  // Whole milliseconds since wake, on the real-time clock, rounded half to even.
  int GetElapsedMs() const;

  // The last host message the bridge did not handle itself.
  const std::optional<MarshalledMessage>& LastReceivedMessage() const { return *lastReceivedMessage_; }
  // Raised with every such message.
  platform::Event<const MarshalledMessage&>& MessageReceived() { return *messageReceived_; }

  bool IsFlutterReady() const { return *_isFlutterReady; }

 private:
  platform::Task<> CatalogReply(std::optional<std::string> addressablesBasePath);
  void Flush();
  // Passes a JSON text to the host; a plugin that cannot be found is logged with the text.
  static void SendToHost(const std::string& json);
  MessagePayload Stamped() const;

  float _lumoStartTime = 0;  // real-time clock at wake, seconds
  platform::Transient<bool> _isFlutterReady;  // never goes back to false
  platform::Transient<std::deque<std::string>> _messageQueue;  // typed messages, written when queued
  platform::Transient<std::deque<std::string>> _rawJsonQueue;
  platform::Transient<std::optional<MarshalledMessage>> lastReceivedMessage_;
  platform::Transient<platform::Event<const MarshalledMessage&>> messageReceived_;
  platform::Transient<platform::Subscription> sceneLoaded_;
  platform::Transient<bool> keepAtStart_;  // woken while a scene was being built
};

}  // namespace Mirelo::FlutterUtilities
