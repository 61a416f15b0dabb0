#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/config/LevelData.h"
#include "core/config/RoundData.h"
#include "platform/anim/Tween.h"
#include "platform/base/Math.h"
#include "platform/render/Bounds.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
class BoxCollider;
class Collider;
class ParticleSystem;
class SceneObject;
class TextMesh;
class Transform;
}  // namespace platform

class DraggableObject;

// A container in the play space (basket, tube, ten-frame cell). It registers the manipulatives
// that come to rest in its trigger volume, without snapping them, accepts or refuses each by the
// round's rules and gives the drop feedback. It only holds checked handles: the round engine
// owns the objects. One destroyed elsewhere keeps its place in the list, so the count stays the
// list's size until a removal or a clear, while the sums and the copies skip it.
class DropZone : public platform::Component {
  QV_COMPONENT(DropZone)

 public:
  static void Register();

  static constexpr const char* kValidationTag = "dropZoneValidation";
  static constexpr const char* kExitTrigger = "exit";

  platform::Ref<platform::BoxCollider> volume;  // bounds and point tests
  float extensionHeight = 20;  // the point test reaches this far above the box
  float wallThickness = 1;     // and this much wider in x and z (half on each side)
  platform::Ref<platform::SceneObject> dropZoneTopLocked;   // lock cover, optional
  platform::Ref<platform::SceneObject> textCountContainer;  // optional
  platform::Ref<platform::TextMesh> textCountText;          // required
  platform::Ref<platform::SceneObject> vfxCorrectItemDropped;  // carries its particle system itself
  platform::Ref<platform::ParticleSystem> validationParticleSystem;
  platform::Ref<platform::SceneObject> tutorialTarget;
  float shakeDuration = 0.5f;
  float shakeStrength = 0.2f;
  int shakeVibrato = 10;
  float shakeRandomness = 90;
  float itemCountScaleMultiplier = 0.15f;  // shake damping per registered object
  float minimumShakeIntensity = 0.1f;
  bool debug = false;
  float effectDelayTime = 3;       // no drop effects this long after start
  float effectCooldownTime = 0.6f;  // least time between two drop effects
  platform::Ref<platform::Animator> roundEndAnimator;

  static constexpr float sumVOCooldown = 0.5f;         // per triggering object
  static constexpr float globalSumVOCooldown = 0.3f;   // per zone
  static constexpr float _validationCheckInterval = 0.3f;

  // Whether accepted drops of the child speak the running total.
  static inline bool enableSumVO = false;

  DropZone() = default;
  DropZone(const DropZone&) = default;

  // Round engine.
  static void SetActiveDropZones(const std::vector<DropZone*>* zones);
  static void SetActiveDropZones(const std::vector<DropZone*>& zones) { SetActiveDropZones(&zones); }
  // The live zones of the round, in the round engine's order.
  static std::vector<DropZone*> GetActiveDropZones();
  void SetValidationData(std::shared_ptr<const Quorvel::Config::RoundData> roundData, int zoneIndex,
                         std::shared_ptr<const Quorvel::Config::LevelData> levelData);
  void SetCountDisplay(bool enabled);
  void ForceAddDroppedItem(DraggableObject* item);
  void ClearDroppedItems();
  platform::Bounds GetVolumeBounds() const;
  bool ContainsPoint(platform::Vec3 point) const;
  void RoundEndAnimation();

  // Game modes.
  int GetDroppedItemCount() const;
  int GetDroppedItemValueSum() const;
  static int GetAllDropzonesItemValueSum();
  std::vector<DraggableObject*> GetDroppedItems() const;
  void Lock();
  void Unlock();
  bool IsLocked() const { return _isLocked; }
  static void SetEnableSumVO(bool on) { enableSumVO = on; }

  // Others.
  platform::Transform& GetTutorialTarget() const;
  bool IsManipulativeValidForZone(const DraggableObject* item) const;
  bool CanAcceptMoreObjects() const;
  bool AddDroppedItem(DraggableObject* item, bool isUserInitiated);
  void RemoveDroppedItem(DraggableObject* item);
  void RemoveAllObjects();
  bool IsPointInsideBox(platform::Vec3 point) const;
  void TestRoundEndAnimation();
  int ZoneIndex() const { return _zoneIndex->value; }

  // The tutorial's object tracker reads these.
  const std::vector<platform::Ref<DraggableObject>>& DroppedItemsView() const { return *_droppedItems; }

  // Trigger entries and exits: the zone's own and those its DropZoneVolume boxes hand over.
  void HandleEnter(platform::Collider& other);
  void HandleExit(platform::Collider& other);

  void OnStart() override;
  void OnUpdate() override;
  void OnTriggerEnter(platform::Collider& other) override { HandleEnter(other); }
  void OnTriggerExit(platform::Collider& other) override { HandleExit(other); }

 private:
  platform::Routine ArmEffectsAfterDelay();
  platform::Routine ShowCoverAfterDelay();
  bool IsCelebratedDrop() const;
  void PlayCorrectDropEffect();
  void PlaySumVoice(DraggableObject* item);
  void Refuse(DraggableObject* item, bool isUserInitiated);
  void UpdateCountText();
  void EnableValidationGlow();
  void DisableValidationGlow();
  void RecheckValidation();
  std::string ZoneName() const;

  struct ObjectTime {
    platform::Ref<DraggableObject> object;
    double time = 0;
  };

  // Run-time state: a copy of the zone starts empty.
  platform::Transient<std::vector<platform::Ref<DraggableObject>>> _droppedItems;  // arrival order
  platform::Transient<std::shared_ptr<const Quorvel::Config::RoundData>> _roundData;
  platform::Transient<std::shared_ptr<const Quorvel::Config::LevelData>> _levelData;
  struct ZoneIndexValue {
    int value = -1;  // -1: no place in the round's layout
  };
  platform::Transient<ZoneIndexValue> _zoneIndex;
  platform::Vec3 _originalScale{1, 1, 1};
  platform::Transient<platform::Tween> _currentScaleAnimation;
  platform::Vec3 _dropZoneTopLockedOriginalScale{1, 1, 1};
  bool _isLocked = false;
  bool _canPlayEffects = false;
  double _lastEffectPlayTime = 0;
  // Pruned of dead entries on every use, so a destroyed object leaves nothing behind.
  platform::Transient<std::vector<ObjectTime>> _lastSumVOTimePerObject;
  double _lastSumVOTime = -999;
  platform::Transient<std::vector<platform::Ref<platform::Collider>>> _activeValidationColliders;
  double _lastValidationCheckTime = 0;

  static inline std::vector<platform::Ref<DropZone>> _allActiveDropZones;
};
