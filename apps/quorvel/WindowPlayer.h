#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class FrameRenderer;
class SdlPointer;
class Window;
}  // namespace platform
namespace Quorvel::Autoplay {
class HostSession;
}

namespace quorvel_app {

// `quorvel play`: a level in a window, started through the host bridge as a host app starts it.
// The mouse and the first touch drive the game's pointer (or the scripted child plays, with
// autoplay), the mixer plays on the sound device, and every frame is drawn from the main camera.
// When the level has ended, or the window is closed, the activity is cleaned up as a host
// cleanup does, and the player is done. Main thread only; one at a time.
class WindowPlayer {
 public:
  static constexpr double kMaxFrameSeconds = 0.1;     // a stall is not replayed as one long frame
  static constexpr double kCleanupRealSeconds = 30.0;  // a cleanup that is never answered ends anyway
  // A round's picture: this long after its objects are all in play (they have landed then), or
  // at the latest this long after it started.
  static constexpr double kFrameCaptureDelay = 1.5;
  static constexpr double kFrameCaptureGiveUp = 10.0;

  // What the window opens on: the start document's level, the development level list (the main
  // scene waits for a row to be picked), or the launch scaffold with the sample cube activity.
  enum class Opening { Level, LevelList, Sample };

  struct Options {
    Opening opening = Opening::Level;
    std::string startDocument;  // the start document's text, for Opening::Level
    bool autoplay = false;
    bool visible = true;
    bool vsync = true;
    bool sound = true;
    int width = 1280, height = 720;
    // When set, a PNG of each round shortly after it starts: DIR/round-1.png, ...
    std::string framesDir;
    std::function<void(const std::string&)> onMessage;  // each outgoing host message
  };

  // Null, with the reason, when there is no display, no usable OpenGL or the game cannot start.
  static std::unique_ptr<WindowPlayer> Open(Options options, std::string& error);
  ~WindowPlayer();
  WindowPlayer(const WindowPlayer&) = delete;
  WindowPlayer& operator=(const WindowPlayer&) = delete;

  // Window events, a step of `seconds` and, when `draw` is set and the window is not minimised,
  // a drawn frame. False once the player is done.
  bool Frame(double seconds, bool draw = true);
  // Frames on real time until done. The process's exit code: 0 once the activity was cleaned up.
  int Run();
  // Steps whole frames, drawing nothing, until `gameSeconds` of game time have passed since the
  // level's first round started (loads finish in real time, so the time counts from there), then
  // draws that frame and writes it as a PNG. Fails when no round starts within kStartRealSeconds.
  static constexpr double kStartRealSeconds = 60.0;
  bool Screenshot(const std::string& path, double gameSeconds, std::string& error);
  // Draws the current frame and writes it as a PNG.
  bool SaveFrame(const std::string& path, std::string& error);

  // Cleans the activity up at the next frame, as closing the window does.
  void RequestClose() { closeRequested_ = true; }
  // Steps whole frames, drawing nothing, until the cleanup was answered; the exit code as Run's.
  int Finish();

  bool Done() const { return state_ == State::Done; }
  bool CleanedUp() const { return cleanedUp_; }
  double GameSeconds() const { return gameSeconds_; }
  // Game time at which the first round started; negative before.
  double LevelStartSeconds() const;
  platform::Window& GetWindow() { return *window_; }
  platform::FrameRenderer& Renderer() { return *renderer_; }
  Quorvel::Autoplay::HostSession& Session() { return *session_; }

 private:
  enum class State { Playing, CleaningUp, Done };
  WindowPlayer() = default;
  bool OpenDevelopmentAid(std::string& error);
  void Advance();
  void Draw();
  void CaptureDueFrames();

  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::FrameRenderer> renderer_;
  std::unique_ptr<Quorvel::Autoplay::HostSession> session_;
  struct Rounds;
  std::unique_ptr<Rounds> rounds_;
  Options options_;
  State state_ = State::Playing;
  bool cleanedUp_ = false;
  bool closeRequested_ = false;
  double gameSeconds_ = 0;
  double cleanupStartedReal_ = 0;
};

}  // namespace quorvel_app
