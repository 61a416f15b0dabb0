/*
 * Opens an SDL window with its OpenGL context and turns SDL events into state. Open builds the
 * Window in steps, and an early return destroys the partly built one with whatever it holds. After
 * that the caller drives it: PumpEvents drains the queue, updates the close and minimise flags,
 * refreshes the sizes and passes events to the pointer, and Present shows the drawn frame.
 * RefreshSize is the one place here that hands sizes to Screen and the pointer.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include "platform/input/SdlPointer.h"
#include "platform/render/Screen.h"

namespace platform {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  // SDL's video, and with it the GL driver, stays loaded for the rest of the process once
  // started: the next window needs no reload, and the driver is never unloaded under memory
  // it still owns.
  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

std::unique_ptr<Window> Window::Open(const Options& options, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  Impl& impl = *w->impl_;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing; a window there would play
  // to nobody.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    error = "no display to open a window on (SDL's video driver is '" + driver + "')";
    return nullptr;
  }
  // SDL uses these attributes when it creates the window and context, so they must be set first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  impl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 std::max(options.width, 1), std::max(options.height, 1), flags);
  if (!impl.window) {
    error = std::string("the window could not open (") + SDL_GetError() + ")";
    return nullptr;
  }
  impl.context = SDL_GL_CreateContext(impl.window);
  if (!impl.context) {
    error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl.window, impl.context);
  // The swap interval applies to the current context, so this follows MakeCurrent.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  w->RefreshSize();
  return w;
}

void Window::RefreshSize() {
  SDL_GL_GetDrawableSize(impl_->window, &drawableWidth_, &drawableHeight_);
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  // The pointer gets window units and Screen gets pixels: on a high-DPI display a 1280 x 720
  // window may have 2560 x 1440 pixels. While minimised, only the height given to Screen is forced
  // to 0; drawableHeight_ keeps SDL's figure.
  if (pointer_) pointer_->SetWindowSize(w, h);
  Screen::SetSize(drawableWidth_, minimised_ ? 0 : drawableHeight_);
}

void Window::SetPointer(SdlPointer* pointer) {
  pointer_ = pointer;
  RefreshSize();
}

void Window::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // A quit carries no window ID, so it is tested apart from the window events.
    if (e.type == SDL_QUIT) closeRequested_ = true;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == Id()) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
        default: break;
      }
      RefreshSize();
    }
    // Gets events of every kind and window, after any size change has been applied.
    if (pointer_) pointer_->HandleEvent(e);
  }
}

void Window::Present() { SDL_GL_SwapWindow(impl_->window); }

std::uint32_t Window::Id() const { return SDL_GetWindowID(impl_->window); }

void Window::Resize(int width, int height) {
  // Screen is not updated here; it follows when PumpEvents reads the resulting window event.
  SDL_SetWindowSize(impl_->window, std::max(width, 1), std::max(height, 1));
}

void Window::Hide() { SDL_HideWindow(impl_->window); }

}  // namespace platform
