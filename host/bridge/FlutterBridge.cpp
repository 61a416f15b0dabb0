/*
 * Carries messages between the host and the component's object. Outgoing ones are stamped, turned
 * into JSON and either sent or queued, depending on the ready flag; ready-made texts take the same
 * choice without a stamp. Incoming text is parsed and dispatched by its action, and what no branch
 * claims is stored and raised as an event. The catalog and activity work outlives the call that
 * began it, so those continuations hold a Ref to the bridge and check it before replying.
 */
#include "host/bridge/FlutterBridge.h"

#include <cmath>
#include <limits>
#include <utility>

#include "host/activity/ActivityLauncher.h"
#include "host/activity/AddressablesHandler.h"
#include "host/bridge/NativeAPI.h"
#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/embed/HostPlugin.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Mirelo::FlutterUtilities {
namespace {

constexpr const char* kTimestampKey = "lumo_timestamp_ms";

// Host actions, compared exactly.
constexpr const char* kFlutterReady = "flutter-ready";
constexpr const char* kCatalogDownload = "flutter-catalog-download";
constexpr const char* kActivityStart = "flutter-activity-start";
constexpr const char* kActivityCleanup = "flutter-activity-cleanup";

std::string TextOf(const MessagePayload::Value& value) { return value.value_or(std::string()); }

void LogUnhandled(std::exception_ptr failure) {
  platform::Log::Error("Could not parse Flutter message: {}", platform::FailureFullText(failure));
}

}  // namespace

void FlutterBridge::OnCreate() {
  // Must come before the awake message below, whose stamp is measured from this time.
  _lumoStartTime = platform::Time::RealtimeSinceStartupAsFloat();
  if (platform::World* world = GetWorld()) {
    // Moving the object out of a scene whose roots are still being woken would make the load
    // skip the next root, so inside a queue drain (where scene loads finish) it waits for start.
    if (world->InFrame() && world->CurrentPhase() == platform::FramePhase::Queue)
      *keepAtStart_ = true;
    else
      world->KeepAcrossLoads(Object());
    // Scene reports are never queued: they also go out before "flutter-ready".
    *sceneLoaded_ = world->SceneLoaded.Subscribe(
        [](const platform::Scene& scene, platform::LoadSceneMode mode) {
          // Only an unresolved call is reported here, with the call's own error kept as the cause.
          auto result = FlutterLumoIntegration::NativeAPI::OnSceneLoaded(scene, mode);
          if (result.status == platform::HostCallStatus::Unresolved)
            platform::LogFailure(std::make_exception_ptr(platform::InvalidOperation(
                "Could not report the scene load to Flutter: " + scene.Name(),
                std::make_exception_ptr(platform::Failure(result.error)))));
        },
        Life());
  }
  SendMessage(MarshalledMessage("flutter-bridge-awake", Stamped()));
}

void FlutterBridge::OnStart() {
  // Acts only when OnCreate put the move off; otherwise the object was already kept there.
  if (!*keepAtStart_) return;
  *keepAtStart_ = false;
  if (platform::World* world = GetWorld()) world->KeepAcrossLoads(Object());
}

