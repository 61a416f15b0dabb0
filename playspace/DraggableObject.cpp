/*
 * Lets the player tap, drag and throw an object with the pointer. Each frame OnUpdate follows one
 * of three paths: a running drag, a tap tracked in the counting phase, or waiting for a press.
 * PickUp makes the body kinematic and starts a list of position samples, DragStep moves the object
 * within the visible area, and Release turns the recent samples into a velocity. The shared
 * _currentlyDragging limits play to one held object, and a shared flag blocks new pick-ups.
 * OnStart has to run before input, since it finds the camera for the pick ray and the body.
 */
#include "playspace/DraggableObject.h"

#include <algorithm>
#include <cmath>

#include "core/config/GameTuningConfig.h"
#include "core/config/LevelData.h"
#include "platform/anim/Tweens.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/Pointer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "playspace/DropZone.h"
#include "playspace/FollowPositionOnly.h"
#include "playspace/DraggableObjectServices.h"
#include "playspace/OutOfBoundsManager.h"

using platform::Log;
using platform::Quat;
using platform::Vec2;
using platform::Vec3;

namespace {

float Now() { return static_cast<float>(platform::Time::GameTime()); }

platform::World* WorldOf(const platform::Component& c) {
  platform::World* w = c.GetWorld();
  return w ? w : platform::World::Current();
}

// Without a pointer this returns (0, 0), which is also a real screen point, so the input handlers
// check IsPresent themselves first.
Vec2 PointerPosition() {
  platform::Pointer* p = platform::Pointer::Current();
  return p && p->IsPresent() ? p->Position() : Vec2(0, 0);
}

// Every layer but "Ignore Raycast" and "UI", so a tap reaches an object inside a zone's volume.
platform::LayerMask PickMask() {
  return ~(platform::LayerMask::Of(platform::Layers::kIgnoreRaycast) | platform::LayerMask::Of(platform::Layers::kUI));
}

// Longest time a particle system keeps showing after it was started.
float ParticleSpan(const platform::ParticleSystem& system) {
  // A particle emitted at the very end still lives its full time: duration 2 and a lifetime of up
  // to 1.5 give 3.5 seconds.
  return system.main.duration + system.main.startLifetime.ConstantMax();
}

}  // namespace

// ---- set per round ----

void DraggableObject::SetPickupSfx(const Quorvel::Config::AudioClipPtr& clip) { pickupSfx = clip; }
void DraggableObject::SetDropSfx(const Quorvel::Config::AudioClipPtr& clip) { dropSfx = clip; }
void DraggableObject::SetCollisionSfx(const Quorvel::Config::AudioClipPtr& clip) { collisionSfx = clip; }
void DraggableObject::SetBasicOperationMode(Quorvel::Config::BasicOperationMode mode) { _basicOperationMode = mode; }

// Takes a snapshot: objects spawned after the call are not counted until it is called again.
// OnCollisionEnter subtracts from this number in Subtract mode.
void DraggableObject::SetTotalSpawnedObjectsCount() {
  platform::World* world = platform::World::Current();
  _totalSpawnedObjectsCount = world ? static_cast<int>(world->FindAll<DraggableObject>().size()) : 0;
  Log::Info("DraggableObject: Total spawned objects count set to {}", _totalSpawnedObjectsCount);
}

// Copies the corners, so the caller's span need not outlive the call. The heights also bound the
// lift in PickUp, even when there are too few corners to form an area.
void DraggableObject::SetVisibleArea(std::span<const Vec3> corners, float minHeight, float maxHeight) {
  _visibleAreaCorners.assign(corners.begin(), corners.end());
  _minHeight = minHeight;
  _maxHeight = maxHeight;
}

// Stores a copy of the item; null removes it, and GetManipulativeName then falls back to the
// object's name.
void DraggableObject::SetSpawnItemData(const Quorvel::Config::SpawnItem* item) {
  if (item)
    _spawnItemData = *item;
  else
    _spawnItemData.reset();
}

// ---- global drag switch ----

void DraggableObject::FreezeDraggableObjects() {
  _allDraggableObjectsFrozen = true;
  // The held object goes through an ordinary Release, so it may still be thrown and plays its drop
  // sound.
  if (DraggableObject* held = _currentlyDragging.Get()) held->Release();
  Log::Info("DraggableObject: All draggable objects frozen - dragging disabled globally");
}

