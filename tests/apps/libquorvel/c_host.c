/* A host app in C that drives the shared library through its public header only, the way an
 * embedding app does. Run from a folder that holds this program, the library and nothing else
 * of the build:
 *
 *   quorvel_c_host CONTENT_DIR LEVEL_FILE
 *
 * Two games, one after the other, on two threads that are both alive; stale ids; steps that
 * are refused; the log switch; a counting level started on the packed content and cleaned
 * up, with a destroy from inside the cleanup's callback. Exits 0 when every check held. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <link.h>
#include <math.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "quorvel/quorvel.h"

static atomic_int g_failures;

#define CHECK(cond)                                                                                 \
  do {                                                                                              \
    if (!(cond)) {                                                                                  \
      fprintf(stderr, "c_host:%d: check failed: %s (last error: \"%s\")\n", __LINE__, #cond,         \
              quorvel_last_error());                                                                \
      atomic_fetch_add(&g_failures, 1);                                                             \
    }                                                                                               \
  } while (0)

static const double kFrame = 1.0 / 60;
static const double kRealSecondsBound = 240; /* generous: a sanitizer build on a busy machine */

static void Say(const char* what) {
  fprintf(stderr, "c_host: %s\n", what);
  fflush(stderr);
}

static double RealNow(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static char* ReadFile(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* text = size >= 0 ? malloc((size_t)size + 1) : NULL;
  if (text && fread(text, 1, (size_t)size, f) != (size_t)size) {
    free(text);
    text = NULL;
  }
  if (text) text[size] = '\0';
  fclose(f);
  return text;
}

/* `text` as the body of a JSON string. */
static char* JsonEscaped(const char* text) {
  char* out = malloc(strlen(text) * 6 + 1);
  char* o = out;
  for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
    if (*p == '"' || *p == '\\') {
      *o++ = '\\';
      *o++ = (char)*p;
    } else if (*p < 0x20) {
      o += sprintf(o, "\\u%04x", *p);
    } else {
      *o++ = (char)*p;
    }
  }
  *o = '\0';
  return out;
}

/* --- what one game told the host */

typedef struct Host {
  quorvel_game game;
  int ready;           /* "flutter-bridge-ready" arrived */
  int mainLoaded;      /* the level's scene "Main" loaded */
  int completed;       /* "flutter-bridge-activity-completed" arrived */
  int cleanedUp;       /* "flutter-bridge-activity-cleaned-up" arrived */
  int roundsStarted;   /* "Round N Objective" log lines */
  int messages;        /* every message */
  int afterDestroy;    /* callbacks that ran after the destroy from inside a callback */
  int destroyInCleanup; /* destroy when the cleanup is answered, from inside the callback */
  int destroyed;
  int stepInsideCallback;   /* what quorvel_step answered from inside a callback; -1 before */
  int createInsideCallback; /* what quorvel_create answered there */
  int destroyInsideCallback;
  int deliverAfterDestroy;  /* what deliver answered from the callback after the destroy */
} Host;

static void InitHost(Host* h) {
  memset(h, 0, sizeof *h);
  h->stepInsideCallback = h->createInsideCallback = h->destroyInsideCallback = h->deliverAfterDestroy = -1;
}

static int HasAction(const char* json, const char* action) {
  char pattern[128];
  snprintf(pattern, sizeof pattern, "\"action\":\"%s\"", action);
  return strstr(json, pattern) != NULL;
}

static void OnMessage(const char* json, void* user) {
  Host* h = user;
  ++h->messages;
  if (h->destroyed) ++h->afterDestroy;
  if (h->stepInsideCallback < 0) {
    h->stepInsideCallback = quorvel_step(h->game, kFrame);
    quorvel_game other;
    h->createInsideCallback = quorvel_create(NULL, &other);
  }
  if (HasAction(json, "flutter-bridge-ready")) h->ready = 1;
  if (HasAction(json, "flutter-bridge-activity-completed")) h->completed = 1;
  if (HasAction(json, "log") && strstr(json, "Objective:")) ++h->roundsStarted;
  if (HasAction(json, "flutter-bridge-activity-cleaned-up")) {
    h->cleanedUp = 1;
    if (h->destroyInCleanup && !h->destroyed) {
      h->destroyInsideCallback = quorvel_destroy(h->game);
      h->destroyed = 1;
      h->deliverAfterDestroy = quorvel_deliver_message(h->game, "{\"action\":\"flutter-ready\"}");
    }
  }
}

