#include "core/GameComponents.h"

#include "core/config/LevelLoader.h"
#include "core/content/ContentComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "presentation/audio/AudioServiceComponents.h"

namespace Quorvel {

void RegisterGameComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  // The level asset is a content reference; the content system resolves it.
  registry.Register<Config::LevelLoader>("LevelLoader");
  Content::RegisterContentComponents();
  RegisterAudioServiceComponents();
}

}  // namespace Quorvel