// Lifts the shared block only; an object whose own _isDragFrozen is set still cannot be picked up.
void DraggableObject::UnfreezeDraggableObjects() {
  _allDraggableObjectsFrozen = false;
  Log::Info("DraggableObject: All draggable objects unfrozen - dragging enabled globally");
}

void DraggableObject::ResetGlobalDragState() { _allDraggableObjectsFrozen = false; }

// ---- modes and tutorial ----

void DraggableObject::SetCountingPhase(bool counting) {
  // Takes effect at the next press. A drag already under way goes on as a drag, but its Release no
  // longer throws.
  _isInCountingPhase = counting;
  Log::Info("DraggableObject: {} counting phase set to {}", Object().Name(), platform::ToText(counting));
}

// An empty name in the spawn data counts as no name.
std::string DraggableObject::GetManipulativeName() const {
  if (_spawnItemData && !_spawnItemData->manipulativeName.empty()) return _spawnItemData->manipulativeName;
  return Object().Name();
}

void DraggableObject::SetHighlighted(bool on) {
  platform::SceneObject* highlight = highlightObject.Get();
  if (!highlight) return;
  highlight->SetActive(on);
  if (on)
    if (auto* system = highlight->GetComponent<platform::ParticleSystem>()) system->Play();
}

void DraggableObject::DisableHighlightAfterDelay(float seconds) { StartRoutine(HideHighlightAfter(seconds)); }

platform::Routine DraggableObject::HideHighlightAfter(float seconds) {
  co_await platform::WaitForSeconds(seconds);
  // Looked up after the wait, because the highlight may have been destroyed in the meantime.
  if (platform::SceneObject* highlight = highlightObject.Get()) highlight->SetActive(false);
}

Vec3 DraggableObject::GetVfxPosition() const { return GetVfxTransform().Position(); }

// Uses the object's own transform when no anchor is set or the anchor is gone, so callers always
// have a place for their effects.
platform::Transform& DraggableObject::GetVfxTransform() const {
  platform::SceneObject* anchor = vfxOffset.Get();
  return anchor ? anchor->GetTransform() : GetTransform();
}

// ---- drop zones ----

void DraggableObject::EnterDropZone(DropZone* zone) { *_currentDropZone = zone; }

// Clears the zone only if it is still the current one. When zones overlap, entering B and then
// leaving A must keep B.
void DraggableObject::ExitDropZone(DropZone* zone) {
  if (_currentDropZone->Get() == zone) _currentDropZone->Reset();
}

// ---- life ----

void DraggableObject::OnStart() {
  *_mainCamera = platform::Camera::Main();
  *_rb = Object().GetComponent<platform::RigidBody>();
  // The pick ray in PointerHitsThis needs a collider to hit and ignores triggers, so a missing one
  // is added and whichever is used is made solid.
  platform::Collider* collider = Object().GetComponent<platform::Collider>();
  if (!collider) collider = &Object().AddComponent<platform::BoxCollider>();
  collider->SetTrigger(false);
  *_collider = collider;
  *_originalScale = GetTransform().LocalScale();
  *_originalPosition = GetTransform().Position();
  _dragSamples->reserve(32);
  ApplyTuning();
  StartRoutine(SetupPickupVfx());
}

// Copies the shared tuning into this object's fields, leaving out a group that the object
// overrides. Without a tuning instance the fields keep their own values. OnStart takes this copy
// once, whereas the clamp in ConstrainToVisibleArea reads the tuning at each step.
void DraggableObject::ApplyTuning() {
  const Quorvel::Config::GameTuningConfig* tuning = Quorvel::Config::GameTuningConfig::Instance();
  if (!tuning) return;
  if (!overrideGlobalDragSettings) {
    dragHeight = tuning->dragHeight;
    heightTweenDuration = tuning->heightTweenDuration;
    heightTweenEase = tuning->heightTweenEase;
    punchScaleStrength = tuning->punchScaleStrength;
    punchScaleDuration = tuning->punchScaleDuration;
  }
  if (!overrideGlobalThrowSettings) {
    enableThrow = tuning->enableThrow;
    throwSampleWindow = tuning->throwSampleWindow;
    minThrowSpeed = tuning->minThrowSpeed;
    maxThrowSpeed = tuning->maxThrowSpeed;
    upwardThrowBoost = tuning->upwardThrowBoost;
  }
  // The tap limits have no override switch, so they follow the tuning whenever there is one.
  TAP_TIME_THRESHOLD = tuning->tapTimeThreshold;
  TAP_DISTANCE_THRESHOLD = tuning->tapDistanceThresholdPixels;
}

