#pragma once

namespace platform {

// Size of the screen (the window's drawable area) in pixels. The app sets it from its window,
// a host from its view, tests as they need; a headless run keeps the default 1920 x 1080
// (landscape 16:9, the common desktop size). The height may be 0 (minimised window), and
// readers must not divide by it.
class Screen {
 public:
  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;

  static int Width();
  static int Height();
  // Negative sizes read as 0.
  static void SetSize(int width, int height);
  static void ResetSize() { SetSize(kDefaultWidth, kDefaultHeight); }
};

}  // namespace platform
