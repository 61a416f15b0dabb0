#pragma once

#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Quorvel::Engine {

// The rounds display: one light per round of the level under the child "roundLightsContainer",
// each showing one of three child looks, and optionally a mesh whose blend-shape weight grows
// with the round count. Follows the round flow only through RoundEvents; no code calls it.
//
// A light is a scene object with up to three children named by the state-name fields; of those
// found exactly one is active. Lights beyond the level's round count are hidden.
class RoundProgressManager : public platform::Component {
  QV_COMPONENT(RoundProgressManager)
 public:
  enum class RoundState { Off = 0, Current = 1, Completed = 2 };

  RoundProgressManager() = default;
  RoundProgressManager(const RoundProgressManager&) = default;
  static void Register();

  platform::Ref<platform::SceneObject> roundLightsContainer;  // unset: the child "roundLightsContainer"
  std::string offStateName = "Sphere_off";
  std::string currentRoundStateName = "Sphere_currentRound";
  std::string completedStateName = "Sphere_roundComplete";
  platform::Ref<platform::SkinnedMeshRenderer> targetMeshRenderer;
  int blendShapeIndex = 0;
  float minimumBlendShapeValue = 0;  // only reported in the log line
  float blendShapeValuePerRound = 1;
  std::vector<platform::Ref<platform::SceneObject>> roundLightInstances;  // child order
  int currentRoundIndex = -1;  // the round count once every round is completed
  int totalRounds = 0;

  void InitializeRounds(int roundCount);
  void UpdateRoundProgress(int roundIndex);
  void CompleteCurrentRound();
  bool AreAllRoundsCompleted() const { return currentRoundIndex >= totalRounds; }
  int GetCurrentRoundIndex() const { return currentRoundIndex; }
  void UpdateMeshBlendShape();
  void FindExistingRoundLights();
  void ConfigureRoundLightVisibility(int neededCount);
  void SetRoundLightState(platform::SceneObject* light, RoundState state);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void LookUpContainer();

  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
