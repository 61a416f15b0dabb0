#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Engine::UI {
class DebugLevelSelectUI;
}

namespace Quorvel::Autoplay {

class HostSession;

// The development level list driven as a person drives it, on a running host session: `quorvel
// levels` and `quorvel playthrough --level` call these, and the window player calls them for
// `play --levels`. Turn the development flag on before the main scene loads, or the list's
// button stays hidden.
class DevelopmentLevelList {
 public:
  static constexpr double kMaxLoadSeconds = 60.0;

  // Starts an activity without a start document, so the main scene opens with no level and
  // waits for a pick. False with the reason when the scene or its list does not appear.
  static bool OpenMainScene(HostSession& session, std::string& error);
  // Clicks the list's button and waits until the rows are made; null with the reason on failure.
  static Engine::UI::DebugLevelSelectUI* OpenList(HostSession& session, std::string& error);
  // The rows' texts in list order, as the rows show them.
  static std::vector<std::string> RowTexts(const Engine::UI::DebugLevelSelectUI& list);
  // Clicks the row of the level asset `name`; false with the reason when no row has that asset.
  static bool Pick(Engine::UI::DebugLevelSelectUI& list, std::string_view name, std::string& error);
};

}  // namespace Quorvel::Autoplay
