/*
 * Turns trigger entries and exits into a list of the manipulatives in the zone and answers each
 * arrival with feedback. HandleEnter finds the manipulative behind a collider, AddDroppedItem
 * checks it against the lock, the round's rules and the layout, and the caller then tells the item
 * with EnterDropZone. Colliders with the validation tag take a separate path that drives the glow.
 * Rules apply once SetValidationData has run; until then a zone takes any item unless it is
 * locked. The active zones are one static list shared by all zones, so sums across zones depend on
 * SetActiveDropZones.
 */
#include "playspace/DropZone.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/content/AddressableContent.h"
#include "core/engine/RoundEvents.h"
#include "platform/scene/ComponentRegistry.h"
#include "presentation/audio/AudioManager.h"
#include "playspace/DraggableObject.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/base/TextForms.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/routines/Routine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/TextMesh.h"
#include "presentation/tutorial/TutorialController.h"

using platform::Log;
using Quorvel::Config::BasicOperationMode;
using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Config::LearningObjectiveType;

namespace {

double Now() { return platform::Time::GameTime(); }

// A negative value counts as nothing.
int Clamped(int value) { return value < 0 ? 0 : value; }

// Zone sums are taken in 64 bits and clamped, so authored values cannot overflow them.
int ClampToInt(long long sum) {
  // The lower end needs no limit because the values added are already zero or more; a sum of
  // 3,000,000,000 comes back as 2,147,483,647 with a 32-bit int.
  return static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
}

// Searching through the parents lets a collider on a child shape resolve to its manipulative, so
// several colliders can give the same pointer. Null when there is none.
DraggableObject* ManipulativeOf(platform::Collider& collider) {
  return collider.Object().GetComponentInParent<DraggableObject>();
}

}  // namespace

void DropZone::SetActiveDropZones(const std::vector<DropZone*>* zones) {
  // The old list is dropped first, so a null argument leaves no active zones at all.
  _allActiveDropZones.clear();
  if (!zones) return;
  for (DropZone* z : *zones) _allActiveDropZones.emplace_back(z);
}

std::vector<DropZone*> DropZone::GetActiveDropZones() {
  std::vector<DropZone*> out;
  // Destroyed zones are skipped, so a position in the result need not match a position in the
  // stored list.
  for (auto& z : _allActiveDropZones)
    if (z) out.push_back(z.Get());
  return out;
}

void DropZone::SetValidationData(std::shared_ptr<const Quorvel::Config::RoundData> roundData, int zoneIndex,
                                 std::shared_ptr<const Quorvel::Config::LevelData> levelData) {
  *_roundData = std::move(roundData);
  // A negative index switches the per-zone rule off. Items already listed are not checked again
  // against the new data.
  _zoneIndex->value = zoneIndex;
  *_levelData = std::move(levelData);
}

void DropZone::SetCountDisplay(bool enabled) {
  if (textCountContainer) textCountContainer->SetActive(enabled);
}

void DropZone::OnStart() {
  // Both authored scales are captured before any animation: a shake resets the zone to the first,
  // and the lock cover grows back to the second.
  _originalScale = GetTransform().LocalScale();
  if (dropZoneTopLocked) {
    _dropZoneTopLockedOriginalScale = dropZoneTopLocked->GetTransform().LocalScale();
    dropZoneTopLocked->SetActive(false);
  }
  UpdateCountText();
  StartRoutine(ArmEffectsAfterDelay());
}

// Until the delay ends (3 seconds by default) drops are counted and reported as usual, but the
// correct-drop effect stays off. The sum voice does not wait for this flag.
platform::Routine DropZone::ArmEffectsAfterDelay() {
  co_await platform::WaitForSeconds(effectDelayTime);
  _canPlayEffects = true;
}

void DropZone::OnUpdate() {
  // The sweep catches validation colliders that were destroyed or deactivated without an exit
  // reaching HandleExit, so the glow does not stay on for them.
  if (Now() - _lastValidationCheckTime >= _validationCheckInterval) {
    RecheckValidation();
    _lastValidationCheckTime = Now();
  }
}

std::string DropZone::ZoneName() const { return Object().Name(); }

