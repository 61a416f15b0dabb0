/*
 * Registers the light's editable fields, derives its direction from its object's transform, and
 * searches the current world for the light to use.
 */
#include "platform/render/Light.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace platform {

void Light::Register() {
  ComponentRegistry::Instance().Register<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
}

Vec3 Light::Direction() const { return glm::normalize(GetTransform().Forward()); }

Light* Light::Main() {
  World* w = World::Current();
  if (!w) return nullptr;
  Light* found = nullptr;
  w->VisitObjects(false, [&](const SceneObject& o) {
    // Lights that are dead or disabled are passed over. Testing found here keeps the first match
    // when an object holds several lights.
    for (std::size_t i = 0; i < o.ComponentCount() && !found; ++i) {
      auto* l = dynamic_cast<Light*>(o.ComponentAt(i));
      if (l && l->IsAlive() && l->Enabled()) found = l;
    }
    return found == nullptr;
  });
  return found;
}

}  // namespace platform