// Waits for the effect templates, then makes one inactive instance that later pick-ups reuse.
// Until it exists, ShowPickupVfx finds nothing and returns, so an early drag simply has no effect.
platform::Routine DraggableObject::SetupPickupVfx() {
  co_await DraggableObjectServices::EnsureVfxLoaded();
  const platform::SceneObject* prefab = DraggableObjectServices::PickupVfxTemplate();
  platform::World* world = WorldOf(*this);
  if (!prefab || !world) co_return;
  platform::Transform& anchor = GetVfxTransform();
  const float scale = std::max(pickupVfxWorldScale, 0.0001f);
  platform::SceneObject& instance =
      world->Instantiate(*prefab, anchor.Position() + pickupVfxWorldOffset, Quat(1, 0, 0, 0));
  instance.SetName(prefab->Name() + "_Instance");
  instance.GetTransform().SetLocalScale(Vec3(scale));
  // The instance follows through this component instead of being a child, with a fixed world
  // rotation and scale, so it does not inherit the object's turning or its scale punch.
  auto& follower = instance.AddComponent<FollowPositionOnly>();
  follower.SetTarget(&anchor.Object());
  follower.SetWorldOffset(pickupVfxWorldOffset);
  follower.SetWorldRotation(Quat(1, 0, 0, 0));
  follower.SetWorldScale(Vec3(scale));
  instance.SetActive(false);
  *_pickupVfxInstance = &instance;
  *_pickupVfxFollower = &follower;
}

void DraggableObject::OnDestroy() {
  // Frees the shared slot; while it holds a live object, the others do not look for presses.
  if (_currentlyDragging.Identity() == this) _currentlyDragging.Reset();
  EndHeightTween();
  EndScaleTween();
  // The effect instance is not a child of this object, so it has to be destroyed separately.
  if (platform::SceneObject* vfx = _pickupVfxInstance->Get())
    if (platform::World* world = WorldOf(*this)) world->Destroy(vfx);
}

// The order sets the priority: a running drag comes before tap tracking, and a new press is looked
// at only while no object is held.
void DraggableObject::OnUpdate() {
  if (*_isDragging)
    HandleDragInput();
  else if (*_isTrackingCountingTap)
    HandleCountingTapInput();
  else if (!_currentlyDragging.Get())
    HandlePressInput();
}

// ---- input ----

void DraggableObject::HandlePressInput() {
  platform::Pointer* pointer = platform::Pointer::Current();
  // Only the frame of the press counts, so sliding onto the object with the pointer already down
  // does not pick it up.
  if (!pointer || !pointer->IsPresent() || !pointer->WasPressedThisFrame()) return;
  *_inputStartPosition = pointer->Position();
  *_inputStartTime = Now();
  *_hasMoved = false;

  if (!PointerHitsThis(PointerPosition())) return;
  // In the counting phase a press only begins tap tracking. It returns before the locked-zone and
  // freeze checks, so taps still work on objects that cannot be dragged.
  if (_isInCountingPhase) {
    *_isTrackingCountingTap = true;
    Log::Info("DraggableObject: Started counting phase tap tracking for " + Object().Name());
    return;
  }
  DropZone* zone = _currentDropZone->Get();
  if (zone && zone->IsLocked()) return;
  if (_allDraggableObjectsFrozen || _isDragFrozen || _currentlyDragging.Get()) return;
  PickUp();
}

// Asks whether the pointer's ray hits this object. The search goes upwards from the object that
// was hit, so a collider on a child counts for its draggable parent. Without a camera nothing is
// hit.
bool DraggableObject::PointerHitsThis(Vec2 screen) const {
  platform::Camera* camera = _mainCamera->Get();
  if (!camera) return false;
  const auto hit = platform::Physics::Raycast(camera->ScreenPointToRay(screen), std::numeric_limits<float>::infinity(),
                                              PickMask(), platform::QueryTriggers::Ignore);
  return hit && hit->object && hit->object->GetComponentInParent<DraggableObject>() == this;
}