void DropZone::HandleEnter(platform::Collider& other) {
  if (debug) Log::Info("DropZone: Trigger entered by '" + other.Object().Name() + "' on drop zone " + ZoneName());
  if (other.Object().CompareTag(kValidationTag)) {
    auto& set = *_activeValidationColliders;
    // Each collider is held once, however often it enters, so a single exit is enough to clear it.
    if (std::none_of(set.begin(), set.end(), [&](auto& c) { return c.Get() == &other; })) set.emplace_back(&other);
    EnableValidationGlow();
    return;
  }
  DraggableObject* item = ManipulativeOf(other);
  if (!item) return;
  if (debug)
    Log::Info("DropZone: DraggableObject " + item->Object().Name() + " (via collider '" + other.Object().Name() +
              "') entered drop zone " + ZoneName());
  auto& list = *_droppedItems;
  // Further colliders of a listed item stop here, before AddDroppedItem. There a locked zone, or a
  // ten-frame cell already holding this very item, would refuse it and call HandleInvalidPlacement
  // on it.
  if (std::any_of(list.begin(), list.end(), [&](auto& r) { return r.Get() == item; })) {
    if (debug)
      Log::Info("DropZone: Object {} is already in zone {}, ignoring duplicate trigger from collider '{}'",
                item->Object().Name(), ZoneName(), other.Object().Name());
    return;
  }
  // An item placed by code or still held is registered silently; one that arrives released counts
  // as the user's own drop.
  bool userInitiated = !item->IsProgrammaticallyPlaced() && !item->IsBeingDragged();
  if (AddDroppedItem(item, userInitiated)) {
    item->EnterDropZone(this);
  } else if (debug) {
    Log::Info("DropZone: Failed to add {} to zone {}", item->Object().Name(), ZoneName());
  }
}

void DropZone::HandleExit(platform::Collider& other) {
  if (other.Object().CompareTag(kValidationTag)) {
    auto& set = *_activeValidationColliders;
    std::erase_if(set, [&](auto& c) { return !c || c.Get() == &other; });
    // The glow goes off only if no other active validation collider is left in the set.
    RecheckValidation();
    return;
  }
  DraggableObject* item = ManipulativeOf(other);
  if (!item) return;
  RemoveDroppedItem(item);
  // Sent even when the item was not listed, as after a refusal; RemoveDroppedItem has then done
  // nothing.
  item->ExitDropZone(this);
}

// Open by default: without round data, with a negative index or with no per-zone setup, everything
// passes, even a null item. A null item fails only once the rules apply.
bool DropZone::IsManipulativeValidForZone(const DraggableObject* item) const {
  const auto& round = *_roundData;
  if (!round || _zoneIndex->value < 0 || !round->HasPerZoneManipulativesConfigured()) return true;
  if (!item) return false;
  return round->IsManipulativeValidForZone(item->GetManipulativeName(), _zoneIndex->value);
}

// Only the ten-frame layout sets a limit, one object per cell. The other layouts take any number.
bool DropZone::CanAcceptMoreObjects() const {
  const auto& round = *_roundData;
  if (!round || round->dropZoneLayoutType != DropZoneLayoutType::TenFrame) return true;
  return GetDroppedItemCount() == 0;
}

