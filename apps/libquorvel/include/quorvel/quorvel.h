#ifndef QUORVEL_QUORVEL_H
#define QUORVEL_QUORVEL_H

/* The game as a shared library for a host app. Every call is made from one thread (the
 * host's game thread), except quorvel_deliver_message, which any thread may call. No call
 * throws; each returns QUORVEL_OK or an error code. One game at a time per process. */

#if defined(__GNUC__)
#define QUORVEL_API __attribute__((visibility("default")))
#else
#define QUORVEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quorvel_game quorvel_game;

enum {
  QUORVEL_OK = 0,
  QUORVEL_ERROR_ARGUMENT = 1,   /* a null game or text, a negative time or size */
  QUORVEL_ERROR_BUSY = 2,       /* a game already exists in this process */
  QUORVEL_ERROR_STARTUP = 3,    /* the game could not start; see quorvel_last_error */
  QUORVEL_ERROR_INTERNAL = 4    /* an unexpected failure, caught at the boundary */
};

/* A message for the host: a JSON text, valid for the call only. */
typedef void (*quorvel_message_callback)(const char* json, void* user);
/* A scene finished loading (or failed): its name, build index and flags (0 or 1). */
typedef void (*quorvel_scene_loaded_callback)(const char* name, int buildIndex, int isLoaded, int isValid,
                                              void* user);

/* Starts the game; *out receives it. `loading_scene_file` may be null (the built-in file). */
QUORVEL_API int quorvel_create(const char* loading_scene_file, quorvel_game** out);
/* Ends the game; null is accepted. */
QUORVEL_API int quorvel_destroy(quorvel_game* game);
/* The reason of the last failed create in this process; never null. */
QUORVEL_API const char* quorvel_last_error(void);

/* The two outgoing calls; either callback may be null (the call is then dropped). Called on
 * the thread that runs quorvel_step. */
QUORVEL_API int quorvel_set_callbacks(quorvel_game* game, quorvel_message_callback on_message,
                          quorvel_scene_loaded_callback on_scene_loaded, void* user);

/* A host message (JSON text) for the game's bridge; handled in the next step. */
QUORVEL_API int quorvel_deliver_message(quorvel_game* game, const char* json);

/* Advances one frame of `seconds` game time. */
QUORVEL_API int quorvel_step(quorvel_game* game, double seconds);

/* The pointer, in pixels, (0, 0) at the bottom left; applied in the next step. */
QUORVEL_API int quorvel_pointer_down(quorvel_game* game, float x, float y);
QUORVEL_API int quorvel_pointer_move(quorvel_game* game, float x, float y);
QUORVEL_API int quorvel_pointer_up(quorvel_game* game, float x, float y);

/* The screen size in pixels. */
QUORVEL_API int quorvel_set_screen_size(quorvel_game* game, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
