#include "platform/anim/TweenManager.h"

#include <algorithm>
#include <climits>

#include "platform/base/Failure.h"
#include "platform/base/Time.h"

namespace platform {

using tweencore::Core;

TweenManager::TweenManager(World&) : shakeSeeds_(0x5EED7E3Du) {}

TweenManager::~TweenManager() {
  // Handles may outlive the world; they must read as inactive from now on.
  for (auto& t : tweens_) tweencore::KillSilently(*t);
}

void TweenManager::OnPhase(FramePhase phase, World&) {
  if (phase == FramePhase::Tweens) Update();
}

void TweenManager::Add(std::shared_ptr<Core> core) {
  if (core) tweens_.push_back(std::move(core));
}

void TweenManager::Update() {
  if (updating_) return;
  updating_ = true;
  const double game = Time::GameTime(), unscaled = Time::UnscaledTime();
  // Tweens made by callbacks during this pass wait for the next frame.
  const std::size_t n = tweens_.size();
  std::size_t ended = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Core* c = tweens_[i].get();  // the vector may grow below; the state itself stays put
    if (!c->active) {
      ++ended;
      continue;
    }
    if (c->inSequence || !c->playing) continue;
    if (c->hasOwner && !c->owner.Get()) {
      tweencore::KillSilently(*c);
      ++ended;
      continue;
    }
    const double now = c->unscaled ? unscaled : game;
    const double dt = now > c->lastClock ? now - c->lastClock : 0.0;
    c->lastClock = now;
    // A failing getter or setter ends its tween; the others go on.
    if (!RunGuarded([&] { tweencore::Advance(*c, dt); })) tweencore::KillSilently(*c);
    if (!c->active) ++ended;
  }
  if (ended > 0) std::erase_if(tweens_, [](const std::shared_ptr<Core>& t) { return !t->active; });
  updating_ = false;
}

template <class Match>
int TweenManager::KillMatching(Match match, bool complete) {
  int count = 0;
  const std::size_t n = tweens_.size();  // not the tweens its completion callbacks make
  for (std::size_t i = 0; i < n; ++i) {
    Core* c = tweens_[i].get();
    if (!c->active || !match(*c)) continue;
    ++count;
    if (!complete) {
      tweencore::KillSilently(*c);
      continue;
    }
    if (!RunGuarded([&] { tweencore::Complete(*c); })) tweencore::KillSilently(*c);
  }
  return count;
}

int TweenManager::KillAll(const SceneObject& owner, bool complete) {
  return KillMatching([&](const Core& c) { return c.owner.Get() == &owner; }, complete);
}

int TweenManager::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  return KillMatching([&](const Core& c) { return c.target == target; }, complete);
}

bool TweenManager::IsTweening(const SceneObject& owner) const {
  return std::any_of(tweens_.begin(), tweens_.end(),
                     [&](const std::shared_ptr<Core>& c) { return c->active && c->owner.Get() == &owner; });
}

std::size_t TweenManager::ActiveCount() const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const std::shared_ptr<Core>& c) {
    return c->active && !c->inSequence;
  }));
}

std::uint32_t TweenManager::NextShakeSeed() { return static_cast<std::uint32_t>(shakeSeeds_.Range(0, INT_MAX)); }

}  // namespace platform
