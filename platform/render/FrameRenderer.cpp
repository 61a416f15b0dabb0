/*
 * Draws a scene with OpenGL. Create checks the context and builds the programs, shape meshes and
 * atlas texture; Render has the DrawList gather the scene on the CPU, then Submit uploads its
 * instances and quads and plays back its steps in order. Both kinds of data live in buffers that
 * are refilled each frame, and a step's `first` becomes a byte offset into them or into the quad
 * indices. The GL context must be current while this runs, destruction included, since the
 * destructor deletes GL objects.
 */
#include "platform/render/FrameRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/GlInternal.h"
#include "platform/render/PrimitiveMesh.h"

namespace platform {

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A buffer that grows to the largest frame seen and is refilled each frame.
struct StreamBuffer {
  // Made by Build and deleted by Impl's destructor; the struct does not free it.
  GLuint id = 0;
  GLenum target = GL_ARRAY_BUFFER;
  std::size_t capacity = 0;

  // Replaces the whole content and leaves the buffer bound to its target.
  void Upload(const void* data, std::size_t bytes) {
    glBindBuffer(target, id);
    if (bytes > capacity) {
      // At least doubling keeps a slowly growing scene from enlarging the buffer every frame:
      // capacity 1000 and 1100 bytes gives 2000.
      capacity = std::max<std::size_t>(bytes, capacity * 2);
      glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphaning lets the driver hand out fresh storage instead of waiting for the last frame.
      glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
  }
};

// GL handles of one built-in shape, filled by BuildShape and deleted by Impl's destructor.
struct ShapeMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
};

}  // namespace

// Owns what lasts from frame to frame: the GL objects, the glyph atlas and the draw list with its
// storage.
struct FrameRenderer::Impl {
  GLuint meshProgram = 0, quadProgram = 0;
  // GL ignores a write to location -1, so a uniform that a program does not use does no harm.
  GLint meshViewProjection = -1, meshAmbient = -1, meshLightColor = -1, meshToLight = -1;
  GLint quadViewProjection = -1, quadAtlas = -1;
  std::array<ShapeMesh, DrawList::kPrimitiveCount> shapes{};
  StreamBuffer instanceBuffer;
  StreamBuffer quadBuffer;
  GLuint quadVao = 0, quadIndices = 0;
  std::size_t quadIndexCapacity = 0;  // quads the index buffer covers
  GLuint atlasTexture = 0;
  GlyphAtlas atlas;
  DrawList list;

  bool Build(std::string& error);
  void BuildShape(Primitive p);
  void BuildQuadVao();
  void EnsureQuadIndices(std::size_t quads);
  void UploadAtlas();
  void PointInstances(std::uint32_t first);
  void DrawMeshes(const DrawStep& step);
  void DrawQuads(const DrawStep& step, const Mat4& projection);
  int Submit(int width, int height);
  ~Impl();
};

// Stops at the first program that fails to build; whatever exists by then is deleted by the
// destructor.
bool FrameRenderer::Impl::Build(std::string& error) {
  meshProgram = gl::BuildProgram(gl::kMeshVertex, gl::kMeshFragment, error);
  if (!meshProgram) return false;
  quadProgram = gl::BuildProgram(gl::kQuadVertex, gl::kQuadFragment, error);
  if (!quadProgram) return false;
  meshViewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
  meshAmbient = glGetUniformLocation(meshProgram, "uAmbient");
  meshLightColor = glGetUniformLocation(meshProgram, "uLightColor");
  meshToLight = glGetUniformLocation(meshProgram, "uToLight");
  quadViewProjection = glGetUniformLocation(quadProgram, "uViewProjection");
  quadAtlas = glGetUniformLocation(quadProgram, "uAtlas");
  // The buffer names must exist before BuildQuadVao, which ties its attributes to quadBuffer.
  glGenBuffers(1, &instanceBuffer.id);
  glGenBuffers(1, &quadBuffer.id);
  // The casts rely on the Primitive values running from 0 to kPrimitiveCount - 1, as the shapes
  // array is indexed by them.
  for (int p = 0; p < DrawList::kPrimitiveCount; ++p) BuildShape(static_cast<Primitive>(p));
  BuildQuadVao();
  glGenTextures(1, &atlasTexture);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  // The default minifying filter needs mipmaps, and none are supplied; without this setting the
  // texture would be incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  // The call above only reserves storage, so the flag makes the first UploadAtlas fill it.
  atlas.dirty = true;
  glBindVertexArray(0);
  return true;
}

