/*
 * Turns SDL mouse, touch and window events into presses, moves and releases on one queue, which
 * Sample applies to the frame's sample. Mouse positions go through FromWindow and touches through
 * FromNormalised, so both reach the queue in screen pixels with y up. While a finger is tracked,
 * mouse events are turned away.
 */
#include "platform/input/SdlPointer.h"

#include <algorithm>

#include <SDL.h>

#include "platform/render/Screen.h"

namespace platform {

namespace {
bool FromTouch(std::uint32_t mouseId) { return mouseId == SDL_TOUCH_MOUSEID; }
}  // namespace

void SdlPointer::SetWindowSize(int width, int height) {
  windowWidth_ = std::max(width, 0);
  windowHeight_ = std::max(height, 0);
}

Vec2 SdlPointer::FromWindow(float x, float y) const {
  const float w = static_cast<float>(Screen::Width());
  const float h = static_cast<float>(Screen::Height());
  // An unknown or zero window size gives scale 1, which also avoids dividing by zero.
  const float sx = windowWidth_ > 0 ? w / static_cast<float>(windowWidth_) : 1.0f;
  const float sy = windowHeight_ > 0 ? h / static_cast<float>(windowHeight_) : 1.0f;
  // With a window 400 high on a screen of 800 pixels, sy is 2: y = 0 gives 799, y = 399 gives 1,
  // and y = 400 would give -1, so it is held at 0.
  return Vec2(x * sx, std::max(h - 1.0f - y * sy, 0.0f));
}

Vec2 SdlPointer::FromNormalised(float x, float y) const {
  // Touch coordinates are 0..1 across the window, top to bottom.
  const float w = static_cast<float>(Screen::Width());
  const float h = static_cast<float>(Screen::Height());
  return Vec2(Clamp01(x) * w, (1.0f - Clamp01(y)) * h);
}

bool SdlPointer::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      // Touches also arrive as emulated mouse events; the touch path handles those.
      if (FromTouch(e.motion.which) || fingerDown_) return false;
      queue_.MoveTo(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (FromTouch(e.button.which) || fingerDown_ || e.button.button != SDL_BUTTON_LEFT) return false;
      const Vec2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        queue_.Press(p);
      } else {
        // A release carries no position, so the final point is queued first as a move.
        queue_.MoveTo(p);
        queue_.Release();
      }
      return true;
    }
    case SDL_FINGERDOWN:
      if (fingerDown_) return false;  // only the first touch counts
      fingerDown_ = true;
      finger_ = static_cast<std::int64_t>(e.tfinger.fingerId);
      queue_.Press(FromNormalised(e.tfinger.x, e.tfinger.y));
      return true;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // Other fingers are ignored until the tracked one lifts.
      if (!fingerDown_ || static_cast<std::int64_t>(e.tfinger.fingerId) != finger_) return false;
      queue_.MoveTo(FromNormalised(e.tfinger.x, e.tfinger.y));
      if (e.type == SDL_FINGERUP) {
        queue_.Release();
        fingerDown_ = false;
      }
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        SetWindowSize(e.window.data1, e.window.data2);
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The button-up goes elsewhere then; release so the press does not stick.
        queue_.Release();
        // Forgetting the finger lets the mouse and a new touch through again; later events of the
        // old finger are then refused.
        fingerDown_ = false;
        return true;
      }
      return false;
    default: return false;
  }
}

void SdlPointer::Sample(PointerSample& out) {
  queue_.Apply(out);
  out.present = present_;
}

}  // namespace platform
