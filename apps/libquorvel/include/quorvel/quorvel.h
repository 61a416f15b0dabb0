#ifndef QUORVEL_QUORVEL_H
#define QUORVEL_QUORVEL_H

/* The game as a shared library for a host app.
 *
 * Rules every call keeps:
 * - No call throws. Each returns QUORVEL_OK or an error code; after an error code,
 *   quorvel_last_error gives the reason.
 * - One game at a time per process (the engine's clock, content stores and log are
 *   process-wide). A game is named by a quorvel_game id; an id whose game was destroyed is
 *   stale, and every call given it returns QUORVEL_ERROR_HANDLE, also after a new game started.
 * - Threads: the thread that creates a game is that game's thread. quorvel_destroy,
 *   quorvel_set_callbacks, quorvel_step, the pointer calls, quorvel_set_screen_size,
 *   quorvel_render and quorvel_release_render are made
 *   on it; from any other thread they return QUORVEL_ERROR_THREAD. quorvel_deliver_message,
 *   quorvel_last_error, quorvel_version and quorvel_set_log_to_stderr may be called from any
 *   thread. A later game may be created on another thread once the earlier one is destroyed.
 * - Texts are UTF-8 and NUL-terminated. The library copies every text it is given before the
 *   call returns; the host may free it at once. A text given to a callback is valid only while
 *   the callback runs.
 * - Callbacks run on the game's thread, only inside quorvel_step. From inside a callback the
 *   host may call quorvel_deliver_message (handled at the next step), quorvel_set_callbacks,
 *   the pointer calls, quorvel_set_screen_size, quorvel_last_error, quorvel_version,
 *   quorvel_set_log_to_stderr and quorvel_destroy. quorvel_destroy from a callback returns
 *   QUORVEL_OK and the id is stale at once; no callback runs after it, and the game is torn down
 *   when the running quorvel_step returns. quorvel_step, quorvel_render and quorvel_create from
 *   a callback return QUORVEL_ERROR_BUSY.
 * - Time: the game has no clock of its own. Everything timed (the messages' timestamps, the
 *   start-up work, a cleanup's reclaim frames, delays and time-outs) runs on the clock that
 *   quorvel_step advances. Work on worker threads (reading content) finishes in real time, but
 *   its result is handled in a step. A host that stops stepping stops the game: a cleanup is
 *   answered only while the host keeps stepping. */

#include <stdint.h>

#if defined(__GNUC__)
#define QUORVEL_API __attribute__((visibility("default")))
#else
#define QUORVEL_API
#endif

/* The version of this header; quorvel_version gives the library's. The major number is the
 * shared library's SONAME version: it changes when a call changes. */
#define QUORVEL_VERSION_MAJOR 1
#define QUORVEL_VERSION_MINOR 1
#define QUORVEL_VERSION_PATCH 0
#define QUORVEL_VERSION (QUORVEL_VERSION_MAJOR * 10000 + QUORVEL_VERSION_MINOR * 100 + QUORVEL_VERSION_PATCH)

/* The longest step quorvel_step takes, in seconds. */
#define QUORVEL_MAX_STEP_SECONDS 3600.0

