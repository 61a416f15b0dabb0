#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class World;

// What the last frame cost.
struct FrameStats {
  int drawCalls = 0;
  int meshInstances = 0;
  int quads = 0;              // glyphs, particles and interface quads
  double collectMs = 0;       // gathering the scene into draw steps: our own CPU time
  double submitMs = 0;        // handing the steps to the GL driver (without waiting for the GPU)
};

// Draws a world into whatever OpenGL framebuffer is bound in the context current on the calling
// thread: a window's, an offscreen one, or a host app's own surface or texture. It needs
// OpenGL 3.3 core or OpenGL ES 3.0 and a depth buffer. It makes its GL objects in the context
// current at Create, and must only be used and destroyed with that context (or one sharing
// its objects) current. It keeps its own GL state and resets what it relies on every frame, so
// a host may draw between frames; it leaves the framebuffer binding alone.
class FrameRenderer {
 public:
  // Null, with the reason in `error`, when no usable context is current.
  static std::unique_ptr<FrameRenderer> Create(std::string& error);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // One frame of the current world as its main camera sees it, over (0, 0, width, height) of
  // the bound framebuffer. The camera's aspect ratio is width / height; without a camera the
  // frame is cleared to a dark grey. Sizes below 1 draw nothing.
  void Render(World& world, int width, int height);
  const FrameStats& Stats() const { return stats_; }

  // The bound framebuffer's pixels: RGBA, `width` x `height`, rows from the top.
  static void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba);
  // "OpenGL 3.3 (Mesa ...)" or "OpenGL ES 3.0 ..." of the current context, for logs.
  static std::string ContextDescription();

 private:
  struct Impl;
  FrameRenderer();
  std::unique_ptr<Impl> impl_;
  FrameStats stats_;
};

}  // namespace platform
