#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/scene/Component.h"

namespace platform {

enum class HostCallStatus {
  Done,        // the host took the call
  Failed,      // the plugin was found, the call itself failed
  Unresolved,  // no plugin could be found
};

struct HostCallResult {
  HostCallStatus status = HostCallStatus::Done;
  std::string error;  // why it failed; empty when done
  bool Ok() const { return status == HostCallStatus::Done; }
};

// The boundary to the host app that embeds the game (a mobile host over a C ABI, the stdio
// host, a recording double in tests).
//
// Outgoing: two calls, "onLumoMessage" with a JSON text and "onLumoSceneLoaded" with a scene's
// name, build index, loaded and valid flags. The implementation is found through an installed
// resolver, once, on first use; a failed resolution stays failed until another install. A
// failure to resolve or to call comes back as a result, never as a throw.
//
// Incoming: Deliver posts a message text to the main thread; at the next queue drain it calls
// the named receive method on the components of the named scene object, in arrival order.
class HostPlugin {
 public:
  virtual ~HostPlugin() = default;

  // Implementations return false with an error text when the host refused or lost the call.
  // A throw is also caught and reported as a failed call.
  virtual bool OnLumoMessage(const std::string& json, std::string& error) = 0;
  virtual bool OnLumoSceneLoaded(const std::string& sceneName, int buildIndex, bool isLoaded, bool isValid,
                                 std::string& error) = 0;

  // --- installation. Main thread.
  // Gives the plugin, or null with an error text.
  using Resolver = std::function<std::shared_ptr<HostPlugin>(std::string& error)>;
  // Replaces the way the plugin is found and forgets an earlier resolution.
  static void InstallResolver(Resolver resolver);
  // Installs a plugin that is already there.
  static void Install(std::shared_ptr<HostPlugin> plugin);
  // Back to nothing installed (tests, shutdown).
  static void Uninstall();
  // The plugin, resolved on the first call after an install; null (with the error) when it
  // cannot be resolved.
  static std::shared_ptr<HostPlugin> Resolve(std::string* error = nullptr);

  // --- outgoing calls. Main thread; never throw.
  static HostCallResult SendMessage(const std::string& json);
  static HostCallResult SendSceneLoaded(const std::string& sceneName, int buildIndex, bool isLoaded, bool isValid);

  // --- incoming messages
  // Registers a receive method of a component type; registering the pair again replaces it.
  template <class T>
  static void RegisterReceiver(std::string method, void (T::*fn)(const std::string&)) {
    static_assert(std::is_base_of_v<Component, T>);
    AddReceiver(std::move(method), std::type_index(typeid(T)), [fn](Component& c, const std::string& text) {
      auto* target = dynamic_cast<T*>(&c);
      if (!target) return false;
      (target->*fn)(text);
      return true;
    });
  }
  static void ClearReceivers();

  // Any thread. At the next drain, calls `methodName` with `text` on every component of the
  // first active object named `objectName` (find order) that registered it. A missing object
  // or method is logged as a warning and the message is dropped.
  static void Deliver(std::string objectName, std::string methodName, std::string text);

 private:
  using Receiver = std::function<bool(Component&, const std::string&)>;
  static void AddReceiver(std::string method, std::type_index type, Receiver receiver);
  static void DeliverNow(const std::string& objectName, const std::string& methodName, const std::string& text);
};

}  // namespace platform
