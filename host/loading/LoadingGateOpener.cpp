/*
 * Makes the opener and its controller reference known to the registry, so scene text can set them
 * by name.
 */
#include "host/loading/LoadingGateOpener.h"

#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Engine::Loading {

void LoadingGateOpener::Register() {
  platform::ComponentRegistry::Instance()
      .Register<LoadingGateOpener>("LoadingGateOpener")
      .Field("controller", &LoadingGateOpener::controller);
}

}  // namespace Quorvel::Engine::Loading
