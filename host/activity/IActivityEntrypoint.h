#pragma once

#include <string>

#include "host/activity/IActivityEvent.h"
#include "platform/base/Event.h"
#include "platform/routines/Task.h"

namespace Vantor::ActivityBridge {

class IActivityEntrypoint;

// Handlers take the sender and the event. Subscribing adds a handler; releasing the returned
// subscription removes it.
using ActivityEvent = platform::Event<IActivityEntrypoint&, const IActivityEvent&>;

// What the launcher needs of an activity. Calling order: creation, Launch, any number of
// events, Exit. The launcher owns it through a shared pointer.
class IActivityEntrypoint {
 public:
  virtual ~IActivityEntrypoint() = default;

  virtual ActivityEvent& OnEvent() = 0;
  // Loads the content catalog of the base address, then starts the activity.
  virtual platform::Task<> Launch(std::string catalogBaseUrl) = 0;
  // Stops the activity, then releases all content.
  virtual platform::Task<> Exit() = 0;
};

}  // namespace Vantor::ActivityBridge
