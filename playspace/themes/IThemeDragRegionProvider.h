#pragma once

#include <vector>

#include "platform/base/LifeFlag.h"
#include "platform/base/Math.h"

namespace Quorvel::Engine::Themes {

// The outline the held manipulative stays inside.
class IThemeDragRegionProvider {
 public:
  virtual ~IThemeDragRegionProvider() = default;

  // On true, vertices holds at least 3 world points of the outline, in order, either winding;
  // on false it is empty.
  virtual bool TryGetDragRegion(std::vector<platform::Vec3>& vertices) = 0;

  virtual const platform::LifeToken& Life() const = 0;
};

}  // namespace Quorvel::Engine::Themes
