#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/LevelEnums.h"
#include "core/config/SpawnItem.h"
#include "platform/anim/Ease.h"
#include "platform/anim/Tween.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Camera;
class Collider;
class ParticleSystem;
class RigidBody;
class SceneObject;
class Transform;
}  // namespace platform

namespace Quorvel::Config {
struct LevelData;
}

class DropZone;
class FollowPositionOnly;

// One recent position of the held object, for the release speed.
struct DragSample {
  platform::Vec3 position{0, 0, 0};
  float time = 0;  // game time
};

// A manipulative: picked up by a press on it, dragged on a horizontal plane inside the drag
// region, dropped or thrown on release, tapped by a short press. Each object polls the pointer
// itself; at most one object in the scene is held at a time (CurrentlyDragging()).
class DraggableObject : public platform::Component {
  QV_COMPONENT(DraggableObject)
 public:
  static void Register();

  DraggableObject() = default;
  DraggableObject(const DraggableObject&) = default;

  // ---- scene and template values ----
  platform::Transient<platform::Event<DraggableObject&>> OnTapped;  // every tap, drag mode and counting phase

  // Drag group; copied from the tuning at start unless overridden.
  bool overrideGlobalDragSettings = false;
  float dragHeight = 1.0f;  // least height while held
  float heightTweenDuration = 0.25f;
  platform::Ease heightTweenEase = platform::Ease::OutCubic;
  float punchScaleStrength = 0.2f;
  float punchScaleDuration = 0.3f;

  // Throw group; copied from the tuning at start unless overridden.
  bool overrideGlobalThrowSettings = false;
  bool enableThrow = true;  // also gates the drag samples
  float throwSampleWindow = 0.15f;
  float minThrowSpeed = 1.5f;  // slower releases drop dead
  float maxThrowSpeed = 20.0f;
  float upwardThrowBoost = 0.0f;

  platform::Vec3 pickupVfxWorldOffset{0, 0, 0};
  float pickupVfxWorldScale = 1.0f;
  float pickupSfxVolume = 1.0f;  // all four object sounds, clamped to 0..1

  platform::Ref<platform::SceneObject> vfxOffset;        // effect anchor; the object itself when null
  platform::Ref<platform::SceneObject> highlightObject;  // counting-phase highlight, may carry particles
  int numericValue = 1;
  bool isNumberObject = false;  // number blocks keep their spawn-point rotation

  static constexpr float kCollisionSfxCooldown = 3.0f;
  static constexpr float kFloorCollisionSfxCooldown = 0.75f;
  static constexpr float kSubtractModeVoCooldown = 1.0f;
  static constexpr const char* kFloorTag = "sfxCollisionFloorTag";

  // ---- set per round by the round engine ----
  static void SetPickupSfx(const Quorvel::Config::AudioClipPtr& clip);
  static void SetDropSfx(const Quorvel::Config::AudioClipPtr& clip);
  static void SetCollisionSfx(const Quorvel::Config::AudioClipPtr& clip);
  static void SetBasicOperationMode(Quorvel::Config::BasicOperationMode mode);
  // Counts the manipulatives now active in the scene.
  static void SetTotalSpawnedObjectsCount();
  static int TotalSpawnedObjectsCount() { return _totalSpawnedObjectsCount; }

  // Drag region (world points) and the height range while held.
  void SetVisibleArea(std::span<const platform::Vec3> corners, float minHeight, float maxHeight);
  void SetSpawnItemData(const Quorvel::Config::SpawnItem* item);
  void SetPrefilledManipulatives(bool prefilled) { _isPrefilledManipulative = prefilled; }
  void SetProgrammaticallyPlaced(bool placed) { _isProgrammaticallyPlaced = placed; }
  void SetBeingMovedProgrammatically(bool moving) { _isBeingMovedProgrammatically = moving; }
  bool IsFromPrefilledManipulatives() const { return _isPrefilledManipulative; }
  bool IsProgrammaticallyPlaced() const { return _isProgrammaticallyPlaced; }
  bool IsBeingMovedProgrammatically() const { return _isBeingMovedProgrammatically; }
  bool IsBeingDragged() const { return *_isDragging; }
  void FreezeDrag() { _isDragFrozen = true; }
  void UnfreezeDrag() { _isDragFrozen = false; }
  bool IsDragFrozen() const { return _isDragFrozen; }

