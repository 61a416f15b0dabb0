/*
 * Playing, checking and listing effects work on a map that creation fills once from the serialized
 * rows, while registration at run time writes both the map and the rows. Creation first claims the
 * single instance slot, and destruction releases it so that a later request can build a new
 * manager. Each played copy is scheduled for destruction in the same call that creates it, so
 * callers have nothing to clean up.
 */
#include "presentation/effects/VFXManager.h"

#include "platform/base/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"

namespace platform {

// A registry row: {"vfxId": "levelComplete", "vfxPrefab": "<object id of the template>"}.
template <>
struct FieldCodec<VFXManager::VFXEntry> {
  // Both keys are optional: a missing one keeps the empty value from the reset, and BuildLookup
  // later skips such a row. The comma expressions set the error text and then return false.
  static bool Read(const nlohmann::json& v, VFXManager::VFXEntry& out, FieldReader& r, std::string& error) {
    if (!v.is_object()) return error = "expected a registry row object", false;
    out = {};
    if (auto id = v.find("vfxId"); id != v.end() && !FieldCodec<std::string>::Read(*id, out.vfxId, r, error))
      return error = "vfxId: " + error, false;
    if (auto prefab = v.find("vfxPrefab"); prefab != v.end())
      return FieldCodec<Ref<SceneObject>>::Read(*prefab, out.vfxPrefab, r, error);
    return true;
  }
  static void Remap(VFXManager::VFXEntry& entry, const RefRemap& m) { m.Apply(entry.vfxPrefab); }
};

}  // namespace platform

using platform::Log;

void VFXManager::Register() {
  platform::ComponentRegistry::Instance().Register<VFXManager>("VFXManager").Field("vfxRegistry",
                                                                                  &VFXManager::vfxRegistry);
}

platform::Ref<VFXManager>& VFXManager::InstanceRef() {
  static platform::Ref<VFXManager> instance;
  return instance;
}

VFXManager* VFXManager::Instance() {
  // An instance whose object is no longer alive counts as absent, so a replacement is made instead
  // of handing it out.
  if (VFXManager* current = InstanceRef().Get(); current && current->Object().IsAlive()) return current;
  platform::World* world = platform::World::Current();
  if (!world) return nullptr;
  // Registers itself as the instance in its creation.
  return &world->CreateObject(kObjectName).AddComponent<VFXManager>();
}

void VFXManager::OnCreate() {
  auto& instance = InstanceRef();
  // The duplicate leaves before it touches the slot or builds a lookup, and the identity check in
  // OnDestroy keeps its end from clearing the first instance's slot.
  if (VFXManager* existing = instance.Get(); existing && existing != this && existing->Object().IsAlive()) {
    GetWorld()->Destroy(&Object());
    return;
  }
  instance = this;
  BuildLookup();
}

void VFXManager::BuildLookup() {
  if (*_initialized) return;
  _vfxLookup->clear();
  for (const VFXEntry& row : vfxRegistry)
    if (!row.vfxId.empty() && row.vfxPrefab) (*_vfxLookup)[row.vfxId] = row.vfxPrefab;
  // Only an object without a parent is marked to survive scene loads.
  if (platform::World* world = GetWorld(); world && !Object().Parent()) world->KeepAcrossLoads(Object());
  *_initialized = true;
}

void VFXManager::OnDestroy() {
  // Every handle to this component reads null by now, so compare identities.
  if (InstanceRef().Identity() == this) InstanceRef().Reset();
  *_initialized = false;
  _vfxLookup->clear();
}

double VFXManager::LifetimeOf(const platform::SceneObject& effect) {
  const auto* particles = effect.GetComponent<platform::ParticleSystem>();
  if (!particles) return kDefaultLifetime;
  // A particle emitted at the very end of the cycle must still live out: duration 2 and a longest
  // start lifetime of 1.5 give 3.5 seconds.
  return static_cast<double>(particles->main.duration) + particles->main.startLifetime.ConstantMax();
}

platform::SceneObject* VFXManager::PlayVFX(const std::string& vfxId, platform::Vec3 position,
                                           platform::SceneObject* parent) {
  // An empty id, an unknown id and a template that has since been destroyed all end as a null
  // template and share the warning below.
  auto it = vfxId.empty() ? _vfxLookup->end() : _vfxLookup->find(vfxId);
  platform::SceneObject* effectTemplate = it == _vfxLookup->end() ? nullptr : it->second.Get();
  platform::World* world = GetWorld();
  if (!effectTemplate || !world) {
    Log::Warning("VFX with ID '" + vfxId + "' not found in registry");
    return nullptr;
  }
  platform::SceneObject& effect = world->Instantiate(*effectTemplate, position, platform::Quat(1, 0, 0, 0), parent);
  effect.SetActive(true);
  // The returned pointer is good only until this delayed destruction, so a caller that keeps it
  // longer needs a Ref.
  world->Destroy(&effect, LifetimeOf(effect));
  return &effect;
}

platform::SceneObject* VFXManager::PlayLevelCompletionVFX(const std::string& vfxId) {
  platform::Vec3 at(0, 0, 0);
  if (const platform::Camera* camera = platform::Camera::Main()) {
    const platform::Transform& t = camera->GetTransform();
    // A camera at (0, 1, -10) facing (0, 0, 1) puts the effect at (0, 1, -5).
    at = t.Position() + kCompletionDistance * t.Forward();
  }
  return PlayVFX(vfxId, at, nullptr);
}

void VFXManager::RegisterVFX(const std::string& id, platform::SceneObject* effectTemplate) {
  // A null template is ignored, so this call cannot be used to remove an entry.
  if (id.empty() || !effectTemplate) return;
  platform::Ref<platform::SceneObject> ref(effectTemplate);
  (*_vfxLookup)[id] = ref;
  for (VFXEntry& row : vfxRegistry)
    if (row.vfxId == id) {
      row.vfxPrefab = ref;
      return;
    }
  vfxRegistry.push_back({id, ref});
}

// True means that the id is known, not that its template still exists; PlayVFX tests that itself.
bool VFXManager::HasVFX(const std::string& id) const { return !id.empty() && _vfxLookup->count(id) > 0; }

std::vector<std::string> VFXManager::GetRegisteredVFXIds() const {
  std::vector<std::string> ids;
  // The map is unordered, so callers must not rely on the order of the ids.
  for (const auto& [id, effectTemplate] : *_vfxLookup) ids.push_back(id);
  return ids;
}