void DraggableObject::HandleDragInput() {
  platform::Pointer* pointer = platform::Pointer::Current();
  if (!pointer || !pointer->IsPresent()) return;
  if (pointer->IsPressed()) {
    // Within a press this only goes from false to true, so returning to the start point does not
    // turn a drag back into a tap.
    if (glm::distance(pointer->Position(), *_inputStartPosition) > TAP_DISTANCE_THRESHOLD) *_hasMoved = true;
    // Runs from the first frame of the hold, even while the press may still turn out to be a tap.
    DragStep();
  } else if (pointer->WasReleasedThisFrame()) {
    // Both limits must hold: a long press without movement is released without counting as a tap.
    if (!*_hasMoved && Now() - *_inputStartTime <= TAP_TIME_THRESHOLD) {
      OnTapped->Raise(*this);
      Log::Info("DraggableObject: Tapped " + Object().Name());
    }
    // The tap handler may have destroyed or released the object.
    if (IsAlive() && *_isDragging) Release();
  }
}

// Applies the same tap test as HandleDragInput, but the object is never picked up, so its position
// and body are left alone.
void DraggableObject::HandleCountingTapInput() {
  platform::Pointer* pointer = platform::Pointer::Current();
  if (!pointer || !pointer->IsPresent()) return;
  if (pointer->IsPressed()) {
    if (glm::distance(pointer->Position(), *_inputStartPosition) > TAP_DISTANCE_THRESHOLD) *_hasMoved = true;
  } else if (pointer->WasReleasedThisFrame()) {
    *_isTrackingCountingTap = false;
    if (!*_hasMoved && Now() - *_inputStartTime <= TAP_TIME_THRESHOLD) {
      // Comes before the event, so the highlight is already on when listeners hear of the tap.
      CountingTapReaction();
      OnTapped->Raise(*this);
      Log::Info("DraggableObject: Counting phase tap detected on " + Object().Name());
    }
  }
}

void DraggableObject::CountingTapReaction() {
  DraggableObjectServices::NotifyUserInteraction();
  if (platform::SceneObject* highlight = highlightObject.Get()) {
    highlight->SetActive(true);
    if (auto* system = highlight->GetComponent<platform::ParticleSystem>()) {
      system->Play();
      // The highlight stays on for as long as its particles can show. Without a particle system
      // this method does not schedule switching it off.
      StartRoutine(HideHighlightAfterParticles(system, ParticleSpan(*system)));
    }
  }
  Log::Info("DraggableObject: Counting phase tap on " + Object().Name());
}

// Outlives the call that starts it, so it holds the system by Ref and checks both the system and
// the highlight after the wait.
platform::Routine DraggableObject::HideHighlightAfterParticles(platform::Ref<platform::ParticleSystem> system,
                                                               float seconds) {
  co_await platform::WaitForSeconds(seconds);
  platform::SceneObject* highlight = highlightObject.Get();
  if (!system || !highlight) co_return;
  system->Stop();
  highlight->SetActive(false);
}

// ---- pick-up, drag, release ----

