#include "quorvel/quorvel.h"

#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/HostRuntime.h"
#include "platform/base/Log.h"
#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/World.h"

namespace {

// Forwards the two outgoing calls to the host's C callbacks. Game thread only.
class CallbackPlugin final : public platform::HostPlugin {
 public:
  bool OnLumoMessage(const std::string& json, std::string& error) override {
    if (closed) return true;  // the host let the game go: dropped on purpose, not a failure
    if (!onMessage) {
      error = "no message callback";
      return false;
    }
    onMessage(json.c_str(), user);
    return true;
  }
  bool OnLumoSceneLoaded(const std::string& name, int buildIndex, bool isLoaded, bool isValid,
                         std::string& error) override {
    if (closed) return true;
    if (!onSceneLoaded) {
      error = "no scene callback";
      return false;
    }
    onSceneLoaded(name.c_str(), buildIndex, isLoaded ? 1 : 0, isValid ? 1 : 0, user);
    return true;
  }
  quorvel_message_callback onMessage = nullptr;
  quorvel_scene_loaded_callback onSceneLoaded = nullptr;
  void* user = nullptr;
  bool closed = false;  // set by destroy: no callback runs after it
};

// The one game of the process.
struct Game {
  std::unique_ptr<Quorvel::HostRuntime> runtime;
  std::shared_ptr<CallbackPlugin> plugin;
  std::thread::id thread;      // the creating thread, the only one that steps it
  std::unique_ptr<platform::FrameRenderer> renderer;  // made by the first render, in the host's context
  bool stepping = false;       // inside quorvel_step: a destroy waits for the step to end
  bool destroyAfterStep = false;
};

// The slot. A game stays in it until its teardown has finished, so a create meanwhile is busy;
// `released` makes its id stale from the moment destroy is called.
std::mutex g_mutex;
Game* g_game = nullptr;
bool g_released = false;
std::uint32_t g_generation = 0;  // of the game in the slot, or of the last one
constexpr std::uint32_t kSlot = 1;

// Each thread reads the reason of its own latest failure.
thread_local std::string t_lastError;

int Fail(int code, std::string why) {
  t_lastError = std::move(why);
  return code;
}

template <class F>
int Guarded(F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return Fail(QUORVEL_ERROR_INTERNAL, e.what());
  } catch (...) {
    return Fail(QUORVEL_ERROR_INTERNAL, "unknown failure");
  }
}

// The live game an id names, or an error code. Held under the slot's lock.
int Lookup(quorvel_game id, Game*& out) {
  out = nullptr;
  if (id.index1 == 0) return Fail(QUORVEL_ERROR_ARGUMENT, "no game given");
  if (!g_game || g_released || id.index1 != kSlot || id.generation != g_generation)
    return Fail(QUORVEL_ERROR_HANDLE, "the game id is stale: its game was destroyed");
  out = g_game;
  return QUORVEL_OK;
}

// The live game an id names, called on its thread. The game cannot go away meanwhile: only its
// own thread destroys it.
int OnGameThread(quorvel_game id, Game*& out) {
  {
    std::lock_guard lock(g_mutex);
    if (int code = Lookup(id, out); code != QUORVEL_OK) return code;
  }
  if (out->thread != std::this_thread::get_id()) {
    out = nullptr;
    return Fail(QUORVEL_ERROR_THREAD, "not called on the thread that created the game");
  }
  return QUORVEL_OK;
}

void Teardown(Game* game) {
  // The GL objects go while the world still exists, in the context the host keeps current.
  game->renderer.reset();
  delete game;
  std::lock_guard lock(g_mutex);
  g_game = nullptr;
  g_released = false;
}

platform::ScriptedPointer* HostPointer(Game& game) {
  auto& pointer = game.runtime->World().Service<platform::Pointer>();
  return dynamic_cast<platform::ScriptedPointer*>(&pointer.Source());
}

template <class F>
int WithPointer(quorvel_game id, float x, float y, F&& apply) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  if (!std::isfinite(x) || !std::isfinite(y)) return Fail(QUORVEL_ERROR_ARGUMENT, "the point is not finite");
  return Guarded([&] {
    if (auto* pointer = HostPointer(*game)) apply(*pointer, platform::Vec2(x, y));
    return static_cast<int>(QUORVEL_OK);
  });
}

}  // namespace

