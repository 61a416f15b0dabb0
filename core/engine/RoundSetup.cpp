/*
 * Sets up the objects of a round: it picks and orders the drop zones, creates prefilled objects
 * inside them and spawns the rest over the floor. SpawnDropZones has to run first, because
 * activeDropZones decides which config belongs to which zone, which points are blocked and which
 * drag region applies. Created objects are collected in spawnedRoundObjects; the remaining pass
 * counts them by name to find what is still due, and placement measures distances to them.
 * Spawning runs in coroutines, so references are tested again after a wait.
 */
#include "core/engine/RoundSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/content/AddressableContent.h"
#include "platform/scene/ComponentRegistry.h"
#include "playspace/DraggableObject.h"
#include "presentation/audio/AudioManager.h"
#include "playspace/DropZone.h"
#include "playspace/themes/IRandomizedSpawnProvider.h"
#include "playspace/themes/IStaggeredSpawnProvider.h"
#include "playspace/themes/IThemeDragRegionProvider.h"
#include "playspace/themes/IThemeSpawnProvider.h"
#include "playspace/themes/ThemeController.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/TextForms.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/routines/Routine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

using platform::Log;
using platform::Vec3;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::LearningObjectiveType;
using Quorvel::Config::ObjectSpawnType;
using Quorvel::Config::RoundData;
using Quorvel::Config::SpawnItem;

namespace Quorvel::Engine {

namespace {

// Saturates instead of wrapping, so a huge 64-bit sum of counts stays a huge positive int and can
// still be refused by the spawn limit.
int ClampToInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int NonNegative(int v) { return v < 0 ? 0 : v; }

// A round that takes objects away leaves its prefilled objects draggable.
bool TakesAway(const RoundData& round) {
  // The automatic mode is decided by the sign of the delta: -2 takes away, while 0 and 2 do not.
  return round.basicOperationMode == BasicOperationMode::Subtract ||
         (round.basicOperationMode == BasicOperationMode::AutoFromDelta && round.targetDelta < 0);
}

float Draw(float a, float b) { return platform::Random::Shared().Range(a, b); }

}  // namespace

// An assigned camera wins; the platform's main camera is the fallback and may be null, which the
// callers check.
platform::Camera* RoundSetup::CameraInUse() const {
  if (mainCamera) return mainCamera.Get();
  return platform::Camera::Main();
}

// Zones that are gone are left out, so a position in this list can differ from the zone's index in
// activeDropZones. Code that pairs zones with dropZoneConfigs indexes activeDropZones itself for
// that reason.
std::vector<DropZone*> RoundSetup::GetActiveDropZones() const {
  std::vector<DropZone*> out;
  for (auto& z : *activeDropZones)
    if (z) out.push_back(z.Get());
  return out;
}

// Resolves the theme's zones for the round, switches off the ones it manages and then switches on
// just the chosen ones. A null round leaves the active list empty.
void RoundSetup::SpawnDropZones(const std::shared_ptr<const RoundData>& round) {
  activeDropZones->clear();
  if (!round) return;
  int requested = std::max(1, round->GetDropZoneCount());
  std::vector<DropZone*> zones;
  if (themeController) zones = themeController->ResolveDropZonesForCount(requested);
  // This comes after the zones are resolved and before the chosen ones are activated, so zones
  // left from a layout with another count do not stay visible.
  if (themeController)
    for (DropZone* managed : themeController->GetAllManagedDropZones())
      if (managed) managed->Object().SetActive(false);
  if (zones.empty()) {
    Log::Error(
        "GameEngine: Theme did not provide DropZones for requested layout. Ensure theme has scene assignments or "
        "prefabs configured for this count.");
    return;
  }
  // Stable: zones sharing an x (the rows of a ten-frame) keep the theme's reading order.
  std::stable_sort(zones.begin(), zones.end(), [](DropZone* a, DropZone* b) {
    return a->GetTransform().Position().x < b->GetTransform().Position().x;
  });
  std::vector<DropZone*> active;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    DropZone* zone = zones[i];
    if (!zone || !zone->IsAlive()) continue;
    zone->Object().SetActive(true);
    // The index is the zone's place from left to right, the same order in which the prefill code
    // matches zones to dropZoneConfigs.
    zone->SetValidationData(round, static_cast<int>(i), *levelData);
    activeDropZones->emplace_back(zone);
    active.push_back(zone);
  }
  DropZone::SetActiveDropZones(active);
}

// Picks one of three sources in a fixed order: zone configs, the ten-frame count, then the plain
// start count. A non-empty config list wins even if it adds up to 0. SpawnPrefilledObjects
// branches in the same order, so the two must change together.
int RoundSetup::GetPrefilledObjectCount(const RoundData& round) const {
  if (!round.dropZoneConfigs.empty()) {
    // Summed in 64 bits because several large int entries could overflow an int. Entries of 2, 3
    // and -1 in enabled configs give 5, as counts below 1 are ignored.
    long long sum = 0;
    for (const auto& config : round.dropZoneConfigs) {
      if (!config || !config->isEnabled) continue;
      for (const auto& entry : config->prefilledManipulatives)
        if (entry.count > 0) sum += entry.count;
    }
    int count = ClampToInt(sum);
    if (debug)
      Log::Info("GameEngine: Calculated {} prefilled objects from {} drop zone configs", count,
                round.dropZoneConfigs.size());
    return count;
  }
  const auto& level = *levelData;
  if (level && level->learningObjectiveType == LearningObjectiveType::TenFrame &&
      round.initialCountForObjectsInDropZone > 0)
    return round.initialCountForObjectsInDropZone;
  return round.startWithObjectsInDropZone ? NonNegative(round.startObjectsCount) : 0;
}