  // ---- global drag switch (modes, tutorial) ----
  // Ends a running drag as a normal release.
  static void FreezeDraggableObjects();
  static void UnfreezeDraggableObjects();
  static bool AreDraggableObjectsFrozen() { return _allDraggableObjectsFrozen; }
  // Clears the global freeze silently; called when a level starts and at activity stop, so a
  // freeze left by an interrupted question never reaches the next activity.
  static void ResetGlobalDragState();
  // The object being held, or null.
  static DraggableObject* CurrentlyDragging() { return _currentlyDragging.Get(); }

  void SetCountingPhase(bool counting);
  bool IsInCountingPhase() const { return _isInCountingPhase; }
  int GetNumericValue() const { return numericValue < 0 ? 0 : numericValue; }
  bool IsNumberObject() const { return isNumberObject; }
  std::string GetManipulativeName() const;
  const Quorvel::Config::SpawnItem* GetSpawnItemData() const { return _spawnItemData ? &*_spawnItemData : nullptr; }
  void SetHighlighted(bool on);
  void DisableHighlightAfterDelay(float seconds);
  platform::Vec3 GetVfxPosition() const;
  platform::Vec3 GetOriginalPosition() const { return *_originalPosition; }

  // ---- drop zones ----
  void EnterDropZone(DropZone* zone);
  // Clears the zone only when it is the one registered.
  void ExitDropZone(DropZone* zone);
  bool IsInDropZone() const { return _currentDropZone->Get() != nullptr; }
  DropZone* GetCurrentDropZone() const { return _currentDropZone->Get(); }

  // ---- respawn and poof ----
  // Sends the object back: through the scene's out-of-bounds manager, else a teleport to the
  // spawn position (without ending a drag).
  void HandleInvalidPlacement();
  // Ends a drag, poofs, teleports.
  void HandleOutOfBoundsRespawn(platform::Vec3 position, platform::Quat rotation);
  // Ends a drag, poofs, places the object and lets it fall.
  void HandlePhysicsBasedRespawn(platform::Vec3 position, platform::Quat rotation);
  // The teleport alone: arrives at rest.
  void InstantRespawnTo(platform::Vec3 position, platform::Quat rotation);
  void PoofAndDestroy();
  void PoofAndDestroy(const Quorvel::Config::LevelData& level);
  void TryPlayPoofVfx();
  platform::Transform& GetVfxTransform() const;

  // ---- drag clamp ----
  platform::Vec3 ConstrainToVisibleArea(platform::Vec3 position) const;
  const std::vector<platform::Vec3>& VisibleAreaCorners() const { return _visibleAreaCorners; }

  // Geometry on world points; only x and z take part unless said otherwise.
  static platform::Vec3 ComputePolygonCenterXZ(std::span<const platform::Vec3> points);
  static platform::Vec3 ComputeAabbCenterXZ(std::span<const platform::Vec3> points);
  static float ComputePolygonMinDimensionXZ(std::span<const platform::Vec3> points);
  static platform::Vec3 ClampPointToCircleXZ(platform::Vec3 point, platform::Vec3 center, float radius);
  static std::vector<platform::Vec3> ScalePolygonAroundCenterXZ(std::span<const platform::Vec3> points, float scale,
                                                                platform::Vec3 center);
  static bool IsPointInPolygon(platform::Vec3 point, std::span<const platform::Vec3> points);
  static platform::Vec3 GetClosestPointInPolygon(platform::Vec3 point, std::span<const platform::Vec3> points);
  // All three axes.
  static platform::Vec3 GetClosestPointOnLineSegment(platform::Vec3 point, platform::Vec3 a, platform::Vec3 b);

  // The sparkle instance that follows the object (null until the effect service has loaded).
  platform::SceneObject* PickupVfxInstance() const { return _pickupVfxInstance->Get(); }

