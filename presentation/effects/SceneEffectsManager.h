#pragma once

#include <vector>

#include "core/engine/RoundResult.h"
#include "platform/base/Event.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "playspace/decorations/DecorationObject.h"
#include "playspace/decorations/ParticleObject.h"

namespace Quorvel::Engine {

// Makes every decoration it knows play its correct or incorrect reaction when a round
// completes: after `globalAnimationDelay`, one decoration per frame in list order, each with a
// random extra delay of up to `animationVariance`. Several reactions may run at once.
//
// With `autoDiscoverObjects` the lists are filled at creation from the active decorations and
// particle objects below `searchParent` (itself included), or of every loaded scene without one;
// put it after the decorations in the tree, so they have taken their state machines by then.
class SceneEffectsManager : public platform::Component {
  QV_COMPONENT(SceneEffectsManager)
 public:
  SceneEffectsManager() = default;
  SceneEffectsManager(const SceneEffectsManager&) = default;
  static void Register();

  std::vector<platform::Ref<DecorationObject>> decorationObjects;
  std::vector<platform::Ref<ParticleObject>> particleObjects;  // only ever stopped from here
  float globalAnimationDelay = 0.5f;  // seconds after the round completes
  float animationVariance = 0.3f;     // upper bound of each decoration's random extra delay
  bool autoDiscoverObjects = true;
  platform::Ref<platform::SceneObject> searchParent;  // unset: every loaded scene

  void TriggerCorrectAnimations() { TriggerAnimations(RoundResult::Correct); }
  void TriggerIncorrectAnimations() { TriggerAnimations(RoundResult::Incorrect); }
  void TriggerAnimations(RoundResult result);
  void SetAllToIdle();
  void AddDecorationObject(DecorationObject* decoration);
  void RemoveDecorationObject(DecorationObject* decoration);
  void ClearDecorationObjects() { decorationObjects.clear(); }
  int GetDecorationObjectCount() const { return static_cast<int>(decorationObjects.size()); }
  void AddParticleObject(ParticleObject* particles);
  void RemoveParticleObject(ParticleObject* particles);
  void ClearParticleObjects() { particleObjects.clear(); }
  int GetParticleObjectCount() const { return static_cast<int>(particleObjects.size()); }
  void HandleRoundComplete(RoundResult result) { TriggerAnimations(result); }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Discover();
  void ValidateSetup() const;
  platform::Routine Reaction(RoundResult result);

  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