// Runs one of two passes: the prefilled objects, or whatever the round still lacks. The prefilled
// pass should come first, since the other one subtracts the objects it finds already present. The
// round is taken as a shared pointer by value, which keeps it alive while the coroutine is
// suspended.
platform::Routine RoundSetup::SpawnManipulativesCoroutine(std::shared_ptr<const RoundData> round,
                                                          bool spawnPrefilledOnly) {
  // A preloaded round gets nothing from either pass, and neither does a round without
  // manipulatives.
  if (!round || round->manipulatives.empty() || round->objectSpawnType == ObjectSpawnType::PreLoaded) co_return;
  int prefilled = GetPrefilledObjectCount(*round);
  if (debug) {
    long long total = 0;
    for (const auto& item : round->manipulatives) {
      if (!item.prefab) continue;
      Log::Info("GameEngine: Manipulative '{}' count: {}", item.manipulativeName, item.count);
      total += NonNegative(item.count);
    }
    Log::Info("GameEngine: Total manipulatives requested: {}, Prefilled count: {}", ClampToInt(total), prefilled);
  }
  // The prefilled pass is awaited to its end, so the caller resumes after its last frame wait.
  if (spawnPrefilledOnly) {
    if (prefilled > 0) co_await SpawnPrefilledObjects(round, prefilled);
  } else {
    co_await SpawnRemainingObjects(round);
  }
}

// Returns null if there is no world or the item's template is gone, and callers skip the object.
// The new object goes under spawnedObjectsParent when that is set, otherwise under roundRoot.
platform::SceneObject* RoundSetup::CreateObject(const SpawnItem& item, Vec3 position, platform::Quat rotation) {
  platform::World* world = GetWorld();
  if (!world || !item.prefab) return nullptr;
  platform::SceneObject* parent = spawnedObjectsParent ? spawnedObjectsParent.Get() : roundRoot.Get();
  return &world->Instantiate(*item.prefab, position, rotation, parent);
}

void RoundSetup::GiveVisibleArea(DraggableObject& object, const SpawnItem& item) {
  // Resolved for each object, so it follows the camera and the active zones at the moment of
  // spawning.
  auto polygon = ResolveDragRegionPolygon();
  object.SetVisibleArea(polygon, spawnHeightMin, spawnHeightMax);
  object.SetSpawnItemData(&item);
}

// Creates one object inside the zone and registers it there as already dropped. An object without
// a DraggableObject is still created and tracked, but the zone is not told about it.
platform::SceneObject* RoundSetup::PlacePrefilledObject(const RoundData& round, const SpawnItem& item, DropZone& zone) {
  // The position is chosen before the object exists, so the object is not measured against itself.
  Vec3 position = GetNonOverlappingPositionInDropZone(zone, *spawnedRoundObjects);
  platform::SceneObject* object = CreateObject(item, position, platform::Quat(1, 0, 0, 0));
  if (!object) return nullptr;
  if (auto* draggable = object->GetComponent<DraggableObject>()) {
    GiveVisibleArea(*draggable, item);
    draggable->SetPrefilledManipulatives(true);
    // Prefilled objects are fixed in place unless the round is about removing them, where the
    // player has to be able to drag them out.
    if (!TakesAway(round)) draggable->FreezeDrag();
    zone.ForceAddDroppedItem(draggable);
  }
  if (auto* body = object->GetComponent<platform::RigidBody>())
    body->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousSpeculative);
  // Tracking it now lets the next placement keep its distance, and lets SpawnRemainingObjects
  // count it.
  spawnedRoundObjects->emplace_back(object);
  return object;
}

// The limit itself is still allowed. Logs the refusal, so callers can just stop.
bool RoundSetup::WithinSpawnLimit(long long count) const {
  if (count <= kMaxSpawnInstructions) return true;
  Log::Error("GameEngine: Could not allocate the spawn list for {} manipulatives", count);
  return false;
}

