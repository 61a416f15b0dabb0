#pragma once

#include <memory>
#include <vector>

#include "core/config/RoundData.h"
#include "core/engine/RoundResult.h"
#include "core/input/PlayerInputController.h"
#include "core/modes/IGameMode.h"
#include "core/modes/LevelContext.h"
#include "platform/base/LifeFlag.h"
#include "platform/base/Math.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Ref.h"

class DraggableObject;
class DropZone;

namespace Quorvel::Engine::Themes {
class IThemeSpawnProvider;
}

namespace Quorvel::Engine::Modes {

// The round engine's own list of the round's active zones, not a copy: the mode sees exactly the
// zones the engine switched on, in its order. Read through the owner's life, so a mode that
// outlives the engine reads no list instead of a freed one.
class DropZoneListRef {
 public:
  using List = std::vector<platform::Ref<DropZone>>;
  DropZoneListRef() = default;
  DropZoneListRef(const List* list, platform::LifeToken owner) : list_(list), owner_(std::move(owner)) {}
  const List* Get() const { return platform::IsAlive(owner_) ? list_ : nullptr; }
  // The live zones in list order; empty without a list.
  std::vector<DropZone*> Live() const;
  // A copy of the handles, for routines that outlast this frame.
  List Snapshot() const;

 private:
  const List* list_ = nullptr;
  platform::LifeToken owner_;
};

// What every game mode shares: the round's context and record, the answer input controller,
// the zone sums and the two respawn passes used between attempts.
class BaseGameMode : public IGameMode {
 public:
  explicit BaseGameMode(DropZoneListRef dropZones);
  ~BaseGameMode() override;
  BaseGameMode(const BaseGameMode&) = delete;
  BaseGameMode& operator=(const BaseGameMode&) = delete;

  RoundResult GetRoundResult() const override { return roundResult; }

  void FindPlayerInputController();
  int SumAllDropZones() const;
  int SumAllDropZonesValues() const;
  std::vector<DraggableObject*> CollectAllDraggableObjects() const;
  platform::Routine RespawnAllObjectsToOriginalSpawnPositions();
  platform::Routine RespawnZoneObjectsToOriginalSpawnPositionsWithPhysics();
  bool TryGetSpawnPositionFromProvider(Themes::IThemeSpawnProvider* provider, DraggableObject* obj,
                                       platform::Vec3& position, platform::Quat& rotation) const;

  // Dead once the mode is gone; guards the handlers the mode adds to callbacks it does not own.
  const platform::LifeToken& Life() const { return life_; }

 protected:
  // The controller when the scene has one; null after the warning of FindPlayerInputController,
  // and every input step is then skipped.
  UI::PlayerInputController* Input() const { return playerInputController.Get(); }

  std::shared_ptr<const LevelContext> context;
  std::shared_ptr<const Config::RoundData> round;
  RoundResult roundResult = RoundResult::InProgress;
  platform::Ref<UI::PlayerInputController> playerInputController;
  DropZoneListRef dropZones;
  float respawnDelay = 0.2f;  // pause after each object sent back

 private:
  platform::LifeToken life_ = platform::MakeLifeToken();
};

}  // namespace Quorvel::Engine::Modes
