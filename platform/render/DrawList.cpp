/*
 * Gathers one frame into flat arrays and an ordered list of draw steps. Collect clears the last
 * frame, sets up the camera and light, then walks the objects and sorts their components into
 * scratch lists: opaque meshes by shape, transparent items with a depth, and canvas runs. Assemble
 * copies these into the public arrays in drawing order and writes the steps that index them. The
 * camera must be set up before the walk, since depths and particle corners use its position and
 * axes.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/component_wise.hpp>

#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextBase.h"
#include "platform/ui/TextMesh.h"

namespace platform {

namespace {

// With no light in the scene: a soft light from above, behind the viewer's left shoulder.
const Vec3 kDefaultLightDirection = glm::normalize(Vec3(0.35f, -0.85f, 0.4f));
constexpr float kMinFov = 0.01f, kMaxFov = 179.0f;
// With a near plane of 0 every depth would project to the same value and depth testing could not
// tell surfaces apart.
constexpr float kMinNear = 0.01f;
// Slightly below 1, so rounding in the fade product does not push a solid mesh into the sorted,
// blended list.
constexpr float kOpaqueAlpha = 0.999f;
constexpr Color kNoCameraColor{0.08f, 0.08f, 0.1f, 1.0f};

Vec4 ToVec4(const Color& c) { return Vec4(c.r, c.g, c.b, c.a); }
Vec3 ToVec3(const Color& c) { return Vec3(c.r, c.g, c.b); }

// Carries a graphic's local mesh onto the screen: its local rect onto its screen rect.
struct ScreenMap {
  Vec2 offset{0, 0}, scale{1, 1};
  Vec2 Apply(Vec3 p) const { return offset + Vec2(p) * scale; }
};

// Works out scale and offset from the two rects. A local rect 100 wide from -50, shown 200 wide
// from 300, gives scale 2 and offset 300 + 100 = 400, so local 0 lands at 400. Returns false,
// leaving the map as it was, when there is no rect transform or screen canvas.
bool ScreenMapOf(const Graphic& g, ScreenMap& out) {
  const RectTransform* rt = g.GetRectTransform();
  const Canvas* canvas = rt ? rt->ScreenCanvas() : nullptr;
  if (!canvas) return false;
  const platform::Rect local = rt->Rect(), screen = rt->ScreenRect();
  const Vec3 lossy = g.GetTransform().LossyScale();
  const float k = canvas->ScaleFactor();
  // A rect without width or height has no ratio to take, so the canvas scale times the object's
  // own scale stands in on that axis.
  out.scale = Vec2(local.width > 0 ? screen.width / local.width : k * lossy.x,
                   local.height > 0 ? screen.height / local.height : k * lossy.y);
  out.offset = screen.Min() - local.Min() * out.scale;
  return true;
}

bool OnScreenCanvas(const Graphic& g) {
  Canvas* c = g.GetCanvas();
  return c && c->RootCanvas()->IsScreenSpace();
}

// A nested canvas takes the order of its root; a graphic without a canvas counts as 0.
int CanvasOrder(const Graphic& g) {
  Canvas* c = g.GetCanvas();
  return c ? c->RootCanvas()->sortingOrder : 0;
}

}  // namespace

void DrawList::Reset() {
  // SetUpCamera only ever sets this to true, so it must be cleared here or a camera from the last
  // frame would seem to remain.
  hasCamera = false;
  instances.clear();
  quads.clear();
  steps.clear();
  for (auto& v : opaque_) v.clear();
  transparentInstances_.clear();
  sceneQuads_.clear();
  canvasQuads_.clear();
  transparent_.clear();
  canvasRuns_.clear();
}

bool DrawList::Collect(World& world, int width, int height, GlyphAtlas& atlas) {
  Reset();
  // At least 1, because the projections divide by both sizes.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  canvasProjection = glm::ortho(0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_), -1.0f, 1.0f);
  clearColor = kNoCameraColor;
  SetUpCamera(world, width_, height_);
  // Without a camera nothing is gathered, screen canvases included, and Assemble leaves the steps
  // empty.
  if (hasCamera) world.VisitObjects(false, [&](const SceneObject& o) {
    Visit(o, atlas);
    return true;
  });
  Assemble();
  return hasCamera;
}

void DrawList::SetUpCamera(World&, int width, int height) {
  Camera* camera = Camera::Main();
  // Main() can fall back to a disabled camera, which must not draw. The clear colour set by
  // Collect then stays in force.
  if (!camera || !camera->Enabled()) return;
  hasCamera = true;
  const Transform& t = camera->GetTransform();
  const Quat q = t.Rotation();
  cameraPosition = t.Position();
  forward_ = q * Vec3(0, 0, 1);
  right_ = q * Vec3(1, 0, 0);
  up_ = q * Vec3(0, 1, 0);
  const float fov = std::isfinite(camera->fieldOfView) ? Clamp(camera->fieldOfView, kMinFov, kMaxFov) : 60.0f;
  const float nearPlane = std::isfinite(camera->nearClipPlane) ? std::max(camera->nearClipPlane, kMinNear) : 0.3f;
  float farPlane = std::isfinite(camera->farClipPlane) ? camera->farClipPlane : 1000.0f;
  // A far plane at or barely past the near one would make the projection divide by zero or nearly
  // so. Near 0.3 with far 0.3 becomes far 300.
  if (farPlane <= nearPlane * 1.001f) farPlane = nearPlane * 1000.0f;
  // Our cameras look down +z with y up: a left-handed view, as the camera's own projection.
  const Mat4 view = glm::inverse(glm::translate(Mat4(1.0f), cameraPosition) * glm::mat4_cast(q));
  // The aspect comes from the size given to Collect, not from Screen. Depth maps to -1..1, the
  // default clip range in GL.
  const Mat4 projection = glm::perspectiveLH_NO(glm::radians(fov), static_cast<float>(width) / static_cast<float>(height),
                                                nearPlane, farPlane);
  viewProjection = projection * view;
  clearColor = camera->backgroundColor;

  ambient = ToVec3(RenderSettings::AmbientLight());
  if (const Light* light = Light::Main()) {
    toLight = -light->Direction();
    // A negative intensity would take light away, so it counts as 0; a non-finite one counts as 1.
    lightColor = ToVec3(light->color) * (std::isfinite(light->intensity) ? std::max(light->intensity, 0.0f) : 1.0f);
  } else {
    toLight = -kDefaultLightDirection;
    lightColor = Vec3(0.95f);
  }
  // A bright ambient plus a full light would wash every lit face out to white and hide the
  // shapes; the two are scaled together so a face turned to the light reaches its own colour.
  const float peak = glm::compMax(ambient) + glm::compMax(lightColor);
  // Ambient peak 0.4 with light peak 1.0 gives 1 / 1.4, so the two become about 0.29 and 0.71 and
  // add up to 1. The lower limit of 1 means a dim scene is not brightened.
  const float exposure = 1.0f / std::max(peak, 1.0f);
  ambient *= exposure;
  lightColor *= exposure;
}

void DrawList::Visit(const SceneObject& o, GlyphAtlas& atlas) {
  for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
    Component* c = o.ComponentAt(i);
    if (!c || !c->IsAlive() || !c->Enabled()) continue;
    // The order of these tests matters: a TextBase is also a Graphic, and if it were tested later
    // its glyphs would be drawn as plain filled triangles.
    if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
      AddMesh(*mesh);
    } else if (auto* text = dynamic_cast<TextBase*>(c)) {
      AddText(*text, atlas, OnScreenCanvas(*text));
    } else if (auto* graphic = dynamic_cast<Graphic*>(c)) {
      AddGraphic(*graphic, atlas, OnScreenCanvas(*graphic));
    } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
      AddParticles(*particles, atlas);
    }
  }
}

// The colour starts from the material, may be replaced by the property block and is then faded.
// The resulting alpha decides between the opaque list of the shape and the sorted transparent
// list.
void DrawList::AddMesh(const MeshRenderer& renderer) {
  const auto material = renderer.SharedMaterial();
  Color color = material ? material->GetColor() : Color::kWhite;
  if (renderer.HasPropertyBlock()) {
    renderer.GetPropertyBlock(block_);
    if (block_.HasVector(Material::MainColorId())) color = block_.GetColor(Material::MainColorId());
  }
  color.a *= FadeGroup::EffectiveAlpha(renderer.Object());
  // Written as a negated test so that a NaN alpha is dropped along with zero and negative ones.
  if (!(color.a > 0)) return;
  MeshInstance instance;
  instance.model = renderer.GetTransform().LocalToWorldMatrix();
  // The inverse transpose keeps normals at right angles to the surface under uneven scale: a scale
  // of (2, 1, 1) doubles the surface along x but halves the x of the normal.
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(instance.model)));
  instance.normal0 = normal[0];
  instance.normal1 = normal[1];
  instance.normal2 = normal[2];
  instance.color = ToVec4(color);
  const auto p = static_cast<std::size_t>(renderer.primitive);
  if (p >= opaque_.size()) return;
  if (color.a >= kOpaqueAlpha) {
    opaque_[p].push_back(instance);
    return;
  }
  // The whole mesh sorts by its origin, the last column of the matrix. The index is taken before
  // the push below, so it names the instance about to be added.
  transparent_.push_back(Transparent{Depth(Vec3(instance.model[3])), true, renderer.primitive,
                                     static_cast<std::uint32_t>(transparentInstances_.size()), 1});
  transparentInstances_.push_back(instance);
}

// Turns the visible characters into atlas quads. The mesh holds the quads of all materials in one
// run, while a character's vertexIndex counts within its own material, so the two are joined
// through quadOffsets_.
void DrawList::AddText(TextBase& text, GlyphAtlas& atlas, bool onCanvas) {
  const platform::TextInfo& info = text.TextInfo();
  const VertexHelper& mesh = text.Mesh();
  const std::shared_ptr<Font> font = text.GetFont();
  ScreenMap map;
  if (onCanvas && !ScreenMapOf(text, map)) return;
  const Mat4 model = text.GetTransform().LocalToWorldMatrix();
  const float fade = FadeGroup::EffectiveAlpha(text.Object());
  quadOffsets_.assign(info.meshInfo.size() + 1, 0);
  // Running totals of quads: materials with 40 and 8 vertices give offsets 0, 10, 12. A character
  // of material 1 at vertex 4 is then quad 10 + 1 = 11.
  for (std::size_t m = 0; m < info.meshInfo.size(); ++m)
    quadOffsets_[m + 1] = quadOffsets_[m] + static_cast<std::uint32_t>(info.meshInfo[m].vertices.size() / 4);
  std::vector<SpriteVertex>& out = onCanvas ? canvasQuads_ : sceneQuads_;
  const auto from = static_cast<std::uint32_t>(out.size());
  for (const CharacterInfo& ci : info.characterInfo) {
    if (!ci.isVisible || ci.vertexIndex < 0 || ci.materialIndex < 0 ||
        static_cast<std::size_t>(ci.materialIndex) >= info.meshInfo.size())
      continue;
    const std::size_t quad = quadOffsets_[static_cast<std::size_t>(ci.materialIndex)] +
                             static_cast<std::size_t>(ci.vertexIndex) / 4;
    // The character info and the mesh may differ in length; a quad is used only when all four of
    // its corners exist.
    if ((quad + 1) * 4 > mesh.Count()) continue;
    const AtlasRegion& region = atlas.Glyph(*font, ci.character, ci.materialIndex == 1);
    if (!region.valid) continue;
    for (std::size_t k = 0; k < 4; ++k) {
      const UiVertex& v = mesh.Vertex(quad * 4 + k);
      SpriteVertex s;
      // Scene corners are moved to world space here, so quads of different objects need no matrix
      // of their own and can share a draw call. Canvas corners become pixels at z 0.
      s.position = onCanvas ? Vec3(map.Apply(v.position), 0) : Vec3(model * Vec4(v.position, 1.0f));
      s.uv = region.At(v.uv);
      s.color = Vec4(v.color.r, v.color.g, v.color.b, v.color.a * fade);
      out.push_back(s);
    }
  }
  const auto count = static_cast<std::uint32_t>(out.size()) - from;
  if (count == 0) return;
  if (onCanvas)
    canvasRuns_.push_back(CanvasRun{CanvasOrder(text), from / 4, count / 4});
  else
    CloseSceneRun(from, Vec3(model[3]));
}

void DrawList::AddGraphic(Graphic& graphic, GlyphAtlas& atlas, bool onCanvas) {
  const VertexHelper& mesh = graphic.Mesh();
  ScreenMap map;
  // On a screen canvas the graphic needs a screen map; elsewhere it still needs some canvas, and
  // without one it is not drawn.
  if (onCanvas ? !ScreenMapOf(graphic, map) : graphic.GetCanvas() == nullptr) return;
  const Mat4 model = graphic.GetTransform().LocalToWorldMatrix();
  const float fade = FadeGroup::EffectiveAlpha(graphic.Object());
  // All corners share this one atlas point, so the texture is constant over the triangle and the
  // vertex colours do the shading.
  const Vec2 white = atlas.White().bottomLeft;
  std::vector<SpriteVertex>& out = onCanvas ? canvasQuads_ : sceneQuads_;
  const auto from = static_cast<std::uint32_t>(out.size());
  // The mesh is any triangle list; quads are drawn, so each triangle becomes a quad with its
  // last corner twice.
  const std::vector<int>& idx = mesh.Indices();
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    for (std::size_t k = 0; k < 4; ++k) {
      // k of 3 reads corner 2 again, so the quad's second triangle, corners 2, 3 and 0, has no
      // area.
      const int i = idx[t + std::min<std::size_t>(k, 2)];
      if (i < 0 || static_cast<std::size_t>(i) >= mesh.Count()) continue;
      const UiVertex& v = mesh.Vertex(static_cast<std::size_t>(i));
      SpriteVertex s;
      s.position = onCanvas ? Vec3(map.Apply(v.position), 0) : Vec3(model * Vec4(v.position, 1.0f));
      s.uv = white;
      s.color = Vec4(v.color.r, v.color.g, v.color.b, v.color.a * fade);
      out.push_back(s);
    }
  }
  out.resize(from + (static_cast<std::uint32_t>(out.size()) - from) / 4 * 4);
  const auto count = static_cast<std::uint32_t>(out.size()) - from;
  if (count == 0) return;
  if (onCanvas)
    canvasRuns_.push_back(CanvasRun{CanvasOrder(graphic), from / 4, count / 4});
  else
    CloseSceneRun(from, Vec3(model[3]));
}

// Builds a camera-facing square for each particle from the camera's right and up axes.
void DrawList::AddParticles(const ParticleSystem& system, GlyphAtlas& atlas) {
  if (!system.RendererEnabled() || system.ParticleCount() == 0) return;
  const Transform& t = system.GetTransform();
  const Vec3 origin = t.Position();
  const Quat rotation = t.Rotation();
  const bool worldSpace = system.main.simulationSpace == SimulationSpace::World;
  const AtlasRegion& dot = atlas.Dot();
  const auto from = static_cast<std::uint32_t>(sceneQuads_.size());
  for (const Particle& p : system.GetParticles()) {
    // Local particles follow the object's position and rotation; its scale is not applied.
    const Vec3 centre = worldSpace ? p.position : origin + rotation * p.position;
    const float half = std::isfinite(p.size) ? std::max(p.size, 0.0f) * 0.5f : 0.0f;
    const float a = glm::radians(std::isfinite(p.rotation) ? p.rotation : 0.0f);
    // Turns the camera axes by the particle's angle: at 0 they are right and up, at 90 degrees up
    // and left, a counter-clockwise turn on the screen. Half the size is used because the square
    // extends both ways from its centre.
    const Vec3 r = (right_ * std::cos(a) + up_ * std::sin(a)) * half;
    const Vec3 u = (up_ * std::cos(a) - right_ * std::sin(a)) * half;
    const Vec4 color = ToVec4(p.color);
    sceneQuads_.push_back(SpriteVertex{centre - r - u, dot.At(Vec2(0, 0)), color});
    sceneQuads_.push_back(SpriteVertex{centre - r + u, dot.At(Vec2(0, 1)), color});
    sceneQuads_.push_back(SpriteVertex{centre + r + u, dot.At(Vec2(1, 1)), color});
    sceneQuads_.push_back(SpriteVertex{centre + r - u, dot.At(Vec2(1, 0)), color});
  }
  // The system sorts as one item at its object's position, even when its particles live in world
  // space; they are not sorted among themselves.
  CloseSceneRun(from, origin);
}

// Converts vertices to quads: with `from` 8 and 20 vertices now in the list, the item starts at
// quad 2 and holds 3.
void DrawList::CloseSceneRun(std::uint32_t from, Vec3 centre) {
  const auto count = static_cast<std::uint32_t>(sceneQuads_.size()) - from;
  if (count == 0) return;
  transparent_.push_back(Transparent{Depth(centre), false, Primitive::Quad, from / 4, count / 4});
}

// Copies the scratch lists into the final arrays in drawing order, so that each step covers one
// unbroken range.
void DrawList::Assemble() {
  for (std::size_t p = 0; p < opaque_.size(); ++p) {
    if (opaque_[p].empty()) continue;
    // The start is read before the insert below, while the array's size is still where this
    // shape's run begins.
    steps.push_back(DrawStep{DrawStep::Kind::OpaqueMeshes, static_cast<Primitive>(p),
                             static_cast<std::uint32_t>(instances.size()), static_cast<std::uint32_t>(opaque_[p].size())});
    instances.insert(instances.end(), opaque_[p].begin(), opaque_[p].end());
  }
  // Back to front; equal depths keep scene order.
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
  for (const Transparent& t : transparent_) {
    const DrawStep::Kind kind = t.mesh ? DrawStep::Kind::TransparentMeshes : DrawStep::Kind::SceneQuads;
    // The item's place in the final array; t.first still refers to the scratch list.
    const auto first = static_cast<std::uint32_t>(t.mesh ? instances.size() : quads.size() / 4);
    if (t.mesh)
      instances.insert(instances.end(), transparentInstances_.begin() + t.first,
                       transparentInstances_.begin() + t.first + t.count);
    else
      quads.insert(quads.end(), sceneQuads_.begin() + t.first * 4, sceneQuads_.begin() + (t.first + t.count) * 4);
    DrawStep* last = steps.empty() ? nullptr : &steps.back();
    // Neighbours of the same kind, and for meshes the same shape, join into one draw call: quads 0
    // to 9 followed by 10 to 14 become first 0, count 15. Only the last step is considered, so the
    // depth order is kept.
    if (last && last->kind == kind && (!t.mesh || last->primitive == t.primitive) && last->first + last->count == first)
      last->count += t.count;
    else
      steps.push_back(DrawStep{kind, t.primitive, first, t.count});
  }
  // The sort must be stable: canvases are drawn without a depth test, so list order alone decides
  // what lies on top.
  std::stable_sort(canvasRuns_.begin(), canvasRuns_.end(),
                   [](const CanvasRun& a, const CanvasRun& b) { return a.order < b.order; });
  const auto canvasFirst = static_cast<std::uint32_t>(quads.size() / 4);
  for (const CanvasRun& r : canvasRuns_)
    quads.insert(quads.end(), canvasQuads_.begin() + r.first * 4, canvasQuads_.begin() + (r.first + r.count) * 4);
  const auto canvasCount = static_cast<std::uint32_t>(quads.size() / 4) - canvasFirst;
  // Canvas quads share one projection and one atlas, so a single last step holds them all.
  if (canvasCount > 0) steps.push_back(DrawStep{DrawStep::Kind::CanvasQuads, Primitive::Quad, canvasFirst, canvasCount});
}

}  // namespace platform