void DraggableObject::PickUp() {
  *_isDragging = true;
  // Claims the shared slot, which keeps other objects from being picked up until Release or
  // OnDestroy frees it.
  _currentlyDragging = this;
  // Only a drag by the user speaks the number and clears the placed flag; a move made by the
  // program does neither.
  if (!_isBeingMovedProgrammatically) {
    SayNumber();
    _isProgrammaticallyPlaced = false;
    Log::Info("DraggableObject: " + Object().Name() + " programmatically placed flag reset due to user drag");
  }
  DraggableObjectServices::NotifyUserInteraction();
  if (platform::RigidBody* rb = _rb->Get()) {
    *_wasKinematic = rb->IsKinematic();
    // A kinematic body is not driven by gravity or contacts, so DragStep can place it directly.
    // The mode saved just above is what Release restores.
    rb->SetKinematic(true);
  }

  platform::Transform& t = GetTransform();
  const Vec3 position = t.Position();
  *_targetPickupHeight = platform::Clamp(std::max(position.y, dragHeight), _minHeight, _maxHeight);
  // The distance between the object and the pointer's point on the drag plane is kept for the
  // whole drag, so the object does not jump to centre itself under the pointer.
  // _targetPickupHeight has to be set before this, since PlaneHit builds its plane from it.
  Vec3 hit;
  *_offset = PlaneHit(PointerPosition(), hit) ? position - hit : Vec3(0, 0, 0);

  *_originalHeight = position.y;
  EndHeightTween();
  const float target = platform::Clamp(std::max(*_originalHeight, dragHeight), _minHeight, _maxHeight);
  // An object already at or above the target starts no tween, and DragStep sets its height from
  // the first step.
  if (position.y < target) {
    *_isHeightTweening = true;
    // The callback captures a Ref and not this, because the tween could complete after the object
    // is gone.
    platform::Ref<DraggableObject> self(this);
    *_heightTween = platform::Tweens::MoveY(Object(), target, heightTweenDuration).SetEase(heightTweenEase);
    _heightTween->OnComplete([self] {
      if (DraggableObject* me = self.Get()) *me->_isHeightTweening = false;
    });
  }

  EndScaleTween();
  {
    platform::Ref<DraggableObject> self(this);
    *_scaleTween = platform::Tweens::PunchScale(Object(), Vec3(punchScaleStrength), punchScaleDuration, 10, 1.0f);
    // Finishing on the scale stored in OnStart keeps repeated punches from adding up small errors.
    _scaleTween->OnComplete([self] {
      if (DraggableObject* me = self.Get()) me->GetTransform().SetLocalScale(*me->_originalScale);
    });
  }

  Log::Info("Started dragging " + Object().Name());
  ShowPickupVfx(true);
  DraggableObjectServices::PlaySfx(pickupSfx, ClampedVolume());

  // Starts the speed history afresh, with the pick-up position as its first sample.
  _dragSamples->clear();
  _dragSamples->push_back(DragSample{t.Position(), Now()});
}

// Values below 2 are not spoken, and a negative value is treated as 0. A missing clip is only
// logged, so the drag goes on.
void DraggableObject::SayNumber() {
  const int n = std::max(numericValue, 0);
  if (n < 2) return;
  if (auto clip = DraggableObjectServices::CountingVoClip(n)) {
    DraggableObjectServices::PlayVo(clip, 1.0f);
    Log::Info("DraggableObject: Played VO for number {} when dragging started", n);
  } else {
    Log::Warning("DraggableObject: No counting VO clip found for number {}", n);
  }
}

// Finds where the pointer's ray meets the horizontal plane at _targetPickupHeight. hit is written
// only on success, so a caller can preset it, as DragStep does.
bool DraggableObject::PlaneHit(Vec2 screen, Vec3& hit) const {
  platform::Camera* camera = _mainCamera->Get();
  if (!camera) return false;
  const platform::Ray ray = camera->ScreenPointToRay(screen);
  const platform::Plane plane(Vec3(0, 1, 0), Vec3(0, *_targetPickupHeight, 0));
  float enter = 0;
  if (!plane.Raycast(ray, enter)) return false;
  hit = ray.GetPoint(enter);
  return true;
}

void DraggableObject::DragStep() {
  platform::Transform& t = GetTransform();
  const Vec3 current = t.Position();
  Vec3 hit = current;  // stands in when the ray misses the plane
  PlaneHit(PointerPosition(), hit);
  Vec3 wanted(hit.x + _offset->x, 0, hit.z + _offset->z);
  // During the lift the current height is kept, since the tween is the one moving y. Afterwards
  // hit.y plus the offset gives back the height at pick-up, which dragHeight then raises: picked
  // up at 0 with dragHeight 0.5, the sum is 0 and the result 0.5, if the limits allow it.
  wanted.y = *_isHeightTweening ? current.y
                                : platform::Clamp(std::max(hit.y + _offset->y, dragHeight), _minHeight, _maxHeight);
  const Vec3 constrained = ConstrainToVisibleArea(wanted);
  // Samples the constrained position, so a pointer running far beyond the edge adds no throw
  // speed.
  AddDragSample(constrained);
  t.SetPosition(constrained);
}

// Keeps a sliding window of recent positions, oldest first. The window is at least 0.01 seconds,
// even if the setting is zero or negative.
void DraggableObject::AddDragSample(Vec3 position) {
  if (!enableThrow) return;
  auto& samples = *_dragSamples;
  const float now = Now();
  samples.push_back(DragSample{position, now});
  const float window = std::max(throwSampleWindow, 0.01f);
  const float cutoff = now - window;
  std::size_t firstInside = 0;
  while (firstInside < samples.size() && samples[firstInside].time < cutoff) ++firstInside;
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(firstInside));
  // Bounds the list at high frame rates: at 240 frames per second a window of 0.5 seconds would
  // hold about 120 samples, of which the newest 60 stay, covering a quarter of a second.
  if (samples.size() > 60) samples.erase(samples.begin(), samples.end() - 60);
}

