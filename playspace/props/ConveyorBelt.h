#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/physics/Layers.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Material;
class RigidBody;
}  // namespace platform

namespace Quorvel::Engine {

// A trigger volume that carries every rigid body inside it along `direction`, and can scroll
// its belt's material faster while objects arrive. Scenery: nothing in the game calls it.
class ConveyorBelt : public platform::Component {
  QV_COMPONENT(ConveyorBelt)
 public:
  ConveyorBelt() = default;
  ConveyorBelt(const ConveyorBelt&) = default;
  static void Register();

  float speed = 5;
  platform::Vec3 direction{0, 0, 1};
  bool isActive = true;
  float forceMultiplier = 1;
  bool useForceInsteadOfVelocity = false;
  platform::LayerMask affectedLayers = platform::LayerMask::Everything();
  platform::Ref<platform::SceneObject> conveyorObject;  // carries the belt's renderer
  std::string scrollSpeedPropertyName = "_ScrollSpeed";
  bool useVector2ForScrollSpeed = true;  // writes (0, speed, 0, 0) instead of a number
  bool controlMaterialSpeed = false;
  bool useAutoSpeedControl = false;
  float activeSpeed = 1;
  float idleSpeed = 0.5f;
  float idleDelay = 3;  // seconds after the last arrival
  bool showDebugGizmos = true;
  platform::Color gizmoColor{0, 0, 1, 1};

  platform::Transient<platform::Event<platform::RigidBody&>> OnObjectEnteredBelt;
  platform::Transient<platform::Event<platform::RigidBody&>> OnObjectExitedBelt;

  void SetActive(bool active) { isActive = active; }
  void SetSpeed(float newSpeed) { speed = newSpeed; }
  void SetDirection(platform::Vec3 newDirection);
  int GetObjectCount() const { return static_cast<int>(objectsOnBelt->size()); }
  void ClearObjects() { objectsOnBelt->clear(); }
  bool IsLayerAffected(int layer) const { return affectedLayers.Contains(layer); }

  platform::Vec3 CurrentDirection() const { return currentDirection; }
  // The scroll speed last written to the belt's material; 0 before any.
  float CurrentScrollSpeed() const { return *scrollSpeed; }

  void OnStart() override;
  void OnUpdate() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

 private:
  void SetScrollSpeed(float value);

  platform::Transient<std::vector<platform::Ref<platform::RigidBody>>> objectsOnBelt;
  platform::Vec3 currentDirection{0, 0, 0};
  int scrollSpeedPropertyID = 0;
  platform::Transient<std::shared_ptr<platform::Material>> conveyorMaterial;
  double lastObjectTime = 0;
  platform::Transient<float> scrollSpeed;
};

}  // namespace Quorvel::Engine