// Places one object per frame by one of three ways, chosen in the same order as in
// GetPrefilledObjectCount. It holds the round by shared pointer, because the item references used
// below point into it across the waits.
platform::Routine RoundSetup::SpawnPrefilledObjects(std::shared_ptr<const RoundData> round, int prefilledCount) {
  const auto& level = *levelData;
  // The ten-frame way places at most one object per cell; the other two place one a frame, so
  // a count from the document must not keep the round waiting for ever.
  bool tenFrame = round->dropZoneConfigs.empty() && level &&
                  level->learningObjectiveType == LearningObjectiveType::TenFrame &&
                  round->initialCountForObjectsInDropZone > 0;
  if (!tenFrame && !WithinSpawnLimit(prefilledCount)) co_return;
  if (!round->dropZoneConfigs.empty()) {
    if (debug) Log::Info("GameEngine: Spawning {} prefilled objects from drop zone configs", prefilledCount);
    int spawned = 0;
    // Config i belongs to zone i, counted from the left. Surplus configs or zones are ignored, and
    // the size is read again on each step because the list could change during a wait.
    for (std::size_t i = 0; i < round->dropZoneConfigs.size() && i < activeDropZones->size() && spawned < prefilledCount;
         ++i) {
      const auto& config = round->dropZoneConfigs[i];
      // A copied Ref rather than a raw pointer, so the check after each wait can tell whether the
      // zone still exists.
      platform::Ref<DropZone> zone = (*activeDropZones)[i];
      if (!config || !zone || !config->isEnabled) continue;
      if (debug) Log::Info("GameEngine: Processing prefilled manipulatives for zone {} ({})", i, config->zoneName);
      for (const auto& entry : config->prefilledManipulatives) {
        if (spawned >= prefilledCount) break;
        if (entry.manipulativeName.empty() || entry.count <= 0) continue;
        auto kind = std::find_if(round->manipulatives.begin(), round->manipulatives.end(),
                                 [&](const SpawnItem& s) { return s.manipulativeName == entry.manipulativeName; });
        if (kind == round->manipulatives.end() || !kind->prefab) {
          Log::Warning("GameEngine: Could not find manipulative '{}' for prefilling zone {}", entry.manipulativeName, i);
          continue;
        }
        // Limits an entry to what is left of the total: with 5 wanted and 3 placed, an entry of 4
        // adds 2.
        int n = std::min(entry.count, prefilledCount - spawned);
        for (int k = 0; k < n; ++k) {
          // The zone or the kind's template may be gone after a frame's wait.
          if (!zone || !kind->prefab) break;
          platform::SceneObject* object = PlacePrefilledObject(*round, *kind, *zone);
          // Counts the attempt even if no object was created, so failures use up the total too.
          ++spawned;
          if (debug && object)
            Log::Info("GameEngine: Spawned prefilled '{}' {}/{} in zone {} at {}", entry.manipulativeName, k + 1, n, i,
                      platform::ToText(object->GetTransform().Position()));
          co_await platform::WaitForNextFrame();
        }
      }
    }
    if (debug) Log::Info("GameEngine: Config-based prefill spawning complete. Spawned {}/{} objects", spawned, prefilledCount);
    co_return;
  }

  if (level && level->learningObjectiveType == LearningObjectiveType::TenFrame &&
      round->initialCountForObjectsInDropZone > 0) {
    auto zones = GetActiveDropZones();
    if (zones.empty()) {
      Log::Warning("GameEngine: No drop zones found for ten frame prefill spawning.");
      co_return;
    }
    // Uses the same left-to-right rule as SpawnDropZones, applied to the current positions; zones
    // with equal x keep their order.
    std::stable_sort(zones.begin(), zones.end(), [](DropZone* a, DropZone* b) {
      return a->GetTransform().Position().x < b->GetTransform().Position().x;
    });
    if (debug)
      Log::Info("GameEngine: Ten frame prefill spawning - placing {} objects in {} drop zones", prefilledCount,
                zones.size());
    // The ten-frame way uses one kind throughout, the first with a template; later kinds are not
    // mixed in.
    auto kind = std::find_if(round->manipulatives.begin(), round->manipulatives.end(),
                             [](const SpawnItem& s) { return static_cast<bool>(s.prefab); });
    if (kind == round->manipulatives.end()) co_return;
    // The raw pointers are turned into Refs before the first wait, since a zone may be destroyed
    // between frames.
    std::vector<platform::Ref<DropZone>> order(zones.begin(), zones.end());
    // One object per zone: a count of 7 with 5 zones places 5.
    std::size_t n = std::min(static_cast<std::size_t>(prefilledCount), order.size());
    for (std::size_t i = 0; i < n; ++i) {
      // A zone that is gone uses up its turn, so its object is not moved on to a later zone.
      if (!order[i] || !kind->prefab) continue;
      platform::SceneObject* object = PlacePrefilledObject(*round, *kind, *order[i]);
      if (debug && object)
        Log::Info("GameEngine: Ten frame spawned prefilled object {} in drop zone {} at {}", i + 1, i,
                  platform::ToText(object->GetTransform().Position()));
      co_await platform::WaitForNextFrame();
    }
    co_return;
  }

  if (round->startWithObjectsInDropZone && round->startObjectsCount > 0) {
    // The front entry is the leftmost zone, which takes the whole prefill in this mode.
    platform::Ref<DropZone> primary = activeDropZones->empty() ? platform::Ref<DropZone>() : activeDropZones->front();
    if (!primary) {
      Log::Warning("GameEngine: No primary drop zone found for prefilled spawning");
      co_return;
    }
    int spawned = 0;
    for (const auto& kind : round->manipulatives) {
      if (!kind.prefab) continue;
      // Kinds are used up in list order. With 5 to prefill and counts of 3 and 4, this places 3 of
      // the first kind and 2 of the second.
      for (int k = 0; k < NonNegative(kind.count) && spawned < prefilledCount; ++k) {
        if (!primary || !kind.prefab) co_return;
        platform::SceneObject* object = PlacePrefilledObject(*round, kind, *primary);
        ++spawned;
        if (debug && object)
          Log::Info("GameEngine: Spawned prefilled object {}/{}: {} at {}", spawned, prefilledCount, object->Name(),
                    platform::ToText(object->GetTransform().Position()));
        co_await platform::WaitForNextFrame();
      }
      if (spawned >= prefilledCount) break;
    }
  }
}

