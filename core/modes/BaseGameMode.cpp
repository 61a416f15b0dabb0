/*
 * Totals what lies in the round's drop zones and sends objects back to their places. Sums and
 * respawn passes reach the zones through DropZoneListRef, so once the list's owner is gone the
 * sums are zero and no zone is cleared. Each respawn pass is a routine that clears the zones
 * first, then moves one object at a time with a pause after each. Both read respawnDelay from the
 * mode as they go, so the mode must outlive a running pass.
 */
#include "core/modes/BaseGameMode.h"

#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/render/Bounds.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeController.h"

using platform::Log;
using platform::Quat;
using platform::Vec3;

namespace Quorvel::Engine::Modes {

// These raw pointers are for immediate use; code that waits between frames should hold the handles
// from Snapshot.
std::vector<DropZone*> DropZoneListRef::Live() const {
  std::vector<DropZone*> out;
  if (const List* list = Get())
    for (const auto& zone : *list)
      if (zone) out.push_back(zone.Get());
  return out;
}

// Unlike Live, this keeps the handles of destroyed zones, so test each one before use.
DropZoneListRef::List DropZoneListRef::Snapshot() const {
  const List* list = Get();
  return list ? *list : List{};
}

BaseGameMode::BaseGameMode(DropZoneListRef zones) : dropZones(std::move(zones)) {}

// Copies of the token can outlive life_, so the flag is lowered here for their holders to see.
BaseGameMode::~BaseGameMode() { life_->alive = false; }

void BaseGameMode::FindPlayerInputController() {
  auto* world = platform::World::Current();
  playerInputController = world ? world->FindFirst<UI::PlayerInputController>() : nullptr;
  if (!playerInputController)
    Log::Warning("BaseGameMode: PlayerInputController not found in scene; answer input is skipped");
}

int BaseGameMode::SumAllDropZones() const {
  long long sum = 0;
  for (DropZone* zone : dropZones.Live()) sum += zone->GetDroppedItemCount();
  return static_cast<int>(sum);
}

// Adds values instead of counting: two items worth 10 and 5 give 15 here but 2 in SumAllDropZones.
int BaseGameMode::SumAllDropZonesValues() const {
  long long sum = 0;
  for (DropZone* zone : dropZones.Live()) sum += zone->GetDroppedItemValueSum();
  return static_cast<int>(sum);
}

std::vector<DraggableObject*> BaseGameMode::CollectAllDraggableObjects() const {
  std::vector<DraggableObject*> out;
  if (auto* world = platform::World::Current()) out = world->FindAll<DraggableObject>();
  Log::Info("BaseGameMode: Collected {} draggable objects for respawning", out.size());
  return out;
}

platform::Routine BaseGameMode::RespawnAllObjectsToOriginalSpawnPositions() {
  for (DropZone* zone : dropZones.Live()) zone->ClearDroppedItems();
  std::vector<platform::Ref<DraggableObject>> objects;
  // Handles replace the raw pointers because an object may be destroyed during the pauses below.
  for (DraggableObject* o : CollectAllDraggableObjects()) objects.emplace_back(o);
  for (auto& ref : objects) {
    DraggableObject* obj = ref.Get();
    if (!obj) continue;
    // Stays set through the move and the pause, then is lowered if the object still exists. Five
    // objects at 0.2 s each take about one second.
    obj->SetProgrammaticallyPlaced(true);
    Vec3 position = obj->GetOriginalPosition();
    obj->HandleOutOfBoundsRespawn(position, Quat(1, 0, 0, 0));
    Log::Info("BaseGameMode: Respawning {} to original spawn position {}", obj->Object().Name(),
              platform::ToText(position));
    co_await platform::WaitForSeconds(respawnDelay);
    if (auto* still = ref.Get()) still->SetProgrammaticallyPlaced(false);
  }
  co_await platform::WaitForNextFrame();
}

platform::Routine BaseGameMode::RespawnZoneObjectsToOriginalSpawnPositionsWithPhysics() {
  std::vector<platform::Ref<DraggableObject>> taken;
  for (DropZone* zone : dropZones.Live()) {
    // The items must be noted before the clear, since the zone's list is the only record of what
    // to send back.
    for (DraggableObject* item : zone->GetDroppedItems()) taken.emplace_back(item);
    zone->ClearDroppedItems();
  }
  platform::Ref<Themes::IThemeSpawnProvider> provider;
  if (auto* world = platform::World::Current())
    if (auto* theme = world->FindFirst<Themes::ThemeController>()) provider = theme->GetSpawnProvider();
  for (auto& ref : taken) {
    DraggableObject* obj = ref.Get();
    if (!obj) continue;
    Vec3 position;
    Quat rotation;
    // The provider handle is tested again for each object, as it can empty during a pause. Without
    // a provider, or when it returns false, the original position serves.
    if (provider && TryGetSpawnPositionFromProvider(provider.Get(), obj, position, rotation)) {
      Log::Info("BaseGameMode: Using theme spawn provider for physics respawn - {} to position {}",
                obj->Object().Name(), platform::ToText(position));
    } else {
      position = obj->GetOriginalPosition();
      rotation = Quat(1, 0, 0, 0);
      Log::Info("BaseGameMode: Using fallback original position for physics respawn - {} to position {}",
                obj->Object().Name(), platform::ToText(position));
    }
    obj->HandlePhysicsBasedRespawn(position, rotation);
    Log::Info("BaseGameMode: Physics respawning {} from drop zone to spawn position {}", obj->Object().Name(),
              platform::ToText(position));
    co_await platform::WaitForSeconds(respawnDelay);
  }
  co_await platform::WaitForNextFrame();
}

bool BaseGameMode::TryGetSpawnPositionFromProvider(Themes::IThemeSpawnProvider* provider, DraggableObject* obj,
                                                   Vec3& position, Quat& rotation) const {
  // Set before the null check, so a missing provider or object still leaves defined values.
  position = Vec3(0, 0, 0);
  rotation = Quat(1, 0, 0, 0);
  if (!provider || !obj) return false;
  platform::Bounds fallback(Vec3(0, 0, 0), Vec3(10, 10, 10));
  // The object is not passed on, so the provider chooses without knowing which one asks.
  return provider->TryGetNextSpawn(nullptr, 0, 0, fallback, position, rotation);
}

}  // namespace Quorvel::Engine::Modes