static void OnScene(const char* name, int buildIndex, int isLoaded, int isValid, void* user) {
  Host* h = user;
  (void)buildIndex;
  (void)isValid;
  if (h->destroyed) ++h->afterDestroy;
  if (strcmp(name, "Main") == 0 && isLoaded) h->mainLoaded = 1;
}

/* Steps until *flag is set or the real-time bound passes, yielding so worker-thread loads keep
 * pace. */
static int StepUntil(Host* h, const int* flag) {
  const double deadline = RealNow() + kRealSecondsBound;
  while (!*flag && RealNow() < deadline && !h->destroyed) {
    if (quorvel_step(h->game, kFrame) != QUORVEL_OK) return 0;
    sched_yield();
  }
  return *flag;
}

static int StartGame(Host* h) {
  InitHost(h);
  if (quorvel_create(NULL, &h->game) != QUORVEL_OK) return 0;
  CHECK(quorvel_set_callbacks(h->game, OnMessage, OnScene, h) == QUORVEL_OK);
  CHECK(quorvel_deliver_message(h->game, "{\"action\":\"flutter-ready\"}") == QUORVEL_OK);
  return StepUntil(h, &h->ready);
}

/* --- the checks */

static int FindLibrary(struct dl_phdr_info* info, size_t size, void* out) {
  (void)size;
  if (!strstr(info->dlpi_name, "libquorvel.so")) return 0;
  snprintf(out, PATH_MAX, "%s", info->dlpi_name);
  return 1;
}

/* The library this program runs is the copy beside it, not the one in the build. */
static void CheckLibraryIsTheCopy(void) {
  char loaded[PATH_MAX] = "", lib[PATH_MAX], exe[PATH_MAX];
  CHECK(dl_iterate_phdr(FindLibrary, loaded) == 1);
  CHECK(realpath(loaded, lib) != NULL);
  CHECK(realpath("/proc/self/exe", exe) != NULL);
  CHECK(strcmp(dirname(lib), dirname(exe)) == 0);
  CHECK(quorvel_version() == QUORVEL_VERSION);
}

static void CheckBadCalls(void) {
  quorvel_game game = {7, 7};
  CHECK(quorvel_create(NULL, NULL) == QUORVEL_ERROR_ARGUMENT);
  CHECK(quorvel_last_error()[0] != '\0');
  CHECK(quorvel_create("/nonexistent/Loading.lumo", &game) == QUORVEL_ERROR_STARTUP);
  CHECK(game.index1 == 0);
  CHECK(strstr(quorvel_last_error(), "/nonexistent/Loading.lumo") != NULL);
  CHECK(quorvel_destroy(QUORVEL_NULL_GAME) == QUORVEL_OK);
  CHECK(quorvel_step(QUORVEL_NULL_GAME, kFrame) == QUORVEL_ERROR_ARGUMENT);
  CHECK(quorvel_deliver_message(QUORVEL_NULL_GAME, "{}") == QUORVEL_ERROR_ARGUMENT);
  quorvel_game never = {1, 12345};
  CHECK(quorvel_step(never, kFrame) == QUORVEL_ERROR_HANDLE);
}

/* Refused steps, and the game goes on after them. */
static void CheckRefusedSteps(Host* h) {
  const double bad[] = {NAN, INFINITY, -INFINITY, -1.0, -1e-9, QUORVEL_MAX_STEP_SECONDS * 2};
  for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    CHECK(quorvel_step(h->game, bad[i]) == QUORVEL_ERROR_ARGUMENT);
    CHECK(strstr(quorvel_last_error(), "step time") != NULL);
  }
  CHECK(quorvel_pointer_down(h->game, NAN, 0) == QUORVEL_ERROR_ARGUMENT);
  CHECK(quorvel_set_screen_size(h->game, 0, 600) == QUORVEL_ERROR_ARGUMENT);
  CHECK(quorvel_deliver_message(h->game, NULL) == QUORVEL_ERROR_ARGUMENT);
  CHECK(quorvel_step(h->game, 0) == QUORVEL_OK);
}