// Lists one instruction for each object still to be spawned. No value means the list was too large
// to build, while an empty list means nothing is due. The instructions point into
// round.manipulatives, so the round must outlive the list.
std::optional<std::vector<RoundSetup::SpawnInstruction>> RoundSetup::BuildRemainingSpawnInstructions(
    const RoundData& round, const std::map<std::string, int>& alreadySpawned, bool randomizeOrder) const {
  // The total is worked out in 64 bits before anything is stored, so an excessive count is refused
  // without first filling memory.
  long long total = 0;
  for (const auto& item : round.manipulatives) {
    if (!item.prefab) continue;
    auto it = alreadySpawned.find(item.manipulativeName);
    long long done = it == alreadySpawned.end() ? 0 : it->second;
    total += std::max(0LL, static_cast<long long>(NonNegative(item.count)) - std::max(0LL, done));
  }
  std::vector<SpawnInstruction> list;
  if (!WithinSpawnLimit(total)) return std::nullopt;
  try {
    list.reserve(static_cast<std::size_t>(total));
  } catch (const std::bad_alloc&) {
    Log::Error("GameEngine: Could not allocate the spawn list for {} manipulatives", total);
    return std::nullopt;
  }
  for (std::size_t t = 0; t < round.manipulatives.size(); ++t) {
    const auto& item = round.manipulatives[t];
    if (!item.prefab) continue;
    auto it = alreadySpawned.find(item.manipulativeName);
    // Instance numbers continue after the objects already present: with a count of 5 and 2
    // spawned, the list gets 2, 3 and 4.
    int from = it == alreadySpawned.end() ? 0 : std::max(0, it->second);
    for (int k = from; k < NonNegative(item.count); ++k) list.push_back({static_cast<int>(t), k, &item});
  }
  if (randomizeOrder && list.size() > 1) {
    auto& random = platform::Random::Shared();
    // A Fisher-Yates shuffle: entry k is swapped with one from k onward, so places already filled
    // are left alone. The type and instance numbers move with their entry, so a theme still gets
    // matching pairs.
    for (std::size_t k = 0; k < list.size(); ++k) {
      auto j = static_cast<std::size_t>(random.Range(static_cast<int>(k), static_cast<int>(list.size())));
      std::swap(list[k], list[j]);
    }
  }
  return list;
}

