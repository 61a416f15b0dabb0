/*
 * Connects the button on the same object to Toggle, which uses the cube's enabled flag as the
 * paused state, so no second flag can drift from it.
 */
#include "host/sample/CubeMoverPauseButton.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

void CubeMoverPauseButton::Register() {
  platform::ComponentRegistry::Instance()
      .Register<CubeMoverPauseButton>("CubeMoverPauseButton")
      .Field("cube", &CubeMoverPauseButton::cube)
      .Method("Toggle", &CubeMoverPauseButton::Toggle);
}

void CubeMoverPauseButton::OnCreate() {
  *_btn = Object().GetComponent<platform::Button>();
  // Without a button nothing is subscribed, and Toggle can still be called by name.
  if (platform::Button* button = _btn->Get()) *_click = button->AddListener([this] { Toggle(); }, Life());
}

void CubeMoverPauseButton::OnDestroy() { _click->Release(); }

void CubeMoverPauseButton::Toggle() {
  Mirelo::Tamsel::CubeMover* mover = cube.Get();
  if (!mover) return;
  if (mover->Enabled())
    mover->Pause();
  else
    mover->SetEnabled(true);
}