Vec3 DraggableObject::ReleaseSpeed() const {
  const auto& samples = *_dragSamples;
  if (samples.size() < 2) return Vec3(0, 0, 0);
  const DragSample& last = samples.back();
  const float cutoff = last.time - std::max(throwSampleWindow, 0.01f);
  const DragSample* first = &last;
  for (const DragSample& s : samples)
    if (s.time >= cutoff) {
      first = &s;
      break;
    }
  // If only the last sample lies in the window, first and last are the same and the time is 0; the
  // minimum then gives zero velocity instead of 0 / 0.
  const float dt = std::max(last.time - first->time, 0.0001f);
  Vec3 v = (last.position - first->position) / dt;
  const float speed = glm::length(v);
  // Scales the whole vector to keep its direction: a speed of 20 with a maximum of 10 halves each
  // component.
  if (speed > maxThrowSpeed) v = speed > 0.00001f ? v * (maxThrowSpeed / speed) : Vec3(0, 0, 0);
  return v;
}

void DraggableObject::Release() {
  platform::RigidBody* rb = _rb->Get();
  Vec3 v(0, 0, 0);
  // Worked out before the samples are cleared below. A press that stayed within the tap distance,
  // the counting phase, disabled throwing or a missing body leaves the velocity at zero.
  if (enableThrow && !_isInCountingPhase && rb && *_hasMoved) {
    v = ReleaseSpeed();
    v.y += upwardThrowBoost;
  }
  *_isDragging = false;
  if (_currentlyDragging.Identity() == this) _currentlyDragging.Reset();
  EndHeightTween();
  EndScaleTween();

  if (rb) {
    // The mode is restored before the velocity is set. A body that was kinematic before the drag
    // stays so and is not thrown.
    rb->SetKinematic(*_wasKinematic);
    if (!rb->IsKinematic()) {
      const float speed = glm::length(v);
      // A slow release counts as putting the object down, so it gets no velocity at all. The
      // upward boost is already included in this speed.
      if (speed < minThrowSpeed) {
        v = Vec3(0, 0, 0);
      } else {
        // The boost can lift the speed over the maximum again: 10 sideways and 3 up make about
        // 10.44, which is cut back to 10. If the minimum is set above the maximum, the minimum
        // becomes the cap.
        const float cap = std::max(minThrowSpeed, maxThrowSpeed);
        if (speed > cap) v *= cap / speed;
      }
      rb->SetVelocity(v);
    }
  }

  _dragSamples->clear();
  Log::Info("Stopped dragging " + Object().Name());
  ShowPickupVfx(false);
  DraggableObjectServices::PlaySfx(dropSfx, ClampedVolume());
}

// Clears the flag here and does not rely on the completion callback, because DragStep would
// otherwise go on leaving the height to a tween that has ended.
void DraggableObject::EndHeightTween() {
  _heightTween->Kill();
  *_heightTween = platform::Tween();
  *_isHeightTweening = false;
}

void DraggableObject::EndScaleTween() {
  // A punch cut short would leave the object at an in-between scale, so the stored one is put
  // back. With no active punch the scale is left alone, which keeps changes made elsewhere.
  if (_scaleTween->IsActive()) {
    _scaleTween->Kill();
    GetTransform().SetLocalScale(*_originalScale);
  }
  *_scaleTween = platform::Tween();
}

void DraggableObject::ShowPickupVfx(bool on) {
  platform::SceneObject* vfx = _pickupVfxInstance->Get();
  if (!vfx) return;
  vfx->SetActive(on);
  if (!on) return;
  if (auto* system = vfx->GetComponentInChildren<platform::ParticleSystem>(true)) {
    // Removes particles left from the previous drag before the effect starts over.
    system->Clear();
    system->Play();
  }
}

float DraggableObject::ClampedVolume() const { return platform::Clamp01(pickupSfxVolume); }

// ---- collisions ----