// Spreads objects over the bounds in rows, from the minimum corner to the maximum corner, and
// moves off a blocked cell in small steps. Falls back to random draws, so the result can still be
// empty.
std::optional<Vec3> RoundSetup::GridPosition(int counter, int columns, int rows, const platform::Bounds& bounds) const {
  int cols = std::max(1, columns);
  // With 3 columns and 2 rows, counter 5 gives column 2 and row 1, so u and v are both 1: the far
  // corner. A single column or row sits in the middle, which also avoids dividing by zero.
  int column = counter % cols;
  int row = counter / cols;
  float u = columns < 2 ? 0.5f : static_cast<float>(column) / static_cast<float>(columns - 1);
  float v = rows < 2 ? 0.5f : static_cast<float>(row) / static_cast<float>(rows - 1);
  u = std::clamp(u, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  Vec3 lo = bounds.Min();
  float x = lo.x + u * bounds.size.x;
  float z = lo.z + v * bounds.size.z;
  float y = spawnHeightMin + 0.5f * (spawnHeightMax - spawnHeightMin);
  Vec3 p(x, y, z);
  // The region is the same for every try: resolving it once keeps a placement cheap.
  auto polygon = ResolveDragRegionPolygon();
  // The region is tested on x and z, but the zones are tested at the real spawn height, because a
  // zone is a volume.
  auto fits = [&](Vec3 q) { return IsPointInPolygon(Vec3(q.x, floorY, q.z), polygon) && IsValidSpawnPosition(q); };
  if (fits(p)) return p;
  // A step is a quarter of a cell: 8 units over 4 columns gives 0.5, so the third ring reaches 1.5
  // units away.
  float stepX = bounds.size.x / static_cast<float>(cols) * 0.25f;
  float stepZ = bounds.size.z / static_cast<float>(std::max(1, rows)) * 0.25f;
  // The square grows from 3 by 3 to 7 by 7 points, so closer places are tried before the farthest
  // ones. These points may leave the bounds; fits alone decides whether one is usable.
  for (int r = 1; r <= 3; ++r)
    for (int dx = -r; dx <= r; ++dx)
      for (int dz = -r; dz <= r; ++dz) {
        Vec3 q(x + static_cast<float>(dx) * stepX, y, z + static_cast<float>(dz) * stepZ);
        if (fits(q)) return q;
      }
  return FindRandomValidSpawnPosition(bounds);
}

// Spawns what the round asks for beyond the objects already present. Without staggering the loop
// does not wait, so the objects appear together.
platform::Routine RoundSetup::SpawnRemainingObjects(std::shared_ptr<const RoundData> round) {
  std::map<std::string, int> alreadySpawned;
  // Counts live objects by name, not by how they were made, so prefilled ones reduce what is due
  // and destroyed ones do not.
  for (auto& r : *spawnedRoundObjects)
    if (r)
      if (auto* d = r->GetComponent<DraggableObject>()) ++alreadySpawned[d->GetManipulativeName()];

  long long remainingTotal = 0;
  for (const auto& item : round->manipulatives) {
    if (!item.prefab) continue;
    int spawned = alreadySpawned.count(item.manipulativeName) ? alreadySpawned[item.manipulativeName] : 0;
    long long diff = static_cast<long long>(NonNegative(item.count)) - spawned;
    if (debug)
      Log::Info("GameEngine: '{}' - needed: {}, spawned: {}, remaining: {}", item.manipulativeName, item.count, spawned,
                diff);
    // Too many of one kind counts as 0, so a surplus does not hide a shortage of another kind.
    remainingTotal += std::max(0LL, diff);
  }
  if (remainingTotal < 1) co_return;

  Themes::IThemeSpawnProvider* provider = themeSpawnProvider->Get();
  auto* staggered = dynamic_cast<Themes::IStaggeredSpawnProvider*>(provider);
  bool stagger = staggered && staggered->IsStaggeredSpawningEnabled();
  // Timing restarts here, after the early return, so a round with nothing to spawn leaves the
  // theme's timer alone.
  if (stagger) staggered->ResetSpawnTiming();
  auto* randomized = dynamic_cast<Themes::IRandomizedSpawnProvider*>(provider);
  bool shuffle = randomized && randomized->IsRandomizeSpawnOrderEnabled();
  // Watches the provider across waits. If it is destroyed, the condition below becomes true and
  // spawning carries on instead of hanging.
  platform::Ref<Themes::IStaggeredSpawnProvider> staggerRef(stagger ? staggered : nullptr);

  platform::Bounds bounds = CalculateSpawnBounds();
  auto instructions = BuildRemainingSpawnInstructions(*round, alreadySpawned, shuffle);
  if (!instructions) co_return;

  int n = static_cast<int>(instructions->size());
  // A nearly square grid that holds n cells: 7 objects give 3 columns and 3 rows. The max with 1
  // keeps the column count from being 0 when it divides.
  int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, n)))));
  int rows = static_cast<int>(std::ceil(static_cast<double>(n) / std::max(1, columns)));
  int gridCounter = 0;

  for (std::size_t k = 0; k < instructions->size(); ++k) {
    const SpawnInstruction& ins = (*instructions)[k];
    // The first object appears without a wait; staggering applies between objects.
    if (k > 0 && stagger) {
      platform::WaitUntil ready([staggerRef] { return !staggerRef || staggerRef->IsReadyToSpawn(); });
      co_await ready;
    }
    Vec3 position;
    platform::Quat rotation;
    // The cell is taken even if this object is skipped later, so the others keep their own cells.
    // Other spawn types pass 0, which FindSpawnPose does not read.
    int cell = round->objectSpawnType == ObjectSpawnType::AppearGrid ? gridCounter++ : 0;
    if (!FindSpawnPose(*round, ins, bounds, cell, columns, rows, position, rotation)) continue;
    // Tested again because the template may have gone during the wait above.
    if (!ins.item->prefab) continue;
    platform::SceneObject* object = CreateObject(*ins.item, position, rotation);
    if (!object) continue;
    if (const auto& audio = Content::AddressableContent::Audio; audio && audio->FactorySpawnSfx)
      if (auto* manager = AudioManager::Instance()) manager->PlaySfx(audio->FactorySpawnSfx, 1.0f);
    if (auto* draggable = object->GetComponent<DraggableObject>()) GiveVisibleArea(*draggable, *ins.item);
    // Added at once, so the fallback search for the next object can avoid this one.
    spawnedRoundObjects->emplace_back(object);
  }
}

