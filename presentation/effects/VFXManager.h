#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

// The effects registry: a persistent service that maps an effect id to an effect template and
// plays an effect by id at a position. One instance: a second one destroys its own object. It
// lives across scene loads from its creation (placed in a scene, or made by the first
// Instance() with an empty registry) until the activity stop destroys "VFXManager".
//
// Templates are inactive objects (placed under the manager in a scene) or content templates;
// a played copy is switched on and destroyed after its lifetime: 5 s, or for a particle system
// on the copy's root its duration plus its longest start lifetime.
class VFXManager : public platform::Component {
  QV_COMPONENT(VFXManager)
 public:
  static constexpr const char* kObjectName = "VFXManager";
  static constexpr double kDefaultLifetime = 5;
  static constexpr float kCompletionDistance = 5;  // in front of the main camera

  struct VFXEntry {
    std::string vfxId;
    platform::Ref<platform::SceneObject> vfxPrefab;
  };

  VFXManager() = default;
  VFXManager(const VFXManager&) = default;
  static void Register();

  // The instance; made on a new object of the current world when there is none (null without a
  // world).
  static VFXManager* Instance();

  std::vector<VFXEntry> vfxRegistry;  // set in the scene; a later row with the same id wins

  // The copy, or null (and a warning) for an empty or unknown id.
  platform::SceneObject* PlayVFX(const std::string& vfxId, platform::Vec3 position,
                                 platform::SceneObject* parent = nullptr);
  // At 5 units in front of the main camera, or at the world origin without one.
  platform::SceneObject* PlayLevelCompletionVFX(const std::string& vfxId);
  void RegisterVFX(const std::string& id, platform::SceneObject* effectTemplate);
  bool HasVFX(const std::string& id) const;
  std::vector<std::string> GetRegisteredVFXIds() const;

  void OnCreate() override;
  void OnDestroy() override;

 private:
  static platform::Ref<VFXManager>& InstanceRef();
  void BuildLookup();
  static double LifetimeOf(const platform::SceneObject& effect);

  platform::Transient<std::unordered_map<std::string, platform::Ref<platform::SceneObject>>> _vfxLookup;
  platform::Transient<bool> _initialized;
};
