#pragma once

#include <limits>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "playspace/themes/IThemeDragRegionProvider.h"

namespace Quorvel::Engine::Themes {

// A theme's drag region: a horizontal outline placed in the theme's scene, in local space.
class DragRegionPolygon : public platform::Component, public IThemeDragRegionProvider {
  QV_COMPONENT(DragRegionPolygon)
 public:
  static void Register();

  DragRegionPolygon() = default;
  DragRegionPolygon(const DragRegionPolygon&) = default;

  // A 4 by 3 rectangle unless the scene says otherwise.
  std::vector<platform::Vec3> localPoints{{-2, 0, -1.5f}, {2, 0, -1.5f}, {2, 0, 1.5f}, {-2, 0, 1.5f}};
  bool closed = true;         // whether the outline drawing closes the outline
  float clampToWorldY = 0.0f;  // height of every vertex; NaN keeps each vertex's transformed height

  static constexpr float kKeepHeight = std::numeric_limits<float>::quiet_NaN();

  // Fewer than 3 local points: false and no vertices.
  bool TryGetDragRegion(std::vector<platform::Vec3>& vertices) override;
  const platform::LifeToken& Life() const override { return platform::Component::Life(); }

  // Editing operations.
  std::vector<platform::Vec3>& GetLocalPoints() { return localPoints; }
  void SetLocalPoint(int index, platform::Vec3 value);     // ignored outside the list
  void AddLocalPoint(platform::Vec3 value);
  void InsertLocalPoint(int index, platform::Vec3 value);  // index clamped to 0..count
  void RemoveLocalPointAt(int index);                      // ignored outside the list
  bool GetClosed() const { return closed; }
};

}  // namespace Quorvel::Engine::Themes