// The first failed check refuses the item and returns false. A duplicate that passes the checks
// also returns false, but without a refusal, since it is already in place. True means newly
// listed, and calling EnterDropZone is then up to the caller.
bool DropZone::AddDroppedItem(DraggableObject* item, bool isUserInitiated) {
  if (!item) return false;
  if (debug)
    Log::Info("DropZone: AddDroppedItem called for {} with isUserInitiated={}", item->Object().Name(),
              platform::ToText(isUserInitiated));
  if (_isLocked) {
    Refuse(item, isUserInitiated);
    return false;
  }
  if (!IsManipulativeValidForZone(item)) {
    if (debug)
      Log::Info("DropZone: Invalid manipulative '{}' dropped in zone {}, rejecting placement",
                item->GetManipulativeName(), ZoneName());
    Refuse(item, isUserInitiated);
    return false;
  }
  if (!CanAcceptMoreObjects()) {
    if (debug)
      Log::Info("DropZone: Cannot add more objects to zone {} - Layout type {} constraint reached", _zoneIndex->value,
                Quorvel::Config::ToText((*_roundData)->dropZoneLayoutType));
    Refuse(item, isUserInitiated);
    return false;
  }
  auto& list = *_droppedItems;
  if (std::any_of(list.begin(), list.end(), [&](auto& r) { return r.Get() == item; })) {
    if (debug) Log::Info("DropZone: Item {} already exists in zone {}, skipping AddDroppedItem", item->Object().Name(), ZoneName());
    return false;
  }
  list.emplace_back(item);
  UpdateCountText();
  if (debug) Log::Info("DropZone: Added {} to zone {}, new count: {}", item->Object().Name(), ZoneName(), GetDroppedItemCount());
  // An accepted item ends the glow even while validation colliders are still inside; it takes a
  // new validation entry to light it again.
  DisableValidationGlow();
  if (!isUserInitiated) return true;

  // This condition limits only the effect and the voice. The tutorial and the round event below
  // hear of every accepted user drop.
  if (IsCelebratedDrop()) {
    if (_canPlayEffects) PlayCorrectDropEffect();
    if (enableSumVO) PlaySumVoice(item);
  }
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) {
    tutorial->OnCorrectDrop();
    tutorial->OnAnyDrop(true);
  }
  // Raised after the list has changed, so a listener that reads the zone's count or sum finds this
  // item included.
  Quorvel::Engine::RoundEvents::TriggerCorrectDrop();
  return true;
}

// The item is told in every case, but a failed placement by code does not count as the user's
// mistake, so the event and the tutorial are skipped for it.
void DropZone::Refuse(DraggableObject* item, bool isUserInitiated) {
  item->HandleInvalidPlacement();
  if (!isUserInitiated) return;
  Quorvel::Engine::RoundEvents::TriggerIncorrectDrop();
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) tutorial->OnAnyDrop(false);
}

// Outside add and subtract levels every drop is celebrated. Inside them Add mode is, and
// AutoFromDelta only when items must be added: a target delta of 3 gives true, 0 or -2 gives
// false.
bool DropZone::IsCelebratedDrop() const {
  const auto& level = *_levelData;
  if (!level || level->learningObjectiveType != LearningObjectiveType::BasicAddSubtract) return true;
  const auto& round = *_roundData;
  if (!round) return false;
  if (round->basicOperationMode == BasicOperationMode::Add) return true;
  return round->basicOperationMode == BasicOperationMode::AutoFromDelta && round->targetDelta >= 1;
}

void DropZone::PlayCorrectDropEffect() {
  // Sound, particles and shake share one cooldown. At the default 0.6, after a drop at 5.0 one at
  // 5.4 is skipped and one at 5.7 plays, because a skipped drop does not move the stored time.
  if (Now() - _lastEffectPlayTime < effectCooldownTime) {
    if (debug) Log::Info("DropZone: Effect cooldown active, skipping effect play on " + ZoneName());
    return;
  }
  _lastEffectPlayTime = Now();
  const auto& audio = Quorvel::Content::AddressableContent::Audio;
  if (audio && audio->SfxObjectDropCorrect)
    if (auto* manager = AudioManager::Instance()) manager->PlaySfx(audio->SfxObjectDropCorrect, 1.0f);
  if (vfxCorrectItemDropped) {
    if (auto* ps = vfxCorrectItemDropped->GetComponent<platform::ParticleSystem>())
      ps->Play();
    else
      Log::Warning("DropZone: vfxCorrectItemDropped " + vfxCorrectItemDropped->Name() +
                   " has no ParticleSystem component on drop zone " + ZoneName());
  }
  // A running shake is stopped and the scale restored first; otherwise the new shake would start
  // from a distorted size.
  if (_currentScaleAnimation->IsActive()) {
    _currentScaleAnimation->Kill();
    GetTransform().SetLocalScale(_originalScale);
  }
  // The count already includes the new item. By default one item gives 0.85, so a strength of 0.2
  // * 0.85 = 0.17; seven would give -0.05, so the minimum of 0.1 takes over.
  float intensity =
      std::max(minimumShakeIntensity, 1.0f - itemCountScaleMultiplier * static_cast<float>(GetDroppedItemCount()));
  // The callback may run after the zone is destroyed, hence a checked handle in place of a plain
  // pointer.
  platform::Ref<DropZone> self(this);
  *_currentScaleAnimation = platform::Tweens::ShakeScale(Object(), shakeStrength * intensity, shakeDuration,
                                                         shakeVibrato, shakeRandomness, true);
  _currentScaleAnimation->OnComplete([self] {
    if (!self) return;
    self->GetTransform().SetLocalScale(self->_originalScale);
    *self->_currentScaleAnimation = platform::Tween();
  });
}

