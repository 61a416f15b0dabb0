#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/anim/TweenCore.h"
#include "platform/base/Random.h"
#include "platform/scene/World.h"

namespace platform {

// Runs every tween and delayed call of a world in the Tweens phase, in creation order, so of
// two tweens on one property the later one writes last. A tween whose owner has died is dropped
// without callbacks or writes. Failures of callbacks are logged and the frame goes on.
class TweenManager final : public FrameService {
 public:
  explicit TweenManager(World& world);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  void OnPhase(FramePhase phase, World& world) override;

  void Add(std::shared_ptr<tweencore::Core> core);
  // Kills every live tween owned by the object (sequence members included); returns how many.
  int KillAll(const SceneObject& owner, bool complete = false);
  // Kills every live tween whose SetTarget key is target; returns how many.
  int KillTarget(const void* target, bool complete = false);
  bool IsTweening(const SceneObject& owner) const;
  // Live tweens the manager drives itself (sequence members not counted).
  std::size_t ActiveCount() const;
  // Seed of a new shake's own random stream; shakes never draw from the shared generator.
  std::uint32_t NextShakeSeed();

 private:
  template <class Match>
  int KillMatching(Match match, bool complete);
  void Update();

  std::vector<std::shared_ptr<tweencore::Core>> tweens_;  // creation order
  Random shakeSeeds_;
  bool updating_ = false;
};

}  // namespace platform
