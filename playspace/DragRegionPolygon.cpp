/*
 * Supplies a drag region in world space by passing a list of local points through the object's
 * transform on each request, flattening them to one height if asked. The editing methods change
 * that same list, so the next request shows an edit without a rebuild step.
 */
#include "playspace/DragRegionPolygon.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Transform.h"

namespace Quorvel::Engine::Themes {

bool DragRegionPolygon::TryGetDragRegion(std::vector<platform::Vec3>& vertices) {
  vertices.clear();
  if (localPoints.size() <= 2) return false;
  const platform::Transform& t = GetTransform();
  vertices.reserve(localPoints.size());
  for (const platform::Vec3& local : localPoints) {
    platform::Vec3 world = t.TransformPoint(local);
    // Needs isnan because NaN is unequal even to itself, so comparing with kKeepHeight would never
    // match.
    if (!std::isnan(clampToWorldY)) world.y = clampToWorldY;
    vertices.push_back(world);
  }
  return true;
}

void DragRegionPolygon::SetLocalPoint(int index, platform::Vec3 value) {
  if (index < 0 || index >= static_cast<int>(localPoints.size())) return;
  localPoints[static_cast<std::size_t>(index)] = value;
}

void DragRegionPolygon::AddLocalPoint(platform::Vec3 value) { localPoints.push_back(value); }

void DragRegionPolygon::InsertLocalPoint(int index, platform::Vec3 value) {
  // The upper limit is the size, not the last index, which allows appending: with four points, 9
  // becomes 4 and -1 becomes 0.
  const int at = std::clamp(index, 0, static_cast<int>(localPoints.size()));
  localPoints.insert(localPoints.begin() + at, value);
}

void DragRegionPolygon::RemoveLocalPointAt(int index) {
  if (index < 0 || index >= static_cast<int>(localPoints.size())) return;
  localPoints.erase(localPoints.begin() + index);
}

void DragRegionPolygon::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DragRegionPolygon>("DragRegionPolygon")
      .Field("localPoints", &DragRegionPolygon::localPoints)
      .Field("closed", &DragRegionPolygon::closed)
      .Field("clampToWorldY", &DragRegionPolygon::clampToWorldY);
}

}  // namespace Quorvel::Engine::Themes