// The zone's cooldown is tested first, then the item's. Both times are stamped before the clip is
// looked up, so a total with no clip still starts them.
void DropZone::PlaySumVoice(DraggableObject* item) {
  double now = Now();
  if (now - _lastSumVOTime < globalSumVOCooldown) {
    if (debug)
      Log::Info("DropZone: Global SumVO cooldown active for zone {} (last played {:.3f}s ago), skipping VO play",
                _zoneIndex->value, now - _lastSumVOTime);
    return;
  }
  auto& times = *_lastSumVOTimePerObject;
  // Pruning must come before the search, as erasing later would invalidate the iterator found
  // below.
  std::erase_if(times, [](const ObjectTime& t) { return !t.object; });
  auto it = std::find_if(times.begin(), times.end(), [&](const ObjectTime& t) { return t.object.Get() == item; });
  if (it != times.end() && now - it->time < sumVOCooldown) {
    if (debug)
      Log::Info("DropZone: SumVO cooldown active for {} (last played {:.2f}s ago), skipping VO play",
                item->Object().Name(), now - it->time);
    return;
  }
  if (it != times.end())
    it->time = now;
  else
    times.push_back({platform::Ref<DraggableObject>(item), now});
  _lastSumVOTime = now;

  int total = 0;
  // With ten or more zones listed the total spans all of them and leaves out prefilled items: four
  // items of value 1, one of them prefilled, give 3. With fewer zones only this zone counts,
  // prefilled items included.
  if (_allActiveDropZones.size() >= 10) {
    long long sum = 0;
    for (auto& z : _allActiveDropZones) {
      if (!z) continue;
      for (auto& r : *z->_droppedItems)
        if (r && !r->IsFromPrefilledManipulatives()) sum += Clamped(r->numericValue);
    }
    total = ClampToInt(sum);
    if (debug)
      Log::Info("DropZone: More than 9 drop zones detected ({}), using total sum (excluding prefilled manipulatives): {}",
                _allActiveDropZones.size(), total);
  } else {
    total = GetDroppedItemValueSum();
  }
  const auto& level = *_levelData;
  // The total is itself the index, so speaking 7 needs at least eight entries. Testing for less
  // than 1 first keeps a negative number out of the unsigned cast.
  if (total < 1 || !level || static_cast<std::size_t>(total) >= level->countingVoClips.size() ||
      !level->countingVoClips[static_cast<std::size_t>(total)])
    return;
  if (debug) Log::Info("DropZone: Playing sum VO for value {}", total);
  if (auto* manager = AudioManager::Instance()) manager->PlayVo(level->countingVoClips[static_cast<std::size_t>(total)], 1.0f);
}

// The lock, the item rule and the capacity still apply. The mark is set before the add because
// HandleEnter reads it: while it is set, a trigger entry by this item is not taken for a user
// drop.
void DropZone::ForceAddDroppedItem(DraggableObject* item) {
  if (!item) return;
  item->SetProgrammaticallyPlaced(true);
  if (AddDroppedItem(item, false)) item->EnterDropZone(this);
}

// Only the handles are forgotten. Unlike RemoveAllObjects, this neither unfreezes the items nor
// calls HandleInvalidPlacement on them.
void DropZone::ClearDroppedItems() {
  _droppedItems->clear();
  UpdateCountText();
  if (debug) Log::Info("Cleared all items from " + ZoneName());
}

