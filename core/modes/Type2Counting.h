#pragma once

#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "core/modes/BaseGameMode.h"
#include "core/modes/GameModeCameraController.h"
#include "platform/base/Event.h"
#include "platform/base/Log.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine::Modes {

// The counting objective: drag the required number of objects into the zones, count them by
// tapping each one with the camera over the zones, and at PK and K answer how many there are
// on the number pad (3 attempts). The groups mode builds on it.
class Type2Counting : public BaseGameMode {
 public:
  static inline bool enableDebugLogs = true;  // gate of the mode's information lines

  explicit Type2Counting(DropZoneListRef dropZones);
  ~Type2Counting() override;

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  void Cleanup() override;

  virtual platform::Routine RunDraggingPhase(int requiredCount);
  virtual void HandleItemTapped(DraggableObject* item);

  // The round's targetCount when above 0, else the number of manipulatives (at least 1).
  int CalculateTargetCount() const;
  // Across all zones with countAcrossAllDropZones, else the first zone's count.
  int GetCurrentValidItemCount() const;
  // Speaks 1 to 10: the level's clip for the number, else the content's.
  void PlayCountingVO(int count);

  void SetDropZoneObjectsCountingPhase(bool counting);
  void EnableTapInteractionOnDropZoneObjects();
  void DisableTapInteractionOnDropZoneObjects();
  void InstantiateCheckmark(DraggableObject* item);
  void ClearAllCheckmarks();
  platform::Routine TransitionCameraToDropZones();
  platform::Routine ResetCameraToPosition(platform::Vec3 position, platform::Quat rotation);

  int CurrentTapCount() const { return currentTapCount; }
  int CountedObjects() const { return static_cast<int>(tappedObjects.size()); }
  const std::vector<platform::Ref<DraggableObject>>& DropZoneObjects() const { return dropZoneObjects; }
  GameModeCameraController* CameraController() const { return cameraController.get(); }

 protected:
  template <class... Args>
  static void DebugLog(fmt::format_string<Args...> format, Args&&... args) {
    if (enableDebugLogs) platform::Log::Info(fmt::format(format, std::forward<Args>(args)...));
  }

  platform::Routine RunCountingSequence();
  platform::Routine RunNumberQuestion(int required);
  bool IsInDropZoneObjects(const DraggableObject* item) const;

  std::vector<platform::Ref<DraggableObject>> dropZoneObjects;  // each once, zone by zone
  std::unordered_set<platform::Ref<DraggableObject>> tappedObjects;
  std::vector<platform::Ref<platform::SceneObject>> instantiatedCheckmarks;
  std::unique_ptr<GameModeCameraController> cameraController;
  int currentTapCount = 0;
  float incorrectAttemptDelay = 1.0f;
  // Set once the pose is captured: Cleanup's re-framing falls back to that pose.
  bool cameraCaptured_ = false;

 private:
  // The counting-phase tap handlers; released when counting ends or the mode goes away.
  platform::SubscriptionSet tapSubscriptions_;
};

}  // namespace Quorvel::Engine::Modes