#ifdef __cplusplus
extern "C" {
#endif

/* A game's id, passed by value. index1 is 0 for no game (QUORVEL_NULL_GAME); the generation
 * tells a destroyed game's id from the live one's. */
typedef struct quorvel_game {
  uint32_t index1;
  uint32_t generation;
} quorvel_game;

#ifdef __cplusplus
#define QUORVEL_NULL_GAME (quorvel_game{0, 0})
#else
#define QUORVEL_NULL_GAME ((quorvel_game){0, 0})
#endif

enum {
  QUORVEL_OK = 0,
  QUORVEL_ERROR_ARGUMENT = 1, /* a null id or text; a time or size out of range; a non-finite point */
  QUORVEL_ERROR_BUSY = 2,     /* a game already exists, or the call is made from inside a step */
  QUORVEL_ERROR_STARTUP = 3,  /* the game could not start */
  QUORVEL_ERROR_INTERNAL = 4, /* an unexpected failure, caught at the boundary */
  QUORVEL_ERROR_HANDLE = 5,   /* the id is stale: its game was destroyed, or it never named one */
  QUORVEL_ERROR_THREAD = 6,   /* not called on the game's thread */
  QUORVEL_ERROR_RENDER = 7    /* no usable OpenGL context is current */
};

/* A message for the host: a JSON text. */
typedef void (*quorvel_message_callback)(const char* json, void* user);
/* A scene finished loading (or failed): its name, build index and flags (0 or 1). */
typedef void (*quorvel_scene_loaded_callback)(const char* name, int buildIndex, int isLoaded, int isValid,
                                              void* user);

/* QUORVEL_VERSION of the library as built. */
QUORVEL_API int quorvel_version(void);

/* The reason of the latest error code returned on this thread ("" before any). Never null.
 * Each thread has its own copy: the text stays valid and unchanged until the next call on the
 * same thread that returns an error code, and no other thread's failure touches it. */
QUORVEL_API const char* quorvel_last_error(void);

/* Log lines go to stderr as well as to the host (as "log" messages); 0 turns the stderr copy
 * off, any other value back on (the default). Process-wide, any time, any thread. */
QUORVEL_API int quorvel_set_log_to_stderr(int enabled);

/* Starts a game on the calling thread; *out receives its id (QUORVEL_NULL_GAME on failure).
 * `loading_scene_file` names a scene file to use instead of the built-in loading scene; null
 * for the built-in one. The screen size starts at 1920 x 1080 and the pointer released. */
QUORVEL_API int quorvel_create(const char* loading_scene_file, quorvel_game* out);
/* Ends the game. QUORVEL_NULL_GAME is accepted and does nothing. No callback runs during or
 * after it. */
QUORVEL_API int quorvel_destroy(quorvel_game game);

/* The two outgoing calls; either callback may be null (its calls are then dropped). */
QUORVEL_API int quorvel_set_callbacks(quorvel_game game, quorvel_message_callback on_message,
                                      quorvel_scene_loaded_callback on_scene_loaded, void* user);

/* A host message (JSON text) for the game's bridge; handled in the next step. */
QUORVEL_API int quorvel_deliver_message(quorvel_game game, const char* json);

/* Advances the game's clock by `seconds` (finite, 0 to QUORVEL_MAX_STEP_SECONDS) and runs one
 * frame. */
QUORVEL_API int quorvel_step(quorvel_game game, double seconds);

/* The pointer, in pixels, (0, 0) at the bottom left; applied in the next step. */
QUORVEL_API int quorvel_pointer_down(quorvel_game game, float x, float y);
QUORVEL_API int quorvel_pointer_move(quorvel_game game, float x, float y);
QUORVEL_API int quorvel_pointer_up(quorvel_game game, float x, float y);

/* The screen size in pixels, both above 0. */
QUORVEL_API int quorvel_set_screen_size(quorvel_game game, int width, int height);

/* Draws the current frame into the OpenGL framebuffer bound in the context current on the
 * calling thread (the host's own surface, or a framebuffer object over its texture), over
 * (0, 0, width, height), as the game's main camera sees it. Both sizes are above 0; they become
 * the screen size, as quorvel_set_screen_size makes it, so the pointer and the camera agree with
 * what is drawn. The context must be OpenGL 3.3 core or OpenGL ES 3.0 with a depth buffer.
 * The first call makes the renderer's GL objects in the current context; every later call, and
 * quorvel_release_render, must be made with that context (or one sharing its objects) current.
 * The call sets the viewport, depth, blend and cull state, program, vertex array and texture
 * unit 0 as it needs and does not restore them; it leaves the framebuffer binding alone. It
 * does not step the game: draw after quorvel_step, as often as the host shows frames. */
QUORVEL_API int quorvel_render(quorvel_game game, int width, int height);
/* Frees the renderer's GL objects; call it with the rendering context current before that
 * context goes away. The next quorvel_render makes them again. Without a renderer it does
 * nothing. quorvel_destroy frees them too and then needs the same context current, unless
 * this was called first. */
QUORVEL_API int quorvel_release_render(quorvel_game game);

#ifdef __cplusplus
}
#endif

#endif
