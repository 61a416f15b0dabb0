#pragma once

namespace Vantor::ActivityBridge {

// Base of an activity's own record in the start document ("activity_info"). An info type
// that has a platform::JsonSchema is read from it; one without is read as nothing.
class ActivityInfo {
 public:
  virtual ~ActivityInfo() = default;

 protected:
  ActivityInfo() = default;
  ActivityInfo(const ActivityInfo&) = default;
  ActivityInfo& operator=(const ActivityInfo&) = default;
};

}  // namespace Vantor::ActivityBridge