// Settles a pose in three steps: the grid or a random draw, then the theme's choice, then a
// systematic search. The position is written only on success, while the rotation is written in
// either case.
bool RoundSetup::FindSpawnPose(const RoundData& round, const SpawnInstruction& instruction,
                               const platform::Bounds& bounds, int gridCell, int columns, int rows, Vec3& position,
                               platform::Quat& rotation) const {
  std::optional<Vec3> found;
  // Grid objects stand upright with the identity rotation; the others get a random one below. The
  // fallback search keeps whichever was set.
  rotation = platform::Quat(1, 0, 0, 0);
  if (round.objectSpawnType == ObjectSpawnType::AppearGrid) {
    found = GridPosition(gridCell, columns, rows, bounds);
  } else {
    found = FindRandomValidSpawnPosition(bounds);
    rotation = platform::Random::Shared().Rotation();
  }
  // The theme is asked even if a point was found, and its answer replaces both position and
  // rotation. If it declines, the earlier result stands.
  if (auto* provider = themeSpawnProvider->Get()) {
    Vec3 themePosition;
    platform::Quat themeRotation;
    if (provider->TryGetNextSpawn(&round, instruction.manipulativeTypeIndex, instruction.instanceIndex, bounds,
                                  themePosition, themeRotation)) {
      found = themePosition;
      rotation = themeRotation;
      if (debug) Log::Info("GameEngine: Using theme spawn position: {}", platform::ToText(themePosition));
    }
  }
  // A round waits for every object it asks for, so a run of unlucky draws must not lose one.
  if (!found) found = SearchValidSpawnPosition();
  if (!found) {
    Log::Warning("GameEngine: Could not find valid spawn position for manipulative after attempts: {}",
                 maxSpawnAttempts);
    return false;
  }
  position = *found;
  return true;
}

// Fills zones by moving objects that are already spawned, where SpawnPrefilledObjects creates new
// ones. If there are too few of a kind, the earlier zones get theirs first.
void RoundSetup::PrefillDropZonesFromConfig(const RoundData& round) {
  auto objects = GetSpawnedDraggableObjects();
  for (std::size_t i = 0; i < round.dropZoneConfigs.size() && i < activeDropZones->size(); ++i) {
    const auto& config = round.dropZoneConfigs[i];
    DropZone* zone = (*activeDropZones)[i].Get();
    if (!config || !zone || !config->isEnabled) continue;
    for (const auto& entry : config->prefilledManipulatives) {
      if (entry.manipulativeName.empty()) continue;
      int moved = 0;
      for (DraggableObject* d : objects) {
        if (moved >= entry.count) break;
        // Objects already in a zone are passed over, so one that has been dropped is not pulled
        // out to fill another.
        if (d->IsInDropZone() || d->GetManipulativeName() != entry.manipulativeName) continue;
        d->GetTransform().SetPositionAndRotation(GetNonOverlappingPositionInDropZone(*zone, *spawnedRoundObjects),
                                                 platform::Quat(1, 0, 0, 0));
        d->SetPrefilledManipulatives(true);
        if (!TakesAway(round)) d->FreezeDrag();
        zone->ForceAddDroppedItem(d);
        ++moved;
      }
    }
  }
}

// Returned in spawn order, without destroyed objects or those lacking the component. The pointers
// are raw, so they should not be kept across a frame wait.
std::vector<DraggableObject*> RoundSetup::GetSpawnedDraggableObjects() const {
  std::vector<DraggableObject*> out;
  for (auto& r : *spawnedRoundObjects)
    if (r)
      if (auto* d = r->GetComponent<DraggableObject>()) out.push_back(d);
  return out;
}

// Draws random points until one keeps its distance from the round's live objects, wherever they
// are. Gives up after a fixed number of tries and accepts a possible overlap, so a crowded zone
// still gets a position.
Vec3 RoundSetup::GetNonOverlappingPositionInDropZone(const DropZone& zone,
                                                     const std::vector<platform::Ref<platform::SceneObject>>& existing) const {
  platform::Bounds b = zone.GetVolumeBounds();
  // A little above the middle: a centre at 1 with a height of 2 gives 1.4.
  float y = b.center.y + 0.2f * b.size.y;
  for (int attempt = 1; attempt <= kPrefillPositionAttempts; ++attempt) {
    // Stays within the middle 80 percent, away from the edges: a width of 5 around 0 draws from -2
    // to 2.
    Vec3 candidate(Draw(b.center.x - 0.4f * b.size.x, b.center.x + 0.4f * b.size.x), y,
                   Draw(b.center.z - 0.4f * b.size.z, b.center.z + 0.4f * b.size.z));
    bool free = std::all_of(existing.begin(), existing.end(), [&](const auto& r) {
      return !r || glm::distance(r->GetTransform().Position(), candidate) >= kPrefillMinDistance;
    });
    if (free) {
      if (debug)
        Log::Info("GameEngine: Found valid prefill position {} after {} attempts", platform::ToText(candidate), attempt);
      return candidate;
    }
  }
  if (debug)
    Log::Info("GameEngine: Could not find non-overlapping position after {} attempts, using fallback",
              kPrefillPositionAttempts);
  return GetRandomPositionInDropZone(zone);
}

// The fallback draws over the full width and depth, without the margin and without a distance
// check.
Vec3 RoundSetup::GetRandomPositionInDropZone(const DropZone& zone) const {
  platform::Bounds b = zone.GetVolumeBounds();
  Vec3 lo = b.Min(), hi = b.Max();
  return Vec3(Draw(lo.x, hi.x), b.center.y + 0.2f * b.size.y, Draw(lo.z, hi.z));
}

