#include "platform/PlatformComponents.h"

#include "platform/anim/AnimFxComponents.h"
#include "platform/anim/Ease.h"
#include "platform/audio/AudioComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/UiComponents.h"

namespace platform {

void RegisterPlatformComponents() {
  // Ease fields in content are written by name ("OutCubic").
  std::vector<std::pair<std::string, Ease>> eases;
  for (int i = 0;; ++i) {
    auto e = static_cast<Ease>(i);
    auto name = EaseName(e);
    if (name.empty() || !ParseEase(name) || *ParseEase(name) != e) break;
    eases.emplace_back(std::string(name), e);
  }
  ComponentRegistry::RegisterEnum<Ease>(std::move(eases));

  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterAnimFxComponents();
  RegisterUiComponents();
  RegisterAudioComponents();
}

}  // namespace platform