void DropZone::RemoveDroppedItem(DraggableObject* item) {
  if (!item) return;
  auto& list = *_droppedItems;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& r) { return r.Get() == item; });
  if (it == list.end()) return;
  // Unlock reaches listed items only, so an item frozen by Lock has to be released before it
  // leaves the list.
  item->UnfreezeDrag();
  list.erase(it);
  UpdateCountText();
  // With its time forgotten, an item that returns has only the zone's 0.3 seconds to wait out, not
  // its own 0.5.
  std::erase_if(*_lastSumVOTimePerObject, [&](const ObjectTime& t) { return !t.object || t.object.Get() == item; });
}

void DropZone::RemoveAllObjects() {
  // The loop runs over a copy because RemoveDroppedItem erases from the live list. Each item is
  // off the list before HandleInvalidPlacement is called on it.
  auto copy = *_droppedItems;
  for (auto& r : copy) {
    if (!r) continue;
    DraggableObject* item = r.Get();
    RemoveDroppedItem(item);
    item->HandleInvalidPlacement();
  }
}

int DropZone::GetDroppedItemCount() const { return static_cast<int>(_droppedItems->size()); }

// Negative values count as zero, so 5, -2 and 3 give 8.
int DropZone::GetDroppedItemValueSum() const {
  long long sum = 0;
  for (auto& r : *_droppedItems)
    if (r) sum += Clamped(r->numericValue);
  return ClampToInt(sum);
}

// Built from the zones' own sums, so prefilled items count here, unlike in the total PlaySumVoice
// takes over ten or more zones.
int DropZone::GetAllDropzonesItemValueSum() {
  long long sum = 0;
  for (auto& z : _allActiveDropZones)
    if (z) sum += z->GetDroppedItemValueSum();
  return ClampToInt(sum);
}

std::vector<DraggableObject*> DropZone::GetDroppedItems() const {
  std::vector<DraggableObject*> out;
  for (auto& r : *_droppedItems)
    if (r) out.push_back(r.Get());
  return out;
}

// Freezes what is listed now; later arrivals are refused by AddDroppedItem while the flag is set.
void DropZone::Lock() {
  _isLocked = true;
  for (auto& r : *_droppedItems)
    if (r) r->FreezeDrag();
  if (dropZoneTopLocked) StartRoutine(ShowCoverAfterDelay());
}

platform::Routine DropZone::ShowCoverAfterDelay() {
  co_await platform::WaitForSeconds(0.5);
  // Tested again because the cover may have been destroyed during the wait.
  if (!dropZoneTopLocked) co_return;
  auto& cover = *dropZoneTopLocked;
  cover.SetActive(true);
  cover.GetTransform().SetLocalScale(platform::Vec3(0));
  platform::Tweens::Scale(cover, _dropZoneTopLockedOriginalScale, 0.5f).SetEase(platform::Ease::OutBack);
}

void DropZone::Unlock() {
  _isLocked = false;
  for (auto& r : *_droppedItems)
    if (r) r->UnfreezeDrag();
  if (dropZoneTopLocked && dropZoneTopLocked->ActiveInHierarchy()) {
    platform::Ref<platform::SceneObject> cover = dropZoneTopLocked;
    // The cover is deactivated when the shrink ends, since doing so at once would hide the
    // animation.
    platform::Tweens::Scale(*cover, platform::Vec3(0), 0.3f).SetEase(platform::Ease::InBack).OnComplete([cover] {
      if (cover) cover->SetActive(false);
    });
  }
}

void DropZone::RoundEndAnimation() {
  if (roundEndAnimator)
    roundEndAnimator->SetTrigger(kExitTrigger);
  else
    Log::Warning("DropZone: roundEndAnimator is null on " + ZoneName() +
                 ". Please assign an Animator to play the round end animation.");
  // Runs with or without an animator, so the items are released in both cases.
  Unlock();
}

void DropZone::TestRoundEndAnimation() {
  Log::Info("Testing RoundEndAnimation on " + ZoneName());
  RoundEndAnimation();
}

platform::Transform& DropZone::GetTutorialTarget() const {
  return tutorialTarget ? tutorialTarget->GetTransform() : GetTransform();
}

