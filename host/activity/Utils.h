#pragma once

#include <string>

namespace Vantor::ActivityBridge {

class Utils {
 public:
  // The platform folder of the content catalog: "OSX", "Windows", "iOS", "Android" or "WebGL";
  // for any other system an empty text, after an error line naming the system.
  static std::string GetPlatform();
};

}  // namespace Vantor::ActivityBridge
