/*
 * Keeps a list of the rigid bodies inside the trigger and pushes them on every active update.
 * Trigger enter and exit maintain the list, while OnUpdate drops references that have gone null
 * and moves the rest along currentDirection, the normalized copy of direction. OnStart makes that
 * copy and, if controlMaterialSpeed is set, fetches the material that SetScrollSpeed writes to.
 * With automatic speed on, an arrival switches the scroll to activeSpeed and OnUpdate returns it
 * to idleSpeed after idleDelay.
 */
#include "playspace/props/ConveyorBelt.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsFields.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

void ConveyorBelt::Register() {
  platform::ComponentRegistry::Instance()
      .Register<ConveyorBelt>("ConveyorBelt")
      .Field("speed", &ConveyorBelt::speed)
      .Field("direction", &ConveyorBelt::direction)
      .Field("isActive", &ConveyorBelt::isActive)
      .Field("forceMultiplier", &ConveyorBelt::forceMultiplier)
      .Field("useForceInsteadOfVelocity", &ConveyorBelt::useForceInsteadOfVelocity)
      .Field("affectedLayers", &ConveyorBelt::affectedLayers)
      .Field("conveyorObject", &ConveyorBelt::conveyorObject)
      .Field("scrollSpeedPropertyName", &ConveyorBelt::scrollSpeedPropertyName)
      .Field("useVector2ForScrollSpeed", &ConveyorBelt::useVector2ForScrollSpeed)
      .Field("controlMaterialSpeed", &ConveyorBelt::controlMaterialSpeed)
      .Field("useAutoSpeedControl", &ConveyorBelt::useAutoSpeedControl)
      .Field("activeSpeed", &ConveyorBelt::activeSpeed)
      .Field("idleSpeed", &ConveyorBelt::idleSpeed)
      .Field("idleDelay", &ConveyorBelt::idleDelay)
      .Field("showDebugGizmos", &ConveyorBelt::showDebugGizmos)
      .Field("gizmoColor", &ConveyorBelt::gizmoColor);
}

// Sets both copies because OnUpdate reads only currentDirection; assigning direction alone after
// OnStart does not turn the belt.
void ConveyorBelt::SetDirection(platform::Vec3 newDirection) {
  direction = newDirection;
  currentDirection = platform::NormalizeSafe(newDirection);
}

void ConveyorBelt::OnStart() {
  currentDirection = platform::NormalizeSafe(direction);
  lastObjectTime = platform::Time::GameTime();
  // The material is fetched only below, so switching controlMaterialSpeed on later leaves
  // SetScrollSpeed returning early on an empty material.
  if (!controlMaterialSpeed) return;
  scrollSpeedPropertyID = platform::PropertyId(scrollSpeedPropertyName);
  if (platform::SceneObject* belt = conveyorObject.Get()) {
    auto* renderer = belt->GetComponent<platform::Renderer>();
    if (!renderer) {
      platform::Log::Warning("ConveyorBelt: No Renderer component found on " + belt->Name());
      return;
    }
    *conveyorMaterial = renderer->GetMaterial();
    SetScrollSpeed(idleSpeed);
  }
}

void ConveyorBelt::SetScrollSpeed(float value) {
  if (!controlMaterialSpeed || !*conveyorMaterial) return;
  if (useVector2ForScrollSpeed)
    (*conveyorMaterial)->SetVector(scrollSpeedPropertyID, platform::Vec4(0, value, 0, 0));
  else
    (*conveyorMaterial)->SetFloat(scrollSpeedPropertyID, value);
  *scrollSpeed = value;
}

void ConveyorBelt::OnUpdate() {
  if (!isActive) return;
  auto& bodies = *objectsOnBelt;
  // Runs backwards so that erasing a dead entry shifts only entries already visited and none is
  // skipped.
  for (std::size_t i = bodies.size(); i-- > 0;) {
    platform::RigidBody* body = bodies[i].Get();
    if (!body) {
      bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (useForceInsteadOfVelocity) {
      body->AddForce(currentDirection * speed * forceMultiplier, platform::ForceMode::Force);
    } else {
      // Keeps the body's own vertical speed, so falling continues on the belt. The y part of the
      // direction is dropped without rescaling: direction (0, 1, 1) at speed 5 gives about 3.54
      // along z.
      const platform::Vec3 v = body->Velocity();
      body->SetVelocity({currentDirection.x * speed, v.y, currentDirection.z * speed});
    }
  }
  // The delay counts from the last arrival, not the last exit, so bodies still riding do not hold
  // the active speed.
  if (useAutoSpeedControl && controlMaterialSpeed && platform::Time::GameTime() - lastObjectTime >= idleDelay)
    SetScrollSpeed(idleSpeed);
}

void ConveyorBelt::OnTriggerEnter(platform::Collider& other) {
  if (!IsLayerAffected(other.Object().Layer())) return;
  platform::RigidBody* body = other.Object().GetComponent<platform::RigidBody>();
  if (!body) return;
  auto& bodies = *objectsOnBelt;
  // A body with several colliders can enter more than once; a single entry keeps it from being
  // pushed twice per update and from raising the event again.
  if (std::any_of(bodies.begin(), bodies.end(), [&](const auto& b) { return b.Get() == body; })) return;
  bodies.emplace_back(body);
  OnObjectEnteredBelt->RaiseLogged(*body);
  if (useAutoSpeedControl && controlMaterialSpeed) {
    lastObjectTime = platform::Time::GameTime();
    SetScrollSpeed(activeSpeed);
  }
}

void ConveyorBelt::OnTriggerExit(platform::Collider& other) {
  if (!IsLayerAffected(other.Object().Layer())) return;
  platform::RigidBody* body = other.Object().GetComponent<platform::RigidBody>();
  if (!body) return;
  auto& bodies = *objectsOnBelt;
  auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& b) { return b.Get() == body; });
  // The body may already be gone from the list, for instance after ClearObjects; no exit event is
  // raised then.
  if (it == bodies.end()) return;
  bodies.erase(it);
  OnObjectExitedBelt->RaiseLogged(*body);
}

}  // namespace Quorvel::Engine