extern "C" {

int quorvel_version(void) { return QUORVEL_VERSION; }

const char* quorvel_last_error(void) { return t_lastError.c_str(); }

int quorvel_set_log_to_stderr(int enabled) {
  platform::Log::SetConsoleOutput(enabled != 0);
  return QUORVEL_OK;
}

int quorvel_create(const char* loading_scene_file, quorvel_game* out) {
  if (!out) return Fail(QUORVEL_ERROR_ARGUMENT, "no place for the game id");
  *out = QUORVEL_NULL_GAME;
  return Guarded([&] {
    auto game = std::make_unique<Game>();
    {
      std::lock_guard lock(g_mutex);
      if (g_game) return Fail(QUORVEL_ERROR_BUSY, "a game already exists in this process");
      g_game = game.get();  // holds the slot while the game starts
      g_released = true;
    }
    game->thread = std::this_thread::get_id();
    game->plugin = std::make_shared<CallbackPlugin>();
    Quorvel::HostRuntime::Options options;
    if (loading_scene_file) options.loadingSceneFile = loading_scene_file;
    std::string error;
    game->runtime = Quorvel::HostRuntime::Create(game->plugin, error, options);
    std::lock_guard lock(g_mutex);
    if (!game->runtime) {
      g_game = nullptr;
      g_released = false;
      return Fail(QUORVEL_ERROR_STARTUP, error.empty() ? "the game could not start" : error);
    }
    g_released = false;
    if (++g_generation == 0) ++g_generation;
    *out = quorvel_game{kSlot, g_generation};
    game.release();
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_destroy(quorvel_game id) {
  if (id.index1 == 0 && id.generation == 0) return QUORVEL_OK;
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  {
    std::lock_guard lock(g_mutex);
    g_released = true;
  }
  game->plugin->closed = true;
  if (game->stepping) {
    game->destroyAfterStep = true;  // the frame under way still uses the world
    return QUORVEL_OK;
  }
  return Guarded([&] {
    Teardown(game);
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_set_callbacks(quorvel_game id, quorvel_message_callback on_message,
                          quorvel_scene_loaded_callback on_scene_loaded, void* user) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  game->plugin->onMessage = on_message;
  game->plugin->onSceneLoaded = on_scene_loaded;
  game->plugin->user = user;
  return QUORVEL_OK;
}

int quorvel_deliver_message(quorvel_game id, const char* json) {
  if (!json) return Fail(QUORVEL_ERROR_ARGUMENT, "no message text");
  return Guarded([&] {
    std::string text(json);
    // Under the lock, so a destroy on the game's thread cannot slip in between check and post.
    std::lock_guard lock(g_mutex);
    Game* game = nullptr;
    if (int code = Lookup(id, game); code != QUORVEL_OK) return code;
    Quorvel::HostRuntime::Deliver(std::move(text));
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_step(quorvel_game id, double seconds) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  if (!std::isfinite(seconds) || seconds < 0 || seconds > QUORVEL_MAX_STEP_SECONDS)
    return Fail(QUORVEL_ERROR_ARGUMENT, "the step time is not a finite number of seconds from 0 to " +
                                            std::to_string(static_cast<int>(QUORVEL_MAX_STEP_SECONDS)));
  if (game->stepping) return Fail(QUORVEL_ERROR_BUSY, "quorvel_step called from inside a step");
  game->stepping = true;
  const int code = Guarded([&] {
    game->runtime->Step(seconds);
    return static_cast<int>(QUORVEL_OK);
  });
  game->stepping = false;
  if (!game->destroyAfterStep) return code;
  const int teardown = Guarded([&] {
    Teardown(game);
    return static_cast<int>(QUORVEL_OK);
  });
  return code != QUORVEL_OK ? code : teardown;
}

int quorvel_pointer_down(quorvel_game id, float x, float y) {
  return WithPointer(id, x, y, [](platform::ScriptedPointer& p, platform::Vec2 at) { p.Press(at); });
}

int quorvel_pointer_move(quorvel_game id, float x, float y) {
  return WithPointer(id, x, y, [](platform::ScriptedPointer& p, platform::Vec2 at) { p.MoveTo(at); });
}

int quorvel_pointer_up(quorvel_game id, float x, float y) {
  return WithPointer(id, x, y, [](platform::ScriptedPointer& p, platform::Vec2 at) {
    p.MoveTo(at);
    p.Release();
  });
}

int quorvel_render(quorvel_game id, int width, int height) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  if (width <= 0 || height <= 0) return Fail(QUORVEL_ERROR_ARGUMENT, "the render size must be above 0");
  if (game->stepping) return Fail(QUORVEL_ERROR_BUSY, "quorvel_render called from inside a step");
  return Guarded([&] {
    if (!game->renderer) {
      std::string error;
      game->renderer = platform::FrameRenderer::Create(error);
      if (!game->renderer) return Fail(QUORVEL_ERROR_RENDER, error);
    }
    platform::Screen::SetSize(width, height);
    game->renderer->Render(game->runtime->World(), width, height);
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_release_render(quorvel_game id) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  return Guarded([&] {
    game->renderer.reset();
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_set_screen_size(quorvel_game id, int width, int height) {
  Game* game = nullptr;
  if (int code = OnGameThread(id, game); code != QUORVEL_OK) return code;
  if (width <= 0 || height <= 0) return Fail(QUORVEL_ERROR_ARGUMENT, "the screen size must be above 0");
  platform::Screen::SetSize(width, height);
  return QUORVEL_OK;
}

}  // extern "C"
