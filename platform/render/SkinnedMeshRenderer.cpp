/*
 * Looks up blend shapes by name and reads or writes their weights by index. The shape list sets
 * the valid range; the weight list may be shorter, and both accessors go through CheckIndex before
 * touching it.
 */
#include "platform/render/SkinnedMeshRenderer.h"

#include "platform/base/Log.h"
#include "platform/render/RenderFields.h"

namespace platform {

// The first match wins when names repeat.
int SkinnedMeshRenderer::GetBlendShapeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < blendShapes.size(); ++i)
    if (blendShapes[i] == name) return static_cast<int>(i);
  return -1;
}

bool SkinnedMeshRenderer::CheckIndex(int index) const {
  if (index >= 0 && index < BlendShapeCount()) return true;
  Log::Error("SkinnedMeshRenderer: blend shape index {} out of range (count {})", index, BlendShapeCount());
  return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (!CheckIndex(index)) return 0.0f;
  const auto i = static_cast<std::size_t>(index);
  return i < blendShapeWeights.size() ? blendShapeWeights[i] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (!CheckIndex(index)) return;
  const auto i = static_cast<std::size_t>(index);
  // Grows to the full shape count at once: with 5 shapes and 2 weights, setting index 3 makes 5
  // weights, the other new ones 0.
  if (blendShapeWeights.size() <= i) blendShapeWeights.resize(blendShapes.size(), 0.0f);
  blendShapeWeights[i] = weight;
}

void SkinnedMeshRenderer::Register() {
  ComponentRegistry::Instance()
      .Register<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .Inherit<Renderer>()
      .Field("blendShapes", &SkinnedMeshRenderer::blendShapes)
      .Field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights)
      .Field("localBounds", &SkinnedMeshRenderer::localBounds);
}

}  // namespace platform
