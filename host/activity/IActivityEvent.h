#pragma once

namespace Vantor::ActivityBridge {

// What an activity tells its launcher; a marker with no members.
class IActivityEvent {
 public:
  virtual ~IActivityEvent() = default;
};

}  // namespace Vantor::ActivityBridge