void DraggableObject::OnCollisionEnter(const platform::Collision& collision) {
  platform::SceneObject* other = collision.object;
  if (!other) return;
  const float now = Now();
  DraggableObject* otherManipulative = other->GetComponentInParent<DraggableObject>();
  if (otherManipulative && otherManipulative != this) {
    // Silent while either object is held. The time is stored only when the sound plays, so hits
    // during the cooldown do not prolong it.
    if (!*_isDragging && !*otherManipulative->_isDragging && now - _lastCollisionSfxTime >= kCollisionSfxCooldown) {
      _lastCollisionSfxTime = now;
      DraggableObjectServices::PlaySfx(collisionSfx, ClampedVolume());
    }
    // Returns even if no sound was played, so a hit between two draggables never reaches the floor
    // handling.
    return;
  }
  if (!other->CompareTag(kFloorTag) || *_isDragging) return;
  if (now - _lastFloorCollisionSfxTime >= kFloorCollisionSfxCooldown) {
    _lastFloorCollisionSfxTime = now;
    DraggableObjectServices::PlaySfx(DraggableObjectServices::FloorCollisionSfx(), ClampedVolume());
  }
  // Has its own cooldown, so a floor hit too early for the sound can still be announced. With 5
  // objects counted and zones summing to 3, the number spoken is 2.
  if (_basicOperationMode == Quorvel::Config::BasicOperationMode::Subtract &&
      now - _lastSubtractModeVoTime >= kSubtractModeVoCooldown) {
    _lastSubtractModeVoTime = now;
    // Counts objects, minus a value sum: exact while every object is worth 1.
    const int n = _totalSpawnedObjectsCount - DropZone::GetAllDropzonesItemValueSum();
    DraggableObjectServices::PlayVo(DraggableObjectServices::CountingVoClip(n), 1.0f);
    Log::Info("DraggableObject: Floor collision in Subtract mode - Total dropzone sum: {}", n);
  }
}

// ---- respawn and poof ----

void DraggableObject::HandleInvalidPlacement() {
  Log::Info("DraggableObject: Invalid placement detected for " + Object().Name() + ", respawning instantly");
  platform::World* world = WorldOf(*this);
  // A manager in the world takes over the respawn. Without one the object returns to its position
  // from OnStart and keeps its present rotation.
  if (OutOfBoundsManager* manager = world ? world->FindFirst<OutOfBoundsManager>() : nullptr) {
    manager->HandleOutOfBounds(this);
    return;
  }
  Teleport(*_originalPosition, GetTransform().Rotation());
}

// Releases a held object first, since the next DragStep would otherwise pull it back to the
// pointer. An effect that is already loaded appears at the old place, because the move comes after
// it.
void DraggableObject::HandleOutOfBoundsRespawn(Vec3 position, Quat rotation) {
  Log::Info("DraggableObject: Out-of-bounds respawn for {} to position {}", Object().Name(), platform::ToText(position));
  if (*_isDragging) Release();
  TryPlayPoofVfx();
  Teleport(position, rotation);
}

void DraggableObject::HandlePhysicsBasedRespawn(Vec3 position, Quat rotation) {
  Log::Info("DraggableObject: Physics-based respawn for {} to position {}", Object().Name(),
            platform::ToText(position));
  if (*_isDragging) Release();
  TryPlayPoofVfx();
  GetTransform().SetPositionAndRotation(position, rotation);
  if (platform::RigidBody* rb = _rb->Get()) {
    // Unlike Teleport, this leaves the body dynamic whatever its mode was before, so it comes to
    // life at the new place with no motion left over.
    rb->SetKinematic(false);
    rb->SetVelocity(Vec3(0, 0, 0));
    rb->SetAngularVelocity(Vec3(0, 0, 0));
  }
  if (platform::Collider* collider = _collider->Get()) collider->SetEnabled(true);
  Log::Info("DraggableObject: Physics-based respawn for {} to {} - physics enabled", Object().Name(),
            platform::ToText(position));
}

// Moves the object without ending a drag or showing an effect, unlike the two respawns above.
void DraggableObject::InstantRespawnTo(Vec3 position, Quat rotation) { Teleport(position, rotation); }