static void CheckStaleId(quorvel_game stale) {
  CHECK(quorvel_deliver_message(stale, "{\"action\":\"flutter-activity-cleanup\"}") == QUORVEL_ERROR_HANDLE);
  CHECK(strstr(quorvel_last_error(), "stale") != NULL);
  CHECK(quorvel_step(stale, kFrame) == QUORVEL_ERROR_HANDLE);
  CHECK(quorvel_pointer_down(stale, 1, 1) == QUORVEL_ERROR_HANDLE);
  CHECK(quorvel_set_screen_size(stale, 800, 600) == QUORVEL_ERROR_HANDLE);
  CHECK(quorvel_set_callbacks(stale, NULL, NULL, NULL) == QUORVEL_ERROR_HANDLE);
  CHECK(quorvel_destroy(stale) == QUORVEL_ERROR_HANDLE);
}

/* Two threads take turns; each waits for its turn number. */
typedef struct Turns {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  int turn;
  quorvel_game first, second; /* the two games' ids, as the other thread sees them */
  const char* startMessage;
} Turns;

static void WaitTurn(Turns* t, int turn) {
  pthread_mutex_lock(&t->mutex);
  while (t->turn < turn) pthread_cond_wait(&t->changed, &t->mutex);
  pthread_mutex_unlock(&t->mutex);
}

static void GiveTurn(Turns* t, int turn) {
  pthread_mutex_lock(&t->mutex);
  t->turn = turn;
  pthread_cond_broadcast(&t->changed);
  pthread_mutex_unlock(&t->mutex);
}

/* Thread A: the first game, then calls on the second one's id from the wrong thread. */
static void* FirstThread(void* arg) {
  Turns* t = arg;
  Host h;
  CHECK(StartGame(&h));
  t->first = h.game;
  /* Inside the first message's callback the game refused a nested step and a second create. */
  CHECK(h.stepInsideCallback == QUORVEL_ERROR_BUSY);
  CHECK(h.createInsideCallback == QUORVEL_ERROR_BUSY);
  GiveTurn(t, 1);
  WaitTurn(t, 2);
  CHECK(quorvel_destroy(h.game) == QUORVEL_OK);
  CheckStaleId(h.game);
  GiveTurn(t, 3);
  WaitTurn(t, 4);
  /* The second game belongs to the other thread. */
  CHECK(quorvel_step(t->second, kFrame) == QUORVEL_ERROR_THREAD);
  CHECK(strstr(quorvel_last_error(), "thread") != NULL);
  CHECK(quorvel_destroy(t->second) == QUORVEL_ERROR_THREAD);
  CHECK(quorvel_deliver_message(t->second, "{\"action\":\"log-probe\"}") == QUORVEL_OK); /* any thread */
  CheckStaleId(t->first);
  GiveTurn(t, 5);
  return NULL;
}

/* Thread B: alive while the first game runs; the second game, played to its end, destroyed
 * from inside the cleanup's callback. */
static void* SecondThread(void* arg) {
  Turns* t = arg;
  WaitTurn(t, 1);
  CHECK(quorvel_step(t->first, kFrame) == QUORVEL_ERROR_THREAD);
  quorvel_game busy;
  CHECK(quorvel_create(NULL, &busy) == QUORVEL_ERROR_BUSY);
  CHECK(strstr(quorvel_last_error(), "already") != NULL);
  GiveTurn(t, 2);
  WaitTurn(t, 3);

  Host h;
  CHECK(StartGame(&h)); /* answered: this thread's steps drain the game's queue */
  Say("the second game, on the second thread, is ready");
  t->second = h.game;
  CHECK(h.game.generation != t->first.generation);
  CheckRefusedSteps(&h);
  GiveTurn(t, 4);
  WaitTurn(t, 5);

  CHECK(quorvel_deliver_message(h.game, t->startMessage) == QUORVEL_OK);
  Say("the second game starts the level");
  CHECK(StepUntil(&h, &h.mainLoaded));
  Say("the level's scene is up; cleaning up");
  h.destroyInCleanup = 1;
  CHECK(quorvel_deliver_message(h.game, "{\"action\":\"flutter-activity-cleanup\"}") == QUORVEL_OK);
  CHECK(StepUntil(&h, &h.cleanedUp));
  CHECK(h.destroyInsideCallback == QUORVEL_OK);
  CHECK(h.deliverAfterDestroy == QUORVEL_ERROR_HANDLE);
  CHECK(h.afterDestroy == 0);
  CheckStaleId(h.game);

  /* The slot is free again once the step that destroyed the game returned. */
  quorvel_game third;
  CHECK(quorvel_create(NULL, &third) == QUORVEL_OK);
  CHECK(quorvel_destroy(third) == QUORVEL_OK);
  return NULL;
}

