/*
 * Averages the frame rate over a stretch of time, which keeps the label steadier than a per-frame
 * value. OnUpdate counts frames and adds up time until sampleDuration is reached, then writes the
 * label and starts again from zero. OnCreate raises a too short duration and switches the
 * component off where there is no label to write.
 */
#include "presentation/ui/debug/FPSCounter.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/base/Development.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

void FPSCounter::Register() {
  platform::ComponentRegistry::Instance()
      .Register<FPSCounter>("FPSCounter")
      .Field("fpsObject", &FPSCounter::fpsObject)
      .Field("fpsText", &FPSCounter::fpsText)
      .Field("goodColor", &FPSCounter::goodColor)
      .Field("warnColor", &FPSCounter::warnColor)
      .Field("badColor", &FPSCounter::badColor)
      .Field("sampleDuration", &FPSCounter::sampleDuration)
      .Field("useUnscaledTime", &FPSCounter::useUnscaledTime)
      .Field("showMilliseconds", &FPSCounter::showMilliseconds);
}

void FPSCounter::OnCreate() {
  // A duration of 0 or less becomes 0.05 s, so the label is not rewritten on every fast frame.
  sampleDuration = std::max(sampleDuration, kMinSampleDuration);
  if (!platform::Development::IsEnabled()) {
    SetEnabled(false);
    if (platform::SceneObject* holder = fpsObject.Get()) holder->SetActive(false);
    return;
  }
  if (!fpsText) {
    platform::Log::Warning(
        "FPSCounter: Assign a text component (TextMesh or Text2D) to fpsText in the inspector; disabling.");
    SetEnabled(false);
  }
}

void FPSCounter::OnUpdate() {
  accumulatedFrames += 1;
  const double delta = useUnscaledTime ? platform::Time::UnscaledDeltaTime() : platform::Time::DeltaTime();
  elapsedSeconds += static_cast<float>(delta);
  if (elapsedSeconds < sampleDuration) return;
  // 30 frames in 0.5 s give 60 FPS and about 16.7 ms. The lower bounds keep both divisions away
  // from zero.
  const float fps = static_cast<float>(accumulatedFrames) / std::max(elapsedSeconds, 0.0001f);
  const float ms = elapsedSeconds / static_cast<float>(std::max(accumulatedFrames, 1)) * 1000.0f;
  UpdateLabel(fps, ms);
  // The whole elapsed time went into the average, so no remainder beyond sampleDuration is carried
  // over.
  elapsedSeconds = 0;
  accumulatedFrames = 0;
}

std::string FPSCounter::LabelText(float fps, float msPerFrame, bool withMilliseconds) {
  // nearbyint rounds half to even in the default rounding mode.
  const long rounded = std::lrint(std::nearbyint(fps));
  if (!withMilliseconds) return fmt::format("{0} FPS", rounded);
  return fmt::format("{0} FPS\n{1:.1f} ms", rounded, msPerFrame);
}

const platform::Color& FPSCounter::ColorFor(float fps) const {
  // Compares the unrounded rate, so 49.6 reads "50 FPS" but still gets warnColor.
  if (fps >= 50) return goodColor;
  if (fps >= 30) return warnColor;
  return badColor;
}

void FPSCounter::UpdateLabel(float fps, float msPerFrame) {
  platform::TextBase* text = fpsText.Get();
  if (!text) return;
  text->SetText(LabelText(fps, msPerFrame, showMilliseconds));
  text->SetColor(ColorFor(fps));
}
