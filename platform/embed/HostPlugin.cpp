/*
 * Finds the host plugin on first use through an installed resolver, remembers the outcome in one
 * static record, and turns outgoing calls into results. A send goes through Call, which resolves
 * first and then maps a refusal or a throw to a failed result. Incoming texts go the other way:
 * Deliver queues them, and DeliverNow later matches the components of the named object against the
 * receiver list. Neither the record nor the list has a lock, so both are for the main thread.
 */
#include "platform/embed/HostPlugin.h"

#include <exception>
#include <vector>

#include "platform/base/Failure.h"
#include "platform/base/Log.h"
#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace platform {
namespace {

// Main thread only: a resolver may log, and the log forwarder sends through here again.
struct Resolution {
  HostPlugin::Resolver resolver;
  bool resolved = false;  // the resolver has run since the last install
  std::shared_ptr<HostPlugin> plugin;
  std::string error;
};

Resolution& State() {
  static Resolution r;
  return r;
}

struct ReceiverEntry {
  std::string method;
  std::type_index type;
  // Gives false when the component is not of the registered type, so several types can share one
  // method name without getting each other's messages.
  std::function<bool(Component&, const std::string&)> call;
};

// Registered at start-up and read at drains, both on the main thread.
std::vector<ReceiverEntry>& Receivers() {
  static std::vector<ReceiverEntry> r;
  return r;
}

constexpr const char* kNothingInstalled = "No host plugin is installed";

// Runs one plugin call, turning a throw into a failed result.
template <class F>
HostCallResult Call(F&& call) {
  std::string error;
  auto plugin = HostPlugin::Resolve(&error);
  if (!plugin) return HostCallResult{HostCallStatus::Unresolved, error};
  try {
    std::string callError;
    if (call(*plugin, callError)) return {};
    return HostCallResult{HostCallStatus::Failed, callError.empty() ? "The host refused the call" : callError};
  } catch (const std::exception& e) {
    return HostCallResult{HostCallStatus::Failed, e.what()};
  } catch (...) {
    return HostCallResult{HostCallStatus::Failed, "Unknown failure"};
  }
}

}  // namespace

// Clearing the flag makes the next Resolve run the new resolver, even if the old one had failed.
void HostPlugin::InstallResolver(Resolver resolver) {
  auto& s = State();
  s.resolver = std::move(resolver);
  s.resolved = false;
  s.plugin.reset();
  s.error.clear();
}

void HostPlugin::Install(std::shared_ptr<HostPlugin> plugin) {
  // The closure shares ownership, so the plugin stays alive until another install, whether or not
  // it was ever resolved.
  InstallResolver([plugin](std::string& error) {
    if (!plugin) error = kNothingInstalled;
    return plugin;
  });
}

void HostPlugin::Uninstall() { InstallResolver(nullptr); }

std::shared_ptr<HostPlugin> HostPlugin::Resolve(std::string* error) {
  auto& s = State();
  if (!s.resolved) {
    // Set before the resolver runs: a nested Resolve then returns null with the text below instead
    // of recursing.
    s.resolved = true;
    s.plugin.reset();
    // What a call made from inside the resolver (a line it logs) sees.
    s.error = "The host plugin is being resolved";
    std::shared_ptr<HostPlugin> plugin;
    std::string failure;
    if (!s.resolver) {
      failure = kNothingInstalled;
    } else {
      // An install from inside the resolver assigns over s.resolver; the copy keeps the running
      // function alive.
      auto resolver = s.resolver;  // the resolver may install another one
      try {
        plugin = resolver(failure);
      } catch (const std::exception& e) {
        plugin.reset();
        failure = e.what();
      } catch (...) {
        plugin.reset();
        failure = "Unknown failure";
      }
      if (!plugin && failure.empty()) failure = "The host plugin could not be resolved";
    }
    if (s.resolved) {  // not reinstalled meanwhile
      s.plugin = std::move(plugin);
      s.error = s.plugin ? std::string() : std::move(failure);
    }
  }
  if (!s.plugin && error) *error = s.error;
  return s.plugin;
}

HostCallResult HostPlugin::SendMessage(const std::string& json) {
  return Call([&](HostPlugin& p, std::string& e) { return p.OnLumoMessage(json, e); });
}

HostCallResult HostPlugin::SendSceneLoaded(const std::string& sceneName, int buildIndex, bool isLoaded, bool isValid) {
  return Call([&](HostPlugin& p, std::string& e) { return p.OnLumoSceneLoaded(sceneName, buildIndex, isLoaded, isValid, e); });
}

void HostPlugin::AddReceiver(std::string method, std::type_index type, Receiver receiver) {
  auto& list = Receivers();
  for (auto& r : list) {
    if (r.method == method && r.type == type) {
      // Replacing in place keeps the entry's position, and with it the order in which receivers
      // are called.
      r.call = std::move(receiver);
      return;
    }
  }
  list.push_back(ReceiverEntry{std::move(method), type, std::move(receiver)});
}

void HostPlugin::ClearReceivers() { Receivers().clear(); }

void HostPlugin::Deliver(std::string objectName, std::string methodName, std::string text) {
  // The closure takes the strings over, because it runs after the caller has returned.
  MainThreadQueue::Post([o = std::move(objectName), m = std::move(methodName), t = std::move(text)] {
    DeliverNow(o, m, t);
  });
}

void HostPlugin::DeliverNow(const std::string& objectName, const std::string& methodName, const std::string& text) {
  World* world = World::Current();
  SceneObject* target = world ? world->FindObject(objectName) : nullptr;
  if (!target) {
    Log::Warning("HostPlugin: no scene object '{}' to receive '{}'", objectName, methodName);
    return;
  }
  // Snapshot first: a receiver may add components or destroy the object.
  std::vector<Ref<Component>> components;
  for (std::size_t i = 0; i < target->ComponentCount(); ++i) components.emplace_back(target->ComponentAt(i));
  // A copy, so a receiver may register or clear receivers during the loop; such changes apply from
  // the next message on.
  const auto receivers = Receivers();
  // In the loop the call stands left of the ||, so an earlier success does not short-circuit later
  // receivers.
  bool received = false;
  for (const auto& ref : components) {
    for (const auto& r : receivers) {
      // Looked up again for each receiver, since the previous one may have destroyed this
      // component.
      Component* c = ref.Get();
      if (!c || r.method != methodName) continue;
      // A receiver that failed still received the message.
      if (!RunGuarded([&] { received = r.call(*c, text) || received; })) received = true;
    }
  }
  if (!received) Log::Warning("HostPlugin: '{}' has no receiver '{}'", objectName, methodName);
}

}  // namespace platform
