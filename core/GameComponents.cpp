#include "core/GameComponents.h"

#include "core/config/LevelLoader.h"
#include "core/content/ContentComponents.h"
#include "core/engine/RoundEngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "playspace/PlayspaceComponentsA.h"
#include "playspace/PlayspaceComponentsB.h"
#include "playspace/props/PropComponents.h"
#include "presentation/audio/AudioServiceComponents.h"
#include "presentation/camera/CameraAdjust.h"
#include "presentation/ui/AnswerInputComponents.h"
#include "presentation/ui/UI_EquationPanel.h"
#include "presentation/ui/UI_HelpingHand.h"

namespace Quorvel {

void RegisterGameComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  // The level asset is a content reference; the content system resolves it.
  registry.Register<Config::LevelLoader>("LevelLoader");
  Content::RegisterContentComponents();
  RegisterAudioServiceComponents();
  CameraAdjust::Register();
  RegisterPlayspaceComponentsA();
  RegisterPlayspaceComponentsB();
  RegisterPropComponents();
  RegisterAnswerInputComponents();
  UI_EquationPanel::Register();
  UI_HelpingHand::Register();
  Engine::RegisterRoundEngineComponents();
}

}  // namespace Quorvel
