/*
 * Drives the intro mascot through an Animator handle that is fetched once in OnStart, so a wave
 * needs OnStart to have run first. Both light hooks end in one loop that writes a single shader
 * value to the listed renderers.
 */
#include "presentation/mascot/CharacterIntroController.h"

#include "platform/render/MaterialPropertyBlock.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Engine {

void CharacterIntroController::Register() {
  using I = CharacterIntroController;
  platform::ComponentRegistry::Instance()
      .Register<I>("CharacterIntroController")
      .Field("tobbboMeshes", &I::tobbboMeshes)
      .Method("TriggerWave", &I::TriggerWave)
      .Method("TurnLightsOff", &I::TurnLightsOff)
      .Method("TurnLightsOn", &I::TurnLightsOn);
}

void CharacterIntroController::OnStart() {
  _animator = platform::Ref<platform::Animator>(GetComponent<platform::Animator>());
  // The third argument is normalized time: 0.25 enters the clip a quarter of the way through.
  if (platform::Animator* a = _animator.Get()) a->Play("IntroLookaround", 0, 0.25f);
}

void CharacterIntroController::TriggerWave() {
  if (platform::Animator* a = _animator.Get()) a->SetTrigger("Wave");
}

void CharacterIntroController::SetIndirectIntensity(float value) {
  for (const auto& mesh : tobbboMeshes) {
    platform::Renderer* renderer = mesh.Get();
    // An empty entry is skipped, so the renderers after it still get the value.
    if (!renderer) continue;
    platform::MaterialPropertyBlock block;  // fresh: replaces any block the mesh had
    block.SetFloat("_IndirectIntensity", value);
    renderer->SetPropertyBlock(block);
  }
}

}  // namespace Quorvel::Engine