  // Pick-up constants, overwritten from the tuning at start.
  float TAP_TIME_THRESHOLD = 0.3f;       // seconds
  float TAP_DISTANCE_THRESHOLD = 100.0f;  // pixels

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  void ApplyTuning();
  platform::Routine SetupPickupVfx();
  void HandlePressInput();
  void HandleDragInput();
  void HandleCountingTapInput();
  bool PointerHitsThis(platform::Vec2 screen) const;
  void PickUp();
  void SayNumber();
  void DragStep();
  bool PlaneHit(platform::Vec2 screen, platform::Vec3& hit) const;
  void AddDragSample(platform::Vec3 position);
  platform::Vec3 ReleaseSpeed() const;
  void Release();
  void EndHeightTween();
  void EndScaleTween();
  void ShowPickupVfx(bool on);
  void CountingTapReaction();
  platform::Routine HideHighlightAfterParticles(platform::Ref<platform::ParticleSystem> system, float seconds);
  platform::Routine HideHighlightAfter(float seconds);
  platform::Routine PoofWhenLoaded();
  void SpawnPoof();
  void Teleport(platform::Vec3 position, platform::Quat rotation);
  float ClampedVolume() const;

  static inline Quorvel::Config::AudioClipPtr pickupSfx;
  static inline Quorvel::Config::AudioClipPtr dropSfx;
  static inline Quorvel::Config::AudioClipPtr collisionSfx;
  static inline Quorvel::Config::BasicOperationMode _basicOperationMode =
      Quorvel::Config::BasicOperationMode::AutoFromDelta;
  static inline int _totalSpawnedObjectsCount = 0;
  static inline platform::Ref<DraggableObject> _currentlyDragging;
  static inline bool _allDraggableObjectsFrozen = false;

  // Run-time state; an instantiated copy starts fresh.
  platform::Transient<bool> _isDragging;
  platform::Transient<platform::Vec3> _offset;  // object minus the pointer's plane hit at pick-up
  platform::Transient<platform::Ref<platform::Camera>> _mainCamera;
  platform::Transient<platform::Ref<platform::RigidBody>> _rb;
  platform::Transient<bool> _wasKinematic;  // the body's state before the last pick-up
  std::vector<platform::Vec3> _visibleAreaCorners;
  float _minHeight = 0;
  float _maxHeight = 0;
  platform::Transient<platform::Ref<DropZone>> _currentDropZone;
  platform::Transient<platform::Ref<platform::Collider>> _collider;
  platform::Transient<platform::Vec2> _inputStartPosition;  // pixels
  platform::Transient<float> _inputStartTime;
  platform::Transient<bool> _hasMoved;  // left the tap distance during this press
  platform::Transient<platform::Ref<platform::SceneObject>> _pickupVfxInstance;
  platform::Transient<platform::Ref<FollowPositionOnly>> _pickupVfxFollower;
  platform::Transient<platform::Tween> _heightTween;
  platform::Transient<bool> _isHeightTweening;  // the rise owns the height
  platform::Transient<float> _originalHeight;
  platform::Transient<platform::Tween> _scaleTween;
  platform::Transient<platform::Vec3> _originalScale;
  platform::Transient<platform::Vec3> _originalPosition;
  std::optional<Quorvel::Config::SpawnItem> _spawnItemData;
  float _lastCollisionSfxTime = -999.0f;
  float _lastFloorCollisionSfxTime = -999.0f;
  float _lastSubtractModeVoTime = -999.0f;
  bool _isDragFrozen = false;
  platform::Transient<float> _targetPickupHeight;  // height of the drag plane
  bool _isInCountingPhase = false;
  platform::Transient<bool> _isTrackingCountingTap;
  bool _isProgrammaticallyPlaced = false;     // its zone entries are not the child's drops
  bool _isBeingMovedProgrammatically = false;  // a pick-up by code: no number voice, no flag reset
  bool _isPrefilledManipulative = false;
  platform::Transient<std::vector<DragSample>> _dragSamples;
};
