/*
 * Runs a game session in a window, from opening through play and cleanup to an exit code. Open
 * builds the window, the renderer and the session in that order, then starts a level or a
 * development aid. Run, Finish and Screenshot all move the game through Frame, which steps the
 * session, adds up game time and lets Advance read new host actions and move the state from
 * Playing to CleaningUp to Done. A round-start handler fills the shared Rounds record, which the
 * level clock and the per-round pictures read.
 */
#include "apps/quorvel/WindowPlayer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "host/activity/NativeLauncherScaffold.h"
#include "host/autoplay/DevelopmentLevelList.h"
#include "host/autoplay/DevelopmentSample.h"
#include "host/autoplay/HostSession.h"
#include "platform/audio/AudioMixer.h"
#include "platform/base/Development.h"
#include "platform/base/Event.h"
#include "platform/base/Log.h"
#include "platform/input/Pointer.h"
#include "platform/input/SdlPointer.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/Window.h"
#include "platform/scene/World.h"
#include "presentation/camera/CameraTransitionController.h"

namespace quorvel_app {

namespace {
using Quorvel::Autoplay::HostSession;
constexpr const char* kCompleted = "flutter-bridge-activity-completed";
constexpr const char* kCleanedUp = "flutter-bridge-activity-cleaned-up";
// After the level's end the child sees its last screen this long before the activity closes.
constexpr double kEndScreenSeconds = 2.0;
// A minimised window draws nothing and has no vsync to pace it.
constexpr auto kMinimisedPause = std::chrono::milliseconds(10);

// Counts from the steady clock's arbitrary start, so only differences between two calls mean
// anything.
double RealSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Round starts and when to capture them.
struct WindowPlayer::Rounds {
  platform::SubscriptionSet subs;
  struct Due {
    int round;            // 1-based
    int objects;          // the round's manipulatives, all in play before the picture
    double startedAt;     // game time of the round's start
    double landedAt = -1;  // when the last of them was in play
  };
  std::vector<Due> due;
  // Index of the first entry in the session's Actions() that Advance has not handled yet.
  std::size_t seenMessages = 0;
  double closeAt = -1;  // game time to start the cleanup at, once the level has ended
  double levelStart = -1;
};

// The header only declares Rounds, so its fields can be read only after the definition above.
double WindowPlayer::LevelStartSeconds() const { return rounds_->levelStart; }

std::unique_ptr<WindowPlayer> WindowPlayer::Open(Options options, std::string& error) {
  std::unique_ptr<WindowPlayer> p(new WindowPlayer());
  // Writing round pictures turns off display, vsync and sound, whatever the options ask for,
  // because Run then steps faster than real time.
  const bool offscreenFrames = !options.framesDir.empty();
  platform::Window::Options w;
  w.title = "Quorvel";
  w.width = options.width;
  w.height = options.height;
  w.visible = options.visible && !offscreenFrames;
  w.vsync = options.vsync && !offscreenFrames;
  p->window_ = platform::Window::Open(w, error);
  if (!p->window_) return nullptr;
  // The renderer's GL objects live in the window's context, so the window has to be open first.
  p->renderer_ = platform::FrameRenderer::Create(error);
  if (!p->renderer_) return nullptr;
  platform::Log::Info("Renderer: {}", platform::FrameRenderer::ContextDescription());

  HostSession::Options session;
  session.autoplay = options.autoplay;
  session.onMessage = options.onMessage;
  p->session_ = std::make_unique<HostSession>(std::move(session));
  if (!p->session_->Ok()) {
    error = p->session_->Error();
    return nullptr;
  }
  platform::World& world = p->session_->World();
  // The runtime's start-up set the default screen size; the window's is the real one.
  p->window_->RefreshSize();
  if (!options.autoplay) {
    auto pointer = std::make_unique<platform::SdlPointer>();
    // The window keeps a plain pointer while the world takes ownership below; moving the
    // unique_ptr does not change the object's address.
    p->window_->SetPointer(pointer.get());
    world.Service<platform::Pointer>().SetSource(std::move(pointer));
  }
  if (options.sound && !offscreenFrames) world.Service<platform::AudioMixer>().OpenDevice();

  p->rounds_ = std::make_unique<Rounds>();
  if (offscreenFrames) {
    std::error_code ec;
    std::filesystem::create_directories(options.framesDir, ec);
  }
  WindowPlayer* self = p.get();
  // Subscribed before the session is started, so the first round is not missed. The handler keeps
  // a raw pointer to the player, which stays valid when the unique_ptr is returned to the caller.
  p->rounds_->subs += Quorvel::Engine::RoundEvents::OnRoundStart.Subscribe([self, offscreenFrames](const auto& e) {
    Rounds& r = *self->rounds_;
    // Only the first round sets the level's start. Frame adds its seconds after the step, so a
    // round that starts during a step is stamped with the time before it.
    if (r.levelStart < 0) r.levelStart = self->gameSeconds_;
    const int objects = e.RoundData() ? e.RoundData()->GetTotalManipulativeCount() : 0;
    if (offscreenFrames) r.due.push_back(Rounds::Due{e.RoundIndex() + 1, objects, self->gameSeconds_});
  });
  // Moved only now, since the set-up above still reads options.
  p->options_ = std::move(options);
  if (p->options_.opening != Opening::Level) return p->OpenDevelopmentAid(error) ? std::move(p) : nullptr;
  p->session_->Ready();
  p->session_->Start(p->options_.startDocument);
  return p;
}

// The development aids show only in a development run, so the flag goes on before the main
// scene loads.
bool WindowPlayer::OpenDevelopmentAid(std::string& error) {
  using Quorvel::Autoplay::DevelopmentLevelList;
  using Quorvel::Autoplay::DevelopmentSample;
  platform::Development::SetEnabled(true);
  if (options_.opening == Opening::LevelList)
    return DevelopmentLevelList::OpenMainScene(*session_, error) && DevelopmentLevelList::OpenList(*session_, error);
  NativeLauncherScaffold* scaffold = DevelopmentSample::AttachScaffold(*session_, "", "");
  if (!scaffold) {
    error = "no launcher on the bridge object";
    return false;
  }
  DevelopmentSample::RunCommand(*scaffold, "Launch Activity");
  if (!DevelopmentSample::OpenScene(*session_, error)) return false;
  // The sample scene is open before the host reports ready, the same order the headless sample
  // command uses.
  session_->Ready();
  return true;
}

WindowPlayer::~WindowPlayer() {
  // The world owns the window's pointer; the renderer's GL objects need the window's context.
  if (window_) window_->SetPointer(nullptr);
  // The round-start handler uses rounds_ and the player, so its subscription goes before the
  // session that runs the game.
  rounds_.reset();
  session_.reset();
  renderer_.reset();
  window_.reset();
}

void WindowPlayer::Advance() {
  Rounds& r = *rounds_;
  const auto& actions = session_->Actions();
  // The index persists between calls, so each action is handled once. A completion seen at game
  // time 42.0 sets closeAt to 44.0, and a later one does not move it.
  for (; r.seenMessages < actions.size(); ++r.seenMessages) {
    if (actions[r.seenMessages] == kCompleted && r.closeAt < 0) r.closeAt = gameSeconds_ + kEndScreenSeconds;
    if (actions[r.seenMessages] == kCleanedUp && state_ == State::CleaningUp) {
      cleanedUp_ = true;
      state_ = State::Done;
    }
  }
  const bool levelOver = r.closeAt >= 0 && gameSeconds_ >= r.closeAt;
  const bool closing = closeRequested_ || window_->CloseRequested();
  // Leaving Playing here means Cleanup is requested once, even if the window is closed while the
  // end screen is still showing.
  if (state_ == State::Playing && (closing || levelOver)) {
    if (closing) window_->Hide();
    platform::Log::Info("Player: {}; cleaning up the activity", levelOver ? "the level has ended" : "closing");
    session_->Cleanup();
    state_ = State::CleaningUp;
    cleanupStartedReal_ = RealSeconds();
  }
  // Measured in real time because Finish steps without pacing, where 30 game seconds could pass
  // almost at once. Giving up leaves cleanedUp_ false, so the exit code is 1.
  if (state_ == State::CleaningUp && RealSeconds() - cleanupStartedReal_ > kCleanupRealSeconds) {
    platform::Log::Error("Player: the activity's cleanup was not answered within {} s", kCleanupRealSeconds);
    state_ = State::Done;
  }
}

bool WindowPlayer::Frame(double seconds, bool draw) {
  if (state_ == State::Done) return false;
  window_->PumpEvents();
  // Runs before the step so that a close request starts the cleanup in this frame, and again after
  // it so that actions sent during the step are judged against the new game time.
  Advance();
  session_->Step(seconds);
  gameSeconds_ += seconds;
  Advance();
  CaptureDueFrames();
  if (draw && state_ == State::Playing && !window_->Minimised()) {
    Draw();
    window_->Present();
  }
  return state_ != State::Done;
}

void WindowPlayer::Draw() { renderer_->Render(session_->World(), window_->DrawableWidth(), window_->DrawableHeight()); }

void WindowPlayer::CaptureDueFrames() {
  auto& due = rounds_->due;
  for (auto it = due.begin(); it != due.end();) {
    auto* engine = session_->World().FindFirst<Quorvel::Engine::GameEngine>();
    const int spawned = engine ? static_cast<int>(engine->GetSpawnedDraggableObjects().size()) : 0;
    // Zero objects counts as landed at the first check, so a round without data waits only for the
    // delay and the camera.
    if (it->landedAt < 0 && spawned >= it->objects) it->landedAt = gameSeconds_;
    // The first round opens on the mascot: its picture waits until the camera is back.
    const auto* moves = session_->World().FindFirst<CameraTransitionController>();
    const bool cameraAtRest = !moves || !moves->IsTransitionActive();
    const bool settled = it->landedAt >= 0 && gameSeconds_ >= it->landedAt + kFrameCaptureDelay && cameraAtRest;
    // For a round started at 12.0 whose objects are in play at 13.0, the picture is due at 14.5 if
    // the camera is at rest. If that never comes about, it is taken at 22.0 as things stand.
    if (!settled && gameSeconds_ < it->startedAt + kFrameCaptureGiveUp) {
      ++it;
      continue;
    }
    const std::string path =
        (std::filesystem::path(options_.framesDir) / ("round-" + std::to_string(it->round) + ".png")).string();
    std::string error;
    if (SaveFrame(path, error))
      platform::Log::Info("Player: wrote {}", path);
    else
      platform::Log::Error("Player: {}", error);
    // The entry goes even when the write failed, so a bad path is logged once per round and not
    // retried every frame.
    it = due.erase(it);
  }
}

int WindowPlayer::Run() {
  const bool offscreenFrames = !options_.framesDir.empty();
  double last = RealSeconds();
  while (!Done()) {
    // Fixed steps with no link to the clock; drawing is left to SaveFrame, when a picture is due.
    if (offscreenFrames) {
      Frame(HostSession::kFrame, false);
      continue;
    }
    const double now = RealSeconds();
    // After a stall of 0.4 s the game steps 0.1 s and the other 0.3 s are dropped.
    Frame(std::clamp(now - last, 0.0, kMaxFrameSeconds));
    last = now;
    if (window_->Minimised()) std::this_thread::sleep_for(kMinimisedPause);
  }
  return cleanedUp_ ? 0 : 1;
}

int WindowPlayer::Finish() {
  // Only sets a flag; the next Frame's Advance starts the cleanup, and its real-time limit ensures
  // that the loop ends.
  RequestClose();
  while (!Done()) Frame(HostSession::kFrame, false);
  return cleanedUp_ ? 0 : 1;
}

bool WindowPlayer::Screenshot(const std::string& path, double gameSeconds, std::string& error) {
  const double giveUp = RealSeconds() + kStartRealSeconds;
  while (!Done() && LevelStartSeconds() < 0) {
    // The comma expression stores the message and then returns false.
    if (RealSeconds() > giveUp) return error = "the level did not start", false;
    Frame(HostSession::kFrame, false);
    // The content loads on worker threads meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The half frame of slack stops at the step nearest the target: one 10.3 frames ahead is reached
  // after 10 steps, one 10.6 ahead after 11.
  const double at = LevelStartSeconds() + gameSeconds;
  while (!Done() && gameSeconds_ + HostSession::kFrame * 0.5 < at) Frame(HostSession::kFrame, false);
  // The level may end or be closed while stepping, and then there is no frame at the requested
  // time to save.
  if (Done()) return error = "the player ended before the screenshot's time", false;
  return SaveFrame(path, error);
}

bool WindowPlayer::SaveFrame(const std::string& path, std::string& error) {
  platform::RgbaImage image;
  image.width = window_->DrawableWidth();
  image.height = window_->DrawableHeight();
  if (image.width <= 0 || image.height <= 0) return error = "the window has no drawable area", false;
  // Drawn afresh because the callers here step with drawing off, so no current frame is there to
  // read back.
  Draw();
  platform::FrameRenderer::ReadPixels(image.width, image.height, image.pixels);
  return platform::WritePng(path, image, error);
}

}  // namespace quorvel_app
