#pragma once

#include <vector>

#include "platform/anim/Animator.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// The separate intro mascot: starts its look-around a quarter in, and offers the hooks its
// animation events call (a wave, and its lights dimmed or restored through "_IndirectIntensity").
class CharacterIntroController : public platform::Component {
  QV_COMPONENT(CharacterIntroController)
 public:
  static constexpr float kLightsOff = 0.03f;
  static constexpr float kLightsOn = 1.0f;

  CharacterIntroController() = default;
  CharacterIntroController(const CharacterIntroController&) = default;
  static void Register();

  std::vector<platform::Ref<platform::Renderer>> tobbboMeshes;

  void TriggerWave();
  void TurnLightsOff() { SetIndirectIntensity(kLightsOff); }
  void TurnLightsOn() { SetIndirectIntensity(kLightsOn); }

  void OnStart() override;

 private:
  void SetIndirectIntensity(float value);

  platform::Ref<platform::Animator> _animator;
};

}  // namespace Quorvel::Engine
