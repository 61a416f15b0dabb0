/*
 * Lists a scene's live roots, leaving out dead ones it still owns.
 */
#include "platform/scene/Scene.h"

namespace platform {

std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_)
    if (r->IsAlive()) out.push_back(r.get());
  return out;
}

}  // namespace platform
