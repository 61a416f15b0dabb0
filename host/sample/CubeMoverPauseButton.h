#pragma once

#include "host/sample/CubeMover.h"
#include "platform/base/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"

// Pauses and resumes the sample cube from the button on its own object.
class CubeMoverPauseButton : public platform::Component {
  QV_COMPONENT(CubeMoverPauseButton)
 public:
  platform::Ref<Mirelo::Tamsel::CubeMover> cube;

  static void Register();

  // Pauses a running cube, enables a paused one; nothing without a cube.
  void Toggle();

  void OnCreate() override;
  void OnDestroy() override;

 private:
  platform::Transient<platform::Ref<platform::Button>> _btn;
  platform::Transient<platform::Subscription> _click;
};
