#pragma once

#include <string>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextBase.h"

namespace platform {
class SceneObject;
}

// A frames-per-second label for development runs: counts frames over sampleDuration seconds and
// shows the rate and the frame time, coloured good (50 and more), warning (30 up to 50) or bad.
// Outside development runs it disables itself and hides its holder.
class FPSCounter : public platform::Component {
  QV_COMPONENT(FPSCounter)
 public:
  static constexpr float kMinSampleDuration = 0.05f;

  platform::Ref<platform::SceneObject> fpsObject;
  platform::Ref<platform::TextBase> fpsText;
  platform::Color goodColor{0.3f, 1, 0.3f, 1};
  platform::Color warnColor{1, 0.9f, 0.3f, 1};
  platform::Color badColor{1, 0.4f, 0.4f, 1};
  float sampleDuration = 0.5f;  // not less than kMinSampleDuration when read from a scene
  bool useUnscaledTime = true;
  bool showMilliseconds = true;
  float elapsedSeconds = 0;
  int accumulatedFrames = 0;

  static void Register();

  // "{fps} FPS\n{ms:0.0} ms", or "{fps} FPS" without the milliseconds; fps rounded half to even.
  static std::string LabelText(float fps, float msPerFrame, bool withMilliseconds);
  const platform::Color& ColorFor(float fps) const;

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void UpdateLabel(float fps, float msPerFrame);
};
