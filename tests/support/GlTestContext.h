#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/Window.h"

namespace testsupport {

// A hidden window whose OpenGL context is current: somewhere to draw and read pixels back.
// Null (and the test skipped) without a display; scripts/test gives the run a virtual one.
inline std::unique_ptr<platform::Window> OpenHiddenGlWindow(int width, int height, std::string& why) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    why = "no display (scripts/test starts a virtual one)";
    return nullptr;
  }
  platform::Window::Options o;
  o.width = width;
  o.height = height;
  o.visible = false;
  o.vsync = false;
  o.resizable = false;
  return platform::Window::Open(o, why);
}

}  // namespace testsupport