static void CheckTwoGamesOnTwoThreads(const char* startMessage) {
  Turns t;
  memset(&t, 0, sizeof t);
  pthread_mutex_init(&t.mutex, NULL);
  pthread_cond_init(&t.changed, NULL);
  t.startMessage = startMessage;
  pthread_t a, b;
  pthread_create(&a, NULL, FirstThread, &t);
  pthread_create(&b, NULL, SecondThread, &t);
  pthread_join(a, NULL);
  pthread_join(b, NULL);
  pthread_cond_destroy(&t.changed);
  pthread_mutex_destroy(&t.mutex);
}

/* Each thread keeps its own last error, and a success leaves it as it was. */
static void* FailOnce(void* arg) {
  (void)arg;
  CHECK(quorvel_step(QUORVEL_NULL_GAME, -1) == QUORVEL_ERROR_ARGUMENT);
  CHECK(strcmp(quorvel_last_error(), "no game given") == 0);
  return NULL;
}

static void CheckLastErrorIsPerThread(void) {
  quorvel_game never = {1, 99999};
  CHECK(quorvel_pointer_up(never, 0, 0) == QUORVEL_ERROR_HANDLE);
  const char* mine = quorvel_last_error();
  char copy[256];
  snprintf(copy, sizeof copy, "%s", mine);
  pthread_t other;
  pthread_create(&other, NULL, FailOnce, NULL);
  pthread_join(other, NULL);
  CHECK(quorvel_version() == QUORVEL_VERSION);
  CHECK(quorvel_last_error() == mine);
  CHECK(strcmp(mine, copy) == 0);
}

/* What the game writes to stderr while `enabled` is the switch. */
static long StderrBytesWith(int enabled) {
  char path[] = "/tmp/quorvel-c-host-stderr-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return -1;
  fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  CHECK(quorvel_set_log_to_stderr(enabled) == QUORVEL_OK);
  Host h;
  const int started = StartGame(&h);
  CHECK(quorvel_deliver_message(h.game, "not a message") == QUORVEL_OK); /* logged as an error */
  for (int i = 0; i < 3; ++i) quorvel_step(h.game, kFrame);
  quorvel_destroy(h.game);
  quorvel_set_log_to_stderr(1);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const long size = lseek(file, 0, SEEK_END);
  close(file);
  unlink(path);
  CHECK(started);
  return size;
}

static void CheckLogSwitch(void) {
  CHECK(StderrBytesWith(0) == 0);
  CHECK(StderrBytesWith(1) > 0);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: quorvel_c_host CONTENT_DIR LEVEL_FILE\n");
    return 2;
  }
  char* level = ReadFile(argv[2]);
  if (!level) {
    fprintf(stderr, "c_host: cannot read %s\n", argv[2]);
    return 2;
  }
  char* document = JsonEscaped(level);
  char* base = JsonEscaped(argv[1]);
  const size_t size = strlen(document) + strlen(base) + 256;
  char* start = malloc(size);
  snprintf(start, size,
           "{\"action\":\"flutter-activity-start\",\"payload\":{\"engineType\":\"lumo_quorvel\","
           "\"activityStartResponse\":\"%s\",\"addressablesBasePath\":\"%s\"}}",
           document, base);

  CheckLibraryIsTheCopy();
  CheckBadCalls();
  CheckLastErrorIsPerThread();
  CheckLogSwitch();
  /* The level's lines would bury the checks'; QUORVEL_C_HOST_LOG=1 keeps them, to see why. */
  quorvel_set_log_to_stderr(getenv("QUORVEL_C_HOST_LOG") != NULL);
  Say("one thread at a time checks held");
  CheckTwoGamesOnTwoThreads(start);

  free(start);
  free(base);
  free(document);
  free(level);
  const int failures = atomic_load(&g_failures);
  if (failures) fprintf(stderr, "c_host: %d check(s) failed\n", failures);
  else Say("every check held");
  return failures ? 1 : 0;
}
