/*
 * Finds the current world's content system, looking it up anew on each call.
 */
#include "core/content/AssetService.h"

#include "platform/scene/World.h"

namespace Quorvel::Content {

platform::ContentSystem* CurrentContentSystem() {
  platform::World* world = platform::World::Current();
  return world ? &world->Service<platform::ContentSystem>() : nullptr;
}

}  // namespace Quorvel::Content
