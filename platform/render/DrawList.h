#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

class Graphic;
class ParticleSystem;
class TextBase;
class World;

// One drawn copy of a built-in shape: where it is and its colour.
struct MeshInstance {
  Mat4 model{1.0f};
  Vec3 normal0{1, 0, 0}, normal1{0, 1, 0}, normal2{0, 0, 1};  // columns of the normal matrix
  Vec4 color{1, 1, 1, 1};
};

// A corner of a textured quad: text glyphs, particles and interface elements.
struct SpriteVertex {
  Vec3 position{0, 0, 0};
  Vec2 uv{0, 0};
  Vec4 color{1, 1, 1, 1};
};

// What the GL side draws, in order: instances of one shape, or a run of quads.
struct DrawStep {
  enum class Kind { OpaqueMeshes, TransparentMeshes, SceneQuads, CanvasQuads };
  Kind kind = Kind::OpaqueMeshes;
  Primitive primitive = Primitive::Cube;
  std::uint32_t first = 0;  // instance or quad
  std::uint32_t count = 0;
};

// The frame as the main camera sees it, gathered from the scene with no GL call: renderers,
// 3D text, particles and the screen-space canvases. Opaque shapes come first, one step per
// shape (their materials differ only in colour, which travels with each instance); then the
// transparent shapes and quads from back to front; then the canvases by sorting order, in
// hierarchy order within each. The storage is kept from frame to frame, so a steady scene
// gathers without allocating.
class DrawList {
 public:
  static constexpr int kPrimitiveCount = 6;

  // False (and nothing to draw) when there is no camera. `world` is the current world: the
  // camera and light finds read it.
  bool Collect(World& world, int width, int height, GlyphAtlas& atlas);

  bool hasCamera = false;
  Mat4 viewProjection{1.0f};
  Mat4 canvasProjection{1.0f};
  Vec3 cameraPosition{0, 0, 0};
  Color clearColor{0, 0, 0, 1};
  Vec3 ambient{0.2f, 0.2f, 0.2f};
  Vec3 lightColor{1, 1, 1};
  Vec3 toLight{0, 1, 0};  // unit vector towards the light

  std::vector<MeshInstance> instances;
  std::vector<SpriteVertex> quads;  // four corners per quad: bottom-left, top-left, top-right, bottom-right
  std::vector<DrawStep> steps;

 private:
  struct Transparent {
    float depth;  // along the camera's forward axis
    bool mesh;
    Primitive primitive;
    std::uint32_t first, count;  // into the scratch instances or quads
  };
  struct CanvasRun {
    int order;
    std::uint32_t first, count;  // into canvasQuads_
  };

  void Reset();
  void SetUpCamera(World& world, int width, int height);
  void Visit(const class SceneObject& object, GlyphAtlas& atlas);
  void AddMesh(const MeshRenderer& renderer);
  void AddText(TextBase& text, GlyphAtlas& atlas, bool onCanvas);
  void AddGraphic(Graphic& graphic, GlyphAtlas& atlas, bool onCanvas);
  void AddParticles(const ParticleSystem& system, GlyphAtlas& atlas);
  float Depth(Vec3 world) const { return glm::dot(world - cameraPosition, forward_); }
  // Quads from `from` on in the scratch list, as one transparent item.
  void CloseSceneRun(std::uint32_t from, Vec3 centre);
  void Assemble();

  Vec3 forward_{0, 0, 1}, right_{1, 0, 0}, up_{0, 1, 0};
  std::array<std::vector<MeshInstance>, kPrimitiveCount> opaque_;
  std::vector<MeshInstance> transparentInstances_;
  std::vector<SpriteVertex> sceneQuads_;
  std::vector<SpriteVertex> canvasQuads_;
  std::vector<Transparent> transparent_;
  std::vector<CanvasRun> canvasRuns_;
  std::vector<std::uint32_t> quadOffsets_;
  MaterialPropertyBlock block_;
  int width_ = 0, height_ = 0;
};

}  // namespace platform
