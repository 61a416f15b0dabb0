/*
 * Keeps the clocks in one static Clocks and moves the frame clocks only in BeginFrame, which takes
 * the time passed in the source since the previous sample. The getters for game and unscaled time
 * return what that call stored, while the real-time getters ask SourceNow() each time. Switching
 * the source resets everything, the time scale and frame count included.
 */
#include "platform/base/Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace platform {
namespace {

struct Clocks {
  bool manual = false;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  std::atomic<double> manualNow{0.0};  // read from other threads by real-time checks
  double lastSample = 0.0;
  double gameTime = 0.0, delta = 0.0, scale = 1.0;
  double unscaledTime = 0.0, unscaledDelta = 0.0;
  std::uint64_t frames = 0;
};

Clocks& C() {
  static Clocks c;
  return c;
}

double SourceNow() {
  auto& c = C();
  if (c.manual) return c.manualNow.load();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - c.realStart).count();
}

void ResetClocks(bool manual) {
  auto& c = C();
  c.manual = manual;
  c.realStart = std::chrono::steady_clock::now();
  c.manualNow = 0.0;
  c.lastSample = 0.0;
  c.gameTime = c.delta = c.unscaledTime = c.unscaledDelta = 0.0;
  c.scale = 1.0;
  c.frames = 0;
}

}  // namespace

double Time::GameTime() { return C().gameTime; }
double Time::DeltaTime() { return C().delta; }
double Time::TimeScale() { return C().scale; }
// Takes effect at the next BeginFrame; the current delta keeps the old scale.
void Time::SetTimeScale(double scale) { C().scale = std::max(0.0, scale); }
double Time::UnscaledTime() { return C().unscaledTime; }
double Time::UnscaledDeltaTime() { return C().unscaledDelta; }
double Time::RealtimeSinceStartup() { return SourceNow(); }
std::int64_t Time::RealtimeMilliseconds() { return static_cast<std::int64_t>(SourceNow() * 1000.0); }
std::uint64_t Time::FrameCount() { return C().frames; }

void Time::UseManualSource() { ResetClocks(true); }
void Time::UseRealSource() { ResetClocks(false); }
bool Time::IsManual() { return C().manual; }

void Time::AdvanceManual(double seconds) {
  auto& c = C();
  if (!c.manual || seconds <= 0) return;
  c.manualNow = c.manualNow.load() + seconds;
}

void Time::BeginFrame() {
  auto& c = C();
  double now = SourceNow();
  double raw = std::max(0.0, now - c.lastSample);
  // The full reading is stored even when the delta is capped below, so the excess is dropped and
  // not made up later: a 2 s real-time stall at scale 0.5 adds 1/3 s unscaled and 1/6 s game time.
  c.lastSample = now;
  if (!c.manual) raw = std::min(raw, kMaxRealFrameDelta);
  c.unscaledDelta = raw;
  c.unscaledTime += raw;
  c.delta = raw * c.scale;
  c.gameTime += c.delta;
  ++c.frames;
}

}  // namespace platform