// Uploads one shape and records its layout in a vertex array of its own. Attributes 0 and 1 come
// from the shape; 2 to 9 are only switched on here, and PointInstances must aim them before each
// draw.
void FrameRenderer::Impl::BuildShape(Primitive p) {
  const MeshData data = BuildPrimitiveMesh(p);
  ShapeMesh& s = shapes[static_cast<std::size_t>(p)];
  glGenVertexArrays(1, &s.vao);
  glBindVertexArray(s.vao);
  glGenBuffers(1, &s.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glGenBuffers(1, &s.indices);
  // The index buffer binding is recorded in the vertex array, so this must happen while s.vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  s.indexCount = static_cast<GLsizei>(data.indices.size());
  for (GLuint a = 2; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    // A divisor of 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(a, 1);
  }
}

void FrameRenderer::Impl::BuildQuadVao() {
  glGenVertexArrays(1, &quadVao);
  glBindVertexArray(quadVao);
  // Each pointer call below records the buffer bound at that moment, so quadBuffer comes first.
  // Upload later resizes it under the same name, which keeps these pointers valid.
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer.id);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<const void*>(offsetof(SpriteVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<const void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<const void*>(offsetof(SpriteVertex, color)));
  glGenBuffers(1, &quadIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
}

// The index pattern is the same for every quad, so the buffer is rewritten only when a frame needs
// more quads than it covers.
void FrameRenderer::Impl::EnsureQuadIndices(std::size_t quads) {
  if (quads <= quadIndexCapacity) return;
  // The first use covers at least 1024 quads; a later need for 1500 gives max(1500, 2048) = 2048.
  const std::size_t n = std::max<std::size_t>(quads, std::max<std::size_t>(1024, quadIndexCapacity * 2));
  std::vector<std::uint32_t> idx;
  idx.reserve(n * 6);
  for (std::uint32_t q = 0; q < n; ++q) {
    const std::uint32_t b = q * 4;
    // Two triangles that share the diagonal from corner 0 to corner 2: quad 1 gives 4, 5, 6, 6, 7,
    // 4.
    idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
  }
  // Bound first because the index buffer binding below would otherwise change whichever vertex
  // array was in use.
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
               GL_STATIC_DRAW);
  quadIndexCapacity = n;
}

// Sends the whole atlas, and only after a change. It has to run after Collect, which asks the
// atlas for glyphs, and before the quads are drawn.
void FrameRenderer::Impl::UploadAtlas() {
  if (!atlas.dirty) return;
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  // Rows are tightly packed single bytes, while GL by default expects each row to start on a
  // multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::kSize, GlyphAtlas::kSize, GL_RED, GL_UNSIGNED_BYTE,
                  atlas.Pixels().data());
  atlas.dirty = false;
}

// Instanced drawing here starts from instance 0, so a later start is made by shifting the
// attribute pointers by `first` instances. The shape's vertex array must be bound, since it
// records them.
void FrameRenderer::Impl::PointInstances(std::uint32_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id);
  const std::size_t base = static_cast<std::size_t>(first) * sizeof(MeshInstance);
  const auto at = [&](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  const GLsizei stride = sizeof(MeshInstance);
  // A matrix attribute takes four slots, one for each column.
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, model) + c * sizeof(Vec4)));
  glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal0)));
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal1)));
  glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal2)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
}

// Expects the mesh program to be in use already; Submit sees to that, while DrawQuads binds its
// own program.
void FrameRenderer::Impl::DrawMeshes(const DrawStep& step) {
  const ShapeMesh& s = shapes[static_cast<std::size_t>(step.primitive)];
  glBindVertexArray(s.vao);
  PointInstances(step.first);
  // The index type must match the 16-bit indices uploaded by BuildShape.
  glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(step.count));
}

void FrameRenderer::Impl::DrawQuads(const DrawStep& step, const Mat4& projection) {
  glUseProgram(quadProgram);
  glUniformMatrix4fv(quadViewProjection, 1, GL_FALSE, glm::value_ptr(projection));
  glBindVertexArray(quadVao);
  // Six indices per quad, with the start given in bytes: quad 10 begins at 10 * 6 * 4 = 240.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(step.count * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::size_t>(step.first) * 6 * sizeof(std::uint32_t)));
}