int FlutterBridge::GetElapsedMs() const {
  // Single precision throughout, as the host's other clients stamp.
  const float elapsed = platform::Time::RealtimeSinceStartupAsFloat() - _lumoStartTime;
  // The tie rule makes 2.5 ms into 2 and 3.5 ms into 4.
  const float ms = std::nearbyint(elapsed * 1000.0f);  // ties to even in the default rounding mode
  // Written as a negation so that NaN, which fails every comparison, also ends here instead of
  // reaching the cast, where it would be undefined.
  if (!(ms >= static_cast<float>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  // The largest int becomes 2147483648 as a float, one more than an int holds, so equality has to
  // be caught too.
  if (ms >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(ms);
}

MessagePayload FlutterBridge::Stamped() const { return MessagePayload{{kTimestampKey, std::to_string(GetElapsedMs())}}; }

void FlutterBridge::SendMessage(const MarshalledMessage& message) {
  // The caller's message is const and stays unstamped; the stamp goes into this copy.
  MarshalledMessage stamped = message;
  if (!stamped.Payload) stamped.Payload.emplace();
  // A queued message keeps the stamp of the moment it was queued.
  if (!stamped.Payload->Contains(kTimestampKey)) stamped.Payload->Set(kTimestampKey, std::to_string(GetElapsedMs()));
  std::string json = stamped.ToJson();
  if (*_isFlutterReady)
    SendToHost(json);
  else
    _messageQueue->push_back(std::move(json));
}

void FlutterBridge::SendPreserializedMessage(std::string json) {
  // The text goes out exactly as given, so a caller that wants a timestamp must write it in, as
  // LoggingBridge does.
  if (*_isFlutterReady)
    SendToHost(json);
  else
    _rawJsonQueue->push_back(std::move(json));
}

void FlutterBridge::SendToHost(const std::string& json) {
  auto result = FlutterLumoIntegration::NativeAPI::SendMessageToFlutter(json);
  if (result.status != platform::HostCallStatus::Unresolved) return;  // a failed call was logged there
  platform::LogFailure(std::make_exception_ptr(platform::InvalidOperation(
      "Could not send data to Flutter:\n" + json, std::make_exception_ptr(platform::Failure(result.error)))));
}

void FlutterBridge::Flush() {
  // Typed messages first, then the ready-made texts (the log lines), each in arrival order.
  while (!_messageQueue->empty()) {
    // Each entry is taken off the queue before it is sent, so a send that throws or leads back
    // into Flush cannot send it twice.
    std::string json = std::move(_messageQueue->front());
    _messageQueue->pop_front();
    SendToHost(json);
  }
  while (!_rawJsonQueue->empty()) {
    std::string json = std::move(_rawJsonQueue->front());
    _rawJsonQueue->pop_front();
    SendToHost(json);
  }
}

platform::Task<> FlutterBridge::OnActivityCompleted() {
  SendMessage(MarshalledMessage("flutter-bridge-activity-completed", Stamped()));
  return platform::Task<>::Completed();
}

// The text is copied into the task's by-value parameter, so the caller's string may go away while
// the task is suspended. The dropped task loses no ordinary handling error, since the coroutine
// catches and logs it.
void FlutterBridge::ReceiveMessage(const std::string& text) { platform::Forget(ReceiveMessageAsync(text)); }

platform::Task<> FlutterBridge::ReceiveMessageAsync(std::string text) {
  platform::Ref<FlutterBridge> self(this);
  // Shared by the lookups, which are handed it, and by the catch below, so both kinds of failure
  // end in the single log call at the bottom.
  std::exception_ptr failure;
  try {
    MessageRead read = MarshalledMessage::Read(text);
    // Has to be checked before the text is emptied, because this error quotes it.
    if (read.status == MessageReadStatus::NoEnvelope) {
      platform::Log::Error("Could not parse message as a Flutter command. Original message: " + text);
      co_return;
    }
    // The message now holds what the text said; a start document is not kept twice.
    std::string().swap(text);
    if (read.status == MessageReadStatus::Failed) {
      LogUnhandled(read.failure);
      co_return;
    }
    MarshalledMessage& message = read.message;
    const std::string action = message.Action.value_or(std::string());
    const bool hasAction = message.Action.has_value();

    if (hasAction && action == kFlutterReady) {
      *_isFlutterReady = true;
      // The flag is already set, so this goes straight out and reaches the host ahead of
      // everything Flush releases, "flutter-bridge-awake" included.
      SendMessage(MarshalledMessage("flutter-bridge-ready", Stamped()));
      Flush();
    } else if (hasAction && action == kCatalogDownload) {
      const auto* basePath = message.FindRequired("addressablesBasePath", failure);
      // The path is passed by value because the message dies with this coroutine, while the
      // catalog load may still be running.
      if (basePath) platform::Forget(CatalogReply(*basePath));
    } else if (hasAction && action == kActivityStart) {
      const auto* engineType = message.FindRequired("engineType", failure);
      // Each lookup runs only if the one before succeeded, so the first missing key is the one
      // reported, and a non-null cdnPath proves that all three were found.
      const auto* startResponse = engineType ? message.FindRequired("activityStartResponse", failure) : nullptr;
      const auto* cdnPath = startResponse ? message.FindRequired("addressablesBasePath", failure) : nullptr;
      if (cdnPath) {
        if (auto* launcher = GetComponent<FlutterLumoIntegration::ActivityLauncher>()) {
          // The start runs on by itself and is never answered.
          // The start document is moved on, not copied.
          std::string document = std::move(*message.Payload->Find("activityStartResponse")).value_or(std::string());
          // TextOf copies the other two values out of the message. The callback holds the Ref
          // rather than this, so an activity that ends after the bridge is gone gets a completed
          // task and sends nothing.
          launcher->StartActivity(TextOf(*engineType), std::move(document), TextOf(*cdnPath), [self] {
            return self ? self->OnActivityCompleted() : platform::Task<>::Completed();
          });
        }
      }
    } else if (hasAction && action == kActivityCleanup) {
      auto* launcher = GetComponent<FlutterLumoIntegration::ActivityLauncher>();
      // Caught below and logged; the host then gets no cleaned-up message.
      if (!launcher) throw platform::InvalidOperation("FlutterBridge: the bridge object has no ActivityLauncher");
      // The bridge may be destroyed during this wait, so members may be touched afterwards only
      // behind the check of self.
      co_await launcher->ExitActivity();
      // Answered also when no activity was present.
      if (self) SendMessage(MarshalledMessage("flutter-bridge-activity-cleaned-up", Stamped()));
    } else {
      *lastReceivedMessage_ = message;
      // Raised after the message is stored, so a handler that reads LastReceivedMessage sees this
      // one. An exception from a handler is logged by the catch below.
      messageReceived_->Raise(message);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) LogUnhandled(failure);
}

platform::Task<> FlutterBridge::CatalogReply(std::optional<std::string> addressablesBasePath) {
  platform::Ref<FlutterBridge> self(this);
  std::string action = "flutter-catalog-download-success";
  // Stays empty on success; both outcomes therefore carry the same three keys and differ in the
  // action and the error text.
  std::string error;
  try {
    co_await Vantor::ActivityBridge::AddressablesHandler::InitializeCatalog(addressablesBasePath.value_or(std::string()));
  } catch (...) {
    action = "flutter-catalog-download-failure";
    error = platform::FailureFullText(std::current_exception());
  }
  // If the bridge went away during the load, neither outcome is reported.
  if (!self) co_return;
  MessagePayload payload;
  payload.Set("addressablesBasePath", addressablesBasePath);
  // SendMessage finds this stamp and leaves it as it is.
  payload.Set(kTimestampKey, std::to_string(self->GetElapsedMs()));  // when the load has ended
  payload.Set("error", error);
  self->SendMessage(MarshalledMessage(action, std::move(payload)));
}

void FlutterBridge::Register() {
  platform::ComponentRegistry::Instance().Register<FlutterBridge>("FlutterBridge");
  // Binds the method to the name the host calls, so a change to kReceiveMethod must be matched on
  // the host's side.
  platform::HostPlugin::RegisterReceiver<FlutterBridge>(kReceiveMethod, &FlutterBridge::ReceiveMessage);
}

}  // namespace Mirelo::FlutterUtilities
