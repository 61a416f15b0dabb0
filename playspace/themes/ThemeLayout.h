#pragma once

#include <vector>

#include "playspace/themes/ThemeSceneAssignment.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine::Themes {

// On the root of a theme's object template: the zones per count, drag regions per count and
// out-of-bounds volumes the template brings along. Once the controller has placed the template,
// they stand in for the parts the scene wiring leaves empty, so a theme can ship its whole
// layout as content.
class ThemeLayout : public platform::Component {
  QV_COMPONENT(ThemeLayout)

 public:
  std::vector<DropZoneLayoutSceneEntry> dropZoneLayouts;
  std::vector<DragRegionLayoutSceneEntry> dragRegionLayouts;
  std::vector<platform::Ref<OutOfBoundsTrigger>> outOfBoundsTriggers;

  ThemeLayout() = default;
  ThemeLayout(const ThemeLayout&) = default;
};

}  // namespace Quorvel::Engine::Themes
