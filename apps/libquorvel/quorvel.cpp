#include "quorvel/quorvel.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "host/HostRuntime.h"
#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Screen.h"

struct quorvel_game {
  std::unique_ptr<Quorvel::HostRuntime> runtime;
  std::shared_ptr<class CallbackPlugin> plugin;
};

namespace {

std::mutex g_mutex;  // guards the one-game slot and the last error
quorvel_game* g_game = nullptr;
std::string g_lastError;

void SetLastError(std::string text) {
  std::lock_guard lock(g_mutex);
  g_lastError = std::move(text);
}

}  // namespace

// Forwards the two outgoing calls to the host's C callbacks.
class CallbackPlugin final : public platform::HostPlugin {
 public:
  bool OnLumoMessage(const std::string& json, std::string& error) override {
    if (!onMessage) {
      error = "no message callback";
      return false;
    }
    onMessage(json.c_str(), user);
    return true;
  }
  bool OnLumoSceneLoaded(const std::string& name, int buildIndex, bool isLoaded, bool isValid,
                         std::string& error) override {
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
};

namespace {

template <class F>
int Guarded(F&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    SetLastError(e.what());
  } catch (...) {
    SetLastError("unknown failure");
  }
  return QUORVEL_ERROR_INTERNAL;
}

// The host's events drive the world's scripted pointer source.
platform::ScriptedPointer* HostPointer(quorvel_game*) { return platform::Pointer::Scripted(); }

}  // namespace

extern "C" {

int quorvel_create(const char* loading_scene_file, quorvel_game** out) {
  if (!out) return QUORVEL_ERROR_ARGUMENT;
  *out = nullptr;
  return Guarded([&] {
    {
      std::lock_guard lock(g_mutex);
      if (g_game) return static_cast<int>(QUORVEL_ERROR_BUSY);
    }
    auto game = std::make_unique<quorvel_game>();
    game->plugin = std::make_shared<CallbackPlugin>();
    Quorvel::HostRuntime::Options options;
    if (loading_scene_file) options.loadingSceneFile = loading_scene_file;
    std::string error;
    game->runtime = Quorvel::HostRuntime::Create(game->plugin, error, options);
    if (!game->runtime) {
      SetLastError(error);
      return static_cast<int>(QUORVEL_ERROR_STARTUP);
    }
    std::lock_guard lock(g_mutex);
    g_game = game.release();
    *out = g_game;
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_destroy(quorvel_game* game) {
  if (!game) return QUORVEL_OK;
  return Guarded([&] {
    {
      std::lock_guard lock(g_mutex);
      if (game != g_game) return static_cast<int>(QUORVEL_ERROR_ARGUMENT);
      g_game = nullptr;
    }
    delete game;
    return static_cast<int>(QUORVEL_OK);
  });
}

const char* quorvel_last_error(void) {
  std::lock_guard lock(g_mutex);
  return g_lastError.c_str();
}

int quorvel_set_callbacks(quorvel_game* game, quorvel_message_callback on_message,
                          quorvel_scene_loaded_callback on_scene_loaded, void* user) {
  if (!game) return QUORVEL_ERROR_ARGUMENT;
  game->plugin->onMessage = on_message;
  game->plugin->onSceneLoaded = on_scene_loaded;
  game->plugin->user = user;
  return QUORVEL_OK;
}

int quorvel_deliver_message(quorvel_game* game, const char* json) {
  if (!game || !json) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    Quorvel::HostRuntime::Deliver(json);
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_step(quorvel_game* game, double seconds) {
  if (!game || !(seconds >= 0)) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    game->runtime->Step(seconds);
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_pointer_down(quorvel_game* game, float x, float y) {
  if (!game) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    if (auto* p = HostPointer(game)) p->Press({x, y});
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_pointer_move(quorvel_game* game, float x, float y) {
  if (!game) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    if (auto* p = HostPointer(game)) p->MoveTo({x, y});
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_pointer_up(quorvel_game* game, float x, float y) {
  if (!game) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    if (auto* p = HostPointer(game)) {
      p->MoveTo({x, y});
      p->Release();
    }
    return static_cast<int>(QUORVEL_OK);
  });
}

int quorvel_set_screen_size(quorvel_game* game, int width, int height) {
  if (!game || width <= 0 || height <= 0) return QUORVEL_ERROR_ARGUMENT;
  return Guarded([&] {
    platform::Screen::SetSize(width, height);
    return static_cast<int>(QUORVEL_OK);
  });
}

}  // extern "C"
