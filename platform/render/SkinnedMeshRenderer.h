#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Renderer.h"

namespace platform {

// A deformable mesh reduced to what the game reads and writes: its blend shapes and their
// weights (0..100 by convention, stored as given), and a box for its bounds.
class SkinnedMeshRenderer final : public Renderer {
  QV_COMPONENT(SkinnedMeshRenderer)
 public:
  static void Register();

  std::vector<std::string> blendShapes;   // names, one per shape of the mesh
  std::vector<float> blendShapeWeights;   // missing entries read 0
  Bounds localBounds{Vec3(0), Vec3(1, 1, 1)};

  int BlendShapeCount() const { return static_cast<int>(blendShapes.size()); }
  // Index of the named shape, or -1.
  int GetBlendShapeIndex(std::string_view name) const;
  // An index outside 0..count-1 logs an error; the read gives 0 and the write does nothing.
  float GetBlendShapeWeight(int index) const;
  void SetBlendShapeWeight(int index, float weight);

  Bounds LocalBounds() const override { return localBounds; }

 private:
  bool CheckIndex(int index) const;
};

}  // namespace platform