// Finds where the ray through a screen point meets the floor plane. The fallbacks can return a
// point off the floor, which the polygon tests and extents here tolerate because they read just x
// and z.
Vec3 RoundSetup::ScreenToFloorPoint(platform::Vec2 screenPoint) const {
  platform::Camera* camera = CameraInUse();
  if (!camera) return Vec3(0, floorY, 0);
  platform::Ray ray = camera->ScreenPointToRay(screenPoint);
  if (std::abs(ray.direction.y) >= 1e-4f) {
    // From height 10 to a floor at 0 with a direction y of -0.5, t is 20. A negative t means the
    // floor lies behind the ray, and a point 10 units along it stands in.
    float t = (floorY - ray.origin.y) / ray.direction.y;
    if (t < 0) return ray.origin + 10.0f * ray.direction;
    return ray.origin + t * ray.direction;
  }
  Vec3 forward = camera->GetTransform().Forward();
  // For a nearly level ray the camera's forward is used instead. If that is level too, -1 keeps
  // the division finite: 10 units above the floor gives a point 10 units ahead.
  float fy = std::abs(forward.y) < 1e-4f ? -1.0f : forward.y;
  float t = (floorY - ray.origin.y) / fy;
  return ray.origin + t * forward;
}

std::vector<Vec3> RoundSetup::GetVisibleFloorArea() const {
  auto w = static_cast<float>(platform::Screen::Width());
  auto h = static_cast<float>(platform::Screen::Height());
  // The corners go round the screen in order. IsPointInPolygon and the edge search in
  // GetAdjustedFloorArea both need neighbours in the list to share an edge.
  return {ScreenToFloorPoint({0, 0}), ScreenToFloorPoint({w, 0}), ScreenToFloorPoint({w, h}),
          ScreenToFloorPoint({0, h})};
}

// Pulls the far edge of the visible floor towards the camera by farWallInset. Without a camera or
// a positive inset the area is returned as it is.
std::vector<Vec3> RoundSetup::GetAdjustedFloorArea() const {
  auto area = GetVisibleFloorArea();
  platform::Camera* camera = CameraInUse();
  if (!camera || farWallInset <= 0) return area;
  Vec3 f = camera->GetTransform().Forward();
  platform::Vec2 flat(f.x, f.z);
  // A camera looking straight down has no horizontal direction, so no edge counts as far, and
  // normalizing would divide by zero.
  if (glm::dot(flat, flat) < 1e-6f) return area;
  flat = glm::normalize(flat);
  Vec3 cam = camera->GetTransform().Position();
  std::size_t far = 0;
  float best = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < area.size(); ++i) {
    // Edge i joins corner i to the next one, wrapping at the end. Its midpoint is measured along
    // the view direction, and the largest distance marks the far edge.
    Vec3 mid = (area[i] + area[(i + 1) % area.size()]) * 0.5f;
    float d = glm::dot(flat, platform::Vec2(mid.x - cam.x, mid.z - cam.z));
    if (d > best) {
      best = d;
      far = i;
    }
  }
  // Looking along (0, -0.6, 0.8) with an inset of 2 gives (0, 0, 2). Both ends of the edge move by
  // it, so the edge keeps its direction.
  Vec3 back(flat.x * farWallInset, 0, flat.y * farWallInset);
  area[far] -= back;
  area[(far + 1) % area.size()] -= back;
  return area;
}

// Gives the box from which spawn points are taken. It encloses a floor that is often a trapezoid,
// so its corners can lie outside the floor and points from it still need the polygon test.
platform::Bounds RoundSetup::CalculateSpawnBounds() const {
  auto area = GetAdjustedFloorArea();
  auto [minX, maxX, minZ, maxZ] = platform::ExtentsOfXZ(area);
  // With x from -5 to 5 and a padding of 1, the range becomes -4 to 4 and the size 8.
  minX += borderPadding;
  maxX -= borderPadding;
  minZ += borderPadding;
  maxZ -= borderPadding;
  // A floor narrower than twice the padding inverts a range; the size stays its magnitude and
  // the draws accept either order.
  Vec3 center((minX + maxX) * 0.5f, (spawnHeightMin + spawnHeightMax) * 0.5f, (minZ + maxZ) * 0.5f);
  Vec3 size(std::abs(maxX - minX), std::abs(spawnHeightMax - spawnHeightMin), std::abs(maxZ - minZ));
  return platform::Bounds(center, size);
}

// Prefers the theme's region for the number of active zones and falls back to the whole visible
// floor, without the far inset. A theme region with fewer than 3 points encloses nothing and is
// ignored.
std::vector<Vec3> RoundSetup::ResolveDragRegionPolygon() const {
  if (themeController) {
    Themes::IThemeDragRegionProvider* provider =
        activeDropZones->empty() ? themeController->GetDragRegionProvider()
                                 : themeController->GetDragRegionProviderForCount(static_cast<int>(activeDropZones->size()));
    std::vector<Vec3> polygon;
    if (provider && provider->TryGetDragRegion(polygon) && polygon.size() > 2) return polygon;
  }
  return GetVisibleFloorArea();
}