int FrameRenderer::Impl::Submit(int width, int height) {
  glViewport(0, 0, width, height);
  // Clearing obeys the scissor box and the write masks, so they are reset first. A depth mask left
  // off would keep the depths of the last frame.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const Color c = list.clearColor;
  // The camera's own alpha is ignored, so the target starts opaque.
  glClearColor(c.r, c.g, c.b, 1.0f);
  // glClearDepthf is not core before desktop 4.1.
  if (epoxy_is_desktop_gl())
    glClearDepth(1.0);
  else
    glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A frame without a camera or without anything visible still shows the clear colour.
  if (list.steps.empty()) return 0;

  instanceBuffer.Upload(list.instances.data(), list.instances.size() * sizeof(MeshInstance));
  quadBuffer.Upload(list.quads.data(), list.quads.size() * sizeof(SpriteVertex));
  EnsureQuadIndices(list.quads.size() / 4);
  UploadAtlas();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);

  // Uniform calls act on the program in use, so each program is bound before its values are set.
  glUseProgram(meshProgram);
  glUniformMatrix4fv(meshViewProjection, 1, GL_FALSE, glm::value_ptr(list.viewProjection));
  glUniform3fv(meshAmbient, 1, glm::value_ptr(list.ambient));
  glUniform3fv(meshLightColor, 1, glm::value_ptr(list.lightColor));
  glUniform3fv(meshToLight, 1, glm::value_ptr(list.toLight));
  glUseProgram(quadProgram);
  glUniform1i(quadAtlas, 0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Our shapes wind counter-clockwise about their outward normals in a left-handed world,
  // which the screen shows clockwise.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  // Alpha has its own factors so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
  // where the colour factors would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  int calls = 0;
  // DrawQuads switches programs, so this records whether the mesh program must be bound again.
  bool meshProgramBound = false;
  for (const DrawStep& step : list.steps) {
    const bool mesh = step.kind == DrawStep::Kind::OpaqueMeshes || step.kind == DrawStep::Kind::TransparentMeshes;
    // Opaque steps come first in the list, so this never has to be undone within a frame. The
    // depth test stays on, letting solid shapes hide transparent ones, but without depth writes
    // transparent items do not hide each other.
    if (step.kind != DrawStep::Kind::OpaqueMeshes) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    }
    // Scene quads can be seen from both sides, such as text viewed from behind, so they must not
    // be culled.
    if (step.kind == DrawStep::Kind::SceneQuads || step.kind == DrawStep::Kind::CanvasQuads) glDisable(GL_CULL_FACE);
    if (step.kind == DrawStep::Kind::TransparentMeshes) glEnable(GL_CULL_FACE);
    // Canvases are the last step and cover the scene whatever its depth; the next Submit turns the
    // test on again.
    if (step.kind == DrawStep::Kind::CanvasQuads) glDisable(GL_DEPTH_TEST);
    if (mesh) {
      if (!meshProgramBound) glUseProgram(meshProgram);
      meshProgramBound = true;
      DrawMeshes(step);
    } else {
      meshProgramBound = false;
      DrawQuads(step, step.kind == DrawStep::Kind::CanvasQuads ? list.canvasProjection : list.viewProjection);
    }
    ++calls;
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
  return calls;
}

// Deleting the name 0 does nothing, so this also works after a Build that stopped halfway.
FrameRenderer::Impl::~Impl() {
  for (ShapeMesh& s : shapes) {
    glDeleteBuffers(1, &s.vertices);
    glDeleteBuffers(1, &s.indices);
    glDeleteVertexArrays(1, &s.vao);
  }
  glDeleteBuffers(1, &instanceBuffer.id);
  glDeleteBuffers(1, &quadBuffer.id);
  glDeleteBuffers(1, &quadIndices);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteTextures(1, &atlasTexture);
  if (meshProgram) glDeleteProgram(meshProgram);
  if (quadProgram) glDeleteProgram(quadProgram);
}

FrameRenderer::FrameRenderer() : impl_(std::make_unique<Impl>()) {}
FrameRenderer::~FrameRenderer() = default;

// The context is checked before any GL object is made. If Build fails, the renderer goes out of
// scope here and its destructor deletes what was built.
std::unique_ptr<FrameRenderer> FrameRenderer::Create(std::string& error) {
  if (!gl::ContextIsUsable(error)) return nullptr;
  std::unique_ptr<FrameRenderer> renderer(new FrameRenderer());
  if (!renderer->impl_->Build(error)) return nullptr;
  return renderer;
}

void FrameRenderer::Render(World& world, int width, int height) {
  // With no area to draw, the target and the last statistics stay as they were.
  if (width < 1 || height < 1) return;
  const auto start = std::chrono::steady_clock::now();
  // The result can be ignored: without a camera the list is empty and Submit only clears.
  impl_->list.Collect(world, width, height, impl_->atlas);
  stats_.collectMs = MsSince(start);
  stats_.meshInstances = static_cast<int>(impl_->list.instances.size());
  stats_.quads = static_cast<int>(impl_->list.quads.size() / 4);
  // Measures the time spent issuing GL calls; the GPU may still be working when it ends.
  const auto submitStart = std::chrono::steady_clock::now();
  stats_.drawCalls = impl_->Submit(width, height);
  stats_.submitMs = MsSince(submitStart);
}

// Reads the currently bound framebuffer into rgba, top row first, four bytes per pixel. A zero or
// negative size gives an empty result without a GL call.
void FrameRenderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) {
  rgba.assign(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4, 0);
  if (rgba.empty()) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL gives the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Swaps rows from the outside in; with height 5, rows 0 and 4 then 1 and 3 change places and the
  // middle one stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
}

std::string FrameRenderer::ContextDescription() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null on failure, such as without a current context, and a string must not be
  // built from null.
  return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

}  // namespace platform
