#pragma once

#include <cstdint>

#include "platform/input/PointerSource.h"

union SDL_Event;

namespace platform {

// The mouse's left button and the first touch, from SDL events. The app pumps the events and
// hands each to HandleEvent; nothing here needs a window, so it can be made headless.
// SDL reports top-left, y-down coordinates; they are turned into screen pixels with (0, 0) at
// the bottom left and y up, so the bottom-left pixel reads (0, 0).
class SdlPointer final : public PointerSource {
 public:
  SdlPointer() = default;

  // Returns true for the events it used.
  bool HandleEvent(const SDL_Event& event);

  // Window size in SDL's event coordinates; mouse positions are scaled from it to the screen's
  // pixel size (they differ on high-density displays). Taken from window resize events too;
  // until known, event coordinates are taken as pixels.
  void SetWindowSize(int width, int height);

  // Desktops always have a mouse and phones a touch screen, so the device counts as present.
  void SetPresent(bool present) { present_ = present; }

  void Sample(PointerSample& out) override;

 private:
  Vec2 FromWindow(float x, float y) const;
  Vec2 FromNormalised(float x, float y) const;

  PointerQueue queue_;
  bool present_ = true;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  bool fingerDown_ = false;    // the tracked touch is down; mouse events wait meanwhile
  std::int64_t finger_ = 0;    // id of the first touch, the only one followed
};

}  // namespace platform