// Counts the edges crossed by a line from the point towards larger x; an odd number means inside.
// For a square from 0 to 4 and the point (1, 2), just the edge at x 4 lies beyond it, so it is
// inside. Height is ignored, and an empty polygon gives false.
bool RoundSetup::IsPointInPolygon(Vec3 point, std::span<const Vec3> polygon) {
  bool inside = false;
  std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec3& a = polygon[i];
    const Vec3& b = polygon[j];
    // True only if the ends lie on different sides of the line. That skips edges of constant z,
    // which would divide by zero below, and counts a shared corner once.
    if ((a.z > point.z) != (b.z > point.z)) {
      float xAtZ = (b.x - a.x) * (point.z - a.z) / (b.z - a.z) + a.x;
      if (point.x < xAtZ) inside = !inside;
    }
  }
  return inside;
}

bool RoundSetup::IsPositionInVisibleArea(Vec3 point) const {
  auto polygon = ResolveDragRegionPolygon();
  return IsPointInPolygon(Vec3(point.x, floorY, point.z), polygon);
}

// Rejects points inside an active zone, so loose objects do not start out as if dropped there.
// With no active zones every point passes.
bool RoundSetup::IsValidSpawnPosition(Vec3 point) const {
  for (auto& z : *activeDropZones)
    if (z && z->ContainsPoint(point)) return false;
  return true;
}

// Draws up to maxSpawnAttempts points and returns the first inside the region and outside the
// zones. Distance to other objects is not considered, and an empty result sends FindSpawnPose on
// to its search.
std::optional<Vec3> RoundSetup::FindRandomValidSpawnPosition(const platform::Bounds& bounds) const {
  Vec3 lo = bounds.Min(), hi = bounds.Max();
  auto polygon = ResolveDragRegionPolygon();
  for (int attempt = 0; attempt < maxSpawnAttempts; ++attempt) {
    Vec3 p(Draw(lo.x, hi.x), Draw(spawnHeightMin, spawnHeightMax), Draw(lo.z, hi.z));
    if (IsPointInPolygon(Vec3(p.x, floorY, p.z), polygon) && IsValidSpawnPosition(p)) return p;
  }
  return std::nullopt;
}

// Measured in three dimensions between object origins, with the same minimum distance as
// prefilling; destroyed objects are ignored.
bool RoundSetup::IsClearOfSpawnedObjects(Vec3 point) const {
  return std::all_of(spawnedRoundObjects->begin(), spawnedRoundObjects->end(), [&](const auto& r) {
    return !r || glm::distance(r->GetTransform().Position(), point) >= kPrefillMinDistance;
  });
}

// Walks ever finer grids instead of drawing at random, so a given scene yields the same answer. It
// covers the region's own box, not the padded spawn bounds, and can find places the draws could
// not reach.
std::optional<Vec3> RoundSetup::SearchValidSpawnPosition() const {
  auto polygon = ResolveDragRegionPolygon();
  if (polygon.size() < 3) return std::nullopt;
  const auto [minX, maxX, minZ, maxZ] = platform::ExtentsOfXZ(polygon);
  if (!std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ)) return std::nullopt;
  float y = spawnHeightMin + 0.5f * (spawnHeightMax - spawnHeightMin);
  // Cell centres of the region's box, coarse to fine: the first hits lie well inside it, and a
  // point clear of the objects already out wins over one that is not.
  std::optional<Vec3> crowded;
  // The cells per side double each time: for x from 0 to 8, level 0 tries 4, level 1 tries 2 and
  // 6, and level 2 tries 1, 3, 5 and 7.
  for (int level = 0; level <= kSearchLevels; ++level) {
    int n = 1 << level;
    float stepX = (maxX - minX) / static_cast<float>(n), stepZ = (maxZ - minZ) / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        Vec3 p(minX + (static_cast<float>(i) + 0.5f) * stepX, y, minZ + (static_cast<float>(j) + 0.5f) * stepZ);
        if (!IsPointInPolygon(Vec3(p.x, floorY, p.z), polygon) || !IsValidSpawnPosition(p)) continue;
        if (IsClearOfSpawnedObjects(p)) return p;
        // Keeps the first valid but crowded point, which is the coarsest one, and returns it only
        // if no level has a clear one.
        if (!crowded) crowded = p;
      }
  }
  return crowded;
}

void RoundSetup::Register() {
  auto type = platform::ComponentRegistry::Instance().Register<RoundSetup>("RoundSetup");
  BindFields(type);
}

// The strings are the names given to the registry, so renaming a member does not change them.
void RoundSetup::BindFields(platform::ComponentTypeBuilder<RoundSetup>& type) {
  type.Field("spawnHeightMin", &RoundSetup::spawnHeightMin)
      .Field("spawnHeightMax", &RoundSetup::spawnHeightMax)
      .Field("floorY", &RoundSetup::floorY)
      .Field("spawnedObjectsParent", &RoundSetup::spawnedObjectsParent)
      .Field("borderPadding", &RoundSetup::borderPadding)
      .Field("maxSpawnAttempts", &RoundSetup::maxSpawnAttempts)
      .Field("farWallInset", &RoundSetup::farWallInset)
      .Field("themeController", &RoundSetup::themeController)
      .Field("debug", &RoundSetup::debug);
}

}  // namespace Quorvel::Engine