// Stops a dynamic body, then makes it kinematic and turns the collider off for the jump, so that
// the move itself causes no contacts. Afterwards the collider is on, even if it was off before,
// and the body takes the mode held in _wasKinematic.
void DraggableObject::Teleport(Vec3 position, Quat rotation) {
  platform::RigidBody* rb = _rb->Get();
  if (rb) {
    if (!rb->IsKinematic()) {
      rb->SetVelocity(Vec3(0, 0, 0));
      rb->SetAngularVelocity(Vec3(0, 0, 0));
    }
    rb->SetKinematic(true);
  }
  platform::Collider* collider = _collider->Get();
  if (collider) collider->SetEnabled(false);
  GetTransform().SetPositionAndRotation(position, rotation);
  if (collider) collider->SetEnabled(true);
  if (rb) rb->SetKinematic(*_wasKinematic);
}

void DraggableObject::TryPlayPoofVfx() {
  if (DraggableObjectServices::IsVfxLoaded()) {
    SpawnPoof();
    return;
  }
  StartRoutine(PoofWhenLoaded());
}

platform::Routine DraggableObject::PoofWhenLoaded() {
  co_await DraggableObjectServices::EnsureVfxLoaded();
  // The position is read after the wait, so the effect appears where the object is by then.
  SpawnPoof();
}

void DraggableObject::SpawnPoof() {
  const platform::SceneObject* prefab = DraggableObjectServices::ClearVfxTemplate();
  platform::World* world = WorldOf(*this);
  if (!prefab || !world) return;
  platform::SceneObject& poof = world->Instantiate(*prefab, GetVfxPosition(), Quat(1, 0, 0, 0));
  // Three seconds is the minimum; a longer effect gets its full span, so duration 2 with a
  // lifetime of up to 2.5 gives 4.5 seconds. The effect is an object of its own and can outlast
  // this one.
  float lifetime = 3.0f;
  if (auto* system = poof.GetComponentInChildren<platform::ParticleSystem>(true))
    lifetime = std::max(3.0f, ParticleSpan(*system));
  world->Destroy(&poof, lifetime);
}

void DraggableObject::PoofAndDestroy() {
  TryPlayPoofVfx();
  if (platform::World* world = WorldOf(*this)) world->Destroy(&Object());
}

// Adds the disappearing sound, at full volume and not at pickupSfxVolume. The level has no
// influence.
void DraggableObject::PoofAndDestroy(const Quorvel::Config::LevelData& /*level*/) {
  DraggableObjectServices::PlaySfx(DraggableObjectServices::DisappearPoofSfx(), 1.0f);
  PoofAndDestroy();
}

// Lists the settings and the two methods that can be reached by name. Clips, visible area and
// operation mode are left out because they arrive through the setters.
void DraggableObject::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DraggableObject>("DraggableObject")
      .Field("overrideGlobalDragSettings", &DraggableObject::overrideGlobalDragSettings)
      .Field("dragHeight", &DraggableObject::dragHeight)
      .Field("heightTweenDuration", &DraggableObject::heightTweenDuration)
      .Field("heightTweenEase", &DraggableObject::heightTweenEase)
      .Field("punchScaleStrength", &DraggableObject::punchScaleStrength)
      .Field("punchScaleDuration", &DraggableObject::punchScaleDuration)
      .Field("overrideGlobalThrowSettings", &DraggableObject::overrideGlobalThrowSettings)
      .Field("enableThrow", &DraggableObject::enableThrow)
      .Field("throwSampleWindow", &DraggableObject::throwSampleWindow)
      .Field("minThrowSpeed", &DraggableObject::minThrowSpeed)
      .Field("maxThrowSpeed", &DraggableObject::maxThrowSpeed)
      .Field("upwardThrowBoost", &DraggableObject::upwardThrowBoost)
      .Field("pickupVfxWorldOffset", &DraggableObject::pickupVfxWorldOffset)
      .Field("pickupVfxWorldScale", &DraggableObject::pickupVfxWorldScale)
      .Field("pickupSfxVolume", &DraggableObject::pickupSfxVolume)
      .Field("vfxOffset", &DraggableObject::vfxOffset)
      .Field("highlightObject", &DraggableObject::highlightObject)
      .Field("numericValue", &DraggableObject::numericValue)
      .Field("isNumberObject", &DraggableObject::isNumberObject)
      .Method("TryPlayPoofVfx", &DraggableObject::TryPlayPoofVfx)
      .Method("HandleInvalidPlacement", &DraggableObject::HandleInvalidPlacement);
}
