#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SdlPointer;

// A desktop window with an OpenGL 3.3 core context (and a depth buffer), current on the thread
// that opened it. PumpEvents hands its events on: pointer events to the pointer given, size
// changes to the Screen (the drawable size in pixels, which the cameras and canvases read), a
// minimise as a 0-pixel-high screen until the window comes back, and a close (the window's close
// button, or SIGINT/SIGTERM, which SDL turns into a quit) to CloseRequested.
class Window {
 public:
  struct Options {
    std::string title = "Quorvel";
    int width = 1280, height = 720;
    bool visible = true;   // hidden windows still draw: offscreen frames, screenshots, tests
    bool vsync = true;
    bool resizable = true;
  };

  // Null, with the reason, when there is no display or no usable context.
  static std::unique_ptr<Window> Open(const Options& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The pointer events go to (null: none); it learns the window's size at once.
  void SetPointer(SdlPointer* pointer);
  void PumpEvents();
  bool CloseRequested() const { return closeRequested_; }
  bool Minimised() const { return minimised_; }
  int DrawableWidth() const { return drawableWidth_; }
  int DrawableHeight() const { return drawableHeight_; }
  void Present();
  // Gives the Screen the drawable size again, after something else set it (a game's start-up
  // resets the screen).
  void RefreshSize();

  // For tests and tools: SDL's id of the window (the windowID of its events), and direct
  // changes as a window manager would make them.
  std::uint32_t Id() const;
  void Resize(int width, int height);
  void Hide();

 private:
  struct Impl;
  Window();

  std::unique_ptr<Impl> impl_;
  SdlPointer* pointer_ = nullptr;
  bool closeRequested_ = false;
  bool minimised_ = false;
  int drawableWidth_ = 0, drawableHeight_ = 0;
};

}  // namespace platform