// Falls back from the assigned volume to the first trigger box found, then to a unit cube at the
// zone's position, so there is a result even without a collider.
platform::Bounds DropZone::GetVolumeBounds() const {
  if (volume) return volume->Bounds();
  for (auto* box : Object().GetComponentsInChildren<platform::BoxCollider>(true))
    if (box->IsTrigger()) return box->Bounds();
  return platform::Bounds(GetTransform().Position(), platform::Vec3(1));
}

bool DropZone::ContainsPoint(platform::Vec3 point) const {
  if (!volume) return false;
  platform::Bounds b = volume->Bounds();
  // Size grows around the centre, so the centre moves up by half the extension to keep the bottom
  // in place. By default a box from y 0 to 2 gets height 22 and centre 11, so it spans 0 to 22.
  b.size += platform::Vec3(wallThickness, extensionHeight, wallThickness);
  b.center.y += extensionHeight * 0.5f;
  return b.Contains(point);
}

// Uses the box as it is, so a point hovering above it can pass ContainsPoint and fail here.
bool DropZone::IsPointInsideBox(platform::Vec3 point) const { return volume && volume->Bounds().Contains(point); }

void DropZone::UpdateCountText() {
  if (textCountText) textCountText->SetText(std::to_string(GetDroppedItemCount()));
}

void DropZone::EnableValidationGlow() {
  if (!validationParticleSystem) {
    if (debug) Log::Warning("DropZone: validationParticleSystem is null on " + ZoneName());
    return;
  }
  // Activated before playing, because DisableValidationGlow leaves the object inactive.
  validationParticleSystem->Object().SetActive(true);
  validationParticleSystem->Play();
  if (debug) Log::Info("DropZone: Enabled validation particle system on " + ZoneName());
}

void DropZone::DisableValidationGlow() {
  if (!validationParticleSystem) {
    if (debug) Log::Warning("DropZone: validationParticleSystem is null on " + ZoneName());
    return;
  }
  validationParticleSystem->Stop();
  validationParticleSystem->Object().SetActive(false);
  if (debug) Log::Info("DropZone: Disabled validation particle system on " + ZoneName());
}

// Can turn the glow off but not on; lighting it is left to HandleEnter.
void DropZone::RecheckValidation() {
  auto& set = *_activeValidationColliders;
  std::erase_if(set, [](auto& c) { return !c || !c->Object().ActiveInHierarchy(); });
  if (set.empty()) DisableValidationGlow();
}

// The registered names are separate strings, so renaming a member does not change them.
void DropZone::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DropZone>("DropZone")
      .Field("volume", &DropZone::volume)
      .Field("extensionHeight", &DropZone::extensionHeight)
      .Field("wallThickness", &DropZone::wallThickness)
      .Field("dropZoneTopLocked", &DropZone::dropZoneTopLocked)
      .Field("textCountContainer", &DropZone::textCountContainer)
      .Field("textCountText", &DropZone::textCountText)
      .Field("vfxCorrectItemDropped", &DropZone::vfxCorrectItemDropped)
      .Field("validationParticleSystem", &DropZone::validationParticleSystem)
      .Field("tutorialTarget", &DropZone::tutorialTarget)
      .Field("shakeDuration", &DropZone::shakeDuration)
      .Field("shakeStrength", &DropZone::shakeStrength)
      .Field("shakeVibrato", &DropZone::shakeVibrato)
      .Field("shakeRandomness", &DropZone::shakeRandomness)
      .Field("itemCountScaleMultiplier", &DropZone::itemCountScaleMultiplier)
      .Field("minimumShakeIntensity", &DropZone::minimumShakeIntensity)
      .Field("debug", &DropZone::debug)
      .Field("effectDelayTime", &DropZone::effectDelayTime)
      .Field("effectCooldownTime", &DropZone::effectCooldownTime)
      .Field("roundEndAnimator", &DropZone::roundEndAnimator)
      .Method("RoundEndAnimation", &DropZone::RoundEndAnimation)
      .Method("TestRoundEndAnimation", &DropZone::TestRoundEndAnimation)
      .Method("Lock", &DropZone::Lock)
      .Method("Unlock", &DropZone::Unlock);
}
