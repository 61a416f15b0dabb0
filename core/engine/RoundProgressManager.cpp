/*
 * Turns round events into the looks of a row of lights and one blend-shape weight. The init event
 * stores the round count, collects the container's children, hides the surplus and marks round 0
 * as current. Start events then move that marker, and complete events advance it by themselves.
 * The handlers share currentRoundIndex, totalRounds and the light list, so initialization has to
 * come first: until it has run, the list is empty and there is nothing to paint.
 */
#include "core/engine/RoundProgressManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Engine {

using platform::Log;

void RoundProgressManager::Register() {
  platform::ComponentRegistry::Instance()
      .Register<RoundProgressManager>("RoundProgressManager")
      .Field("roundLightsContainer", &RoundProgressManager::roundLightsContainer)
      .Field("offStateName", &RoundProgressManager::offStateName)
      .Field("currentRoundStateName", &RoundProgressManager::currentRoundStateName)
      .Field("completedStateName", &RoundProgressManager::completedStateName)
      .Field("targetMeshRenderer", &RoundProgressManager::targetMeshRenderer)
      .Field("blendShapeIndex", &RoundProgressManager::blendShapeIndex)
      .Field("minimumBlendShapeValue", &RoundProgressManager::minimumBlendShapeValue)
      .Field("blendShapeValuePerRound", &RoundProgressManager::blendShapeValuePerRound);
}

// A reference that is already set is kept, so a container assigned through the registered field
// wins over the child lookup. InitializeRounds calls this again in case nothing was found at
// creation.
void RoundProgressManager::LookUpContainer() {
  if (!roundLightsContainer) roundLightsContainer = platform::Ref<platform::SceneObject>(Object().FindChild("roundLightsContainer"));
}

void RoundProgressManager::OnCreate() { LookUpContainer(); }

void RoundProgressManager::OnEnable() {
  // Dropping the old subscriptions first keeps a repeated enable from running a handler twice for
  // one event.
  subscriptions->Clear();
  *subscriptions += RoundEvents::OnRoundInit.Subscribe([this](const auto& e) { InitializeRounds(e.TotalRounds()); }, Life());
  *subscriptions += RoundEvents::OnRoundStart.Subscribe([this](const auto& e) { UpdateRoundProgress(e.RoundIndex()); }, Life());
  *subscriptions += RoundEvents::OnRoundComplete.Subscribe([this](const auto&) { CompleteCurrentRound(); }, Life());
}

void RoundProgressManager::OnDisable() { subscriptions->Clear(); }

void RoundProgressManager::InitializeRounds(int roundCount) {
  totalRounds = roundCount;
  Log::Info("RoundProgressManager: Initializing rounds with count: " + std::to_string(roundCount));
  // If the container is missing, the early return below leaves this at -1, and
  // CompleteCurrentRound then does nothing.
  currentRoundIndex = -1;
  LookUpContainer();
  if (!roundLightsContainer) {
    Log::Error("RoundProgressManager: Could not find roundLightsContainer. Make sure this component is on the "
               "roundsContainer prefab.");
    return;
  }
  // The list has to be rebuilt before the visibility and progress steps, because both walk it.
  FindExistingRoundLights();
  ConfigureRoundLightVisibility(roundCount);
  UpdateRoundProgress(0);
  UpdateMeshBlendShape();
}

void RoundProgressManager::FindExistingRoundLights() {
  roundLightInstances.clear();
  if (platform::SceneObject* container = roundLightsContainer.Get())
    for (std::size_t i = 0; i < container->ChildCount(); ++i)
      roundLightInstances.emplace_back(container->Child(i));
  Log::Info("RoundProgressManager: Found {} existing round lights in container", roundLightInstances.size());
}

void RoundProgressManager::ConfigureRoundLightVisibility(int neededCount) {
  // With 5 lights and 3 rounds, lights 0 to 2 are shown and lights 3 and 4 are hidden.
  for (std::size_t i = 0; i < roundLightInstances.size(); ++i)
    if (platform::SceneObject* light = roundLightInstances[i].Get())
      light->SetActive(static_cast<int>(i) < neededCount);
  if (static_cast<int>(roundLightInstances.size()) < neededCount)
    Log::Warning("RoundProgressManager: Need {} round lights but only found {} in prefab. Consider adding more to the "
                 "prefab.",
                 neededCount, roundLightInstances.size());
}

void RoundProgressManager::UpdateRoundProgress(int roundIndex) {
  currentRoundIndex = roundIndex;
  // Shows the needed lights before the loop, which skips inactive ones and would leave them with
  // an old look.
  if (totalRounds > 0) ConfigureRoundLightVisibility(totalRounds);
  for (std::size_t i = 0; i < roundLightInstances.size(); ++i) {
    platform::SceneObject* light = roundLightInstances[i].Get();
    if (!light || !light->ActiveInHierarchy()) continue;
    const int index = static_cast<int>(i);
    // For roundIndex 2 with 5 lights: 0 and 1 are completed, 2 is current, 3 and 4 are off.
    SetRoundLightState(light, index < roundIndex    ? RoundState::Completed
                              : index == roundIndex ? RoundState::Current
                                                    : RoundState::Off);
  }
}

void RoundProgressManager::SetRoundLightState(platform::SceneObject* light, RoundState state) {
  if (!light) return;
  // The order must match the values of RoundState, because the state is used as the index below.
  platform::SceneObject* looks[] = {light->FindChild(offStateName), light->FindChild(currentRoundStateName),
                                    light->FindChild(completedStateName)};
  for (platform::SceneObject* look : looks)
    if (look) look->SetActive(false);
  if (platform::SceneObject* shown = looks[static_cast<int>(state)]) shown->SetActive(true);
}

void RoundProgressManager::CompleteCurrentRound() {
  // Rejects -1 and an index past the lights. With more lights than rounds the finished index still
  // fits the list, but that light is hidden and the check below returns.
  if (currentRoundIndex < 0 || currentRoundIndex >= static_cast<int>(roundLightInstances.size())) return;
  platform::SceneObject* light = roundLightInstances[static_cast<std::size_t>(currentRoundIndex)].Get();
  if (!light || !light->ActiveInHierarchy()) return;
  SetRoundLightState(light, RoundState::Completed);
  // Completing round 0 of 3 makes round 1 current at once, without waiting for its start event;
  // that event then repaints the same state. After the last round the index equals totalRounds,
  // which is what AreAllRoundsCompleted tests.
  if (currentRoundIndex + 1 < totalRounds)
    UpdateRoundProgress(currentRoundIndex + 1);
  else
    currentRoundIndex = totalRounds;
}

void RoundProgressManager::UpdateMeshBlendShape() {
  platform::SkinnedMeshRenderer* mesh = targetMeshRenderer.Get();
  if (!mesh) return;
  const int count = mesh->BlendShapeCount();
  // A mesh with no blend shapes has a count of 0, so it fails here for every index.
  if (blendShapeIndex < 0 || blendShapeIndex >= count) {
    Log::Warning("RoundProgressManager: Invalid blendshape index {}. Mesh has {} blendshapes.", blendShapeIndex, count);
    return;
  }
  // With 2.5 per round, 8 rounds give 20; with 30 per round, 4 rounds give 120, which is cut to
  // 100.
  const float weight = std::clamp(blendShapeValuePerRound * static_cast<float>(totalRounds), 0.0f, 100.0f);
  mesh->SetBlendShapeWeight(blendShapeIndex, weight);
  Log::Info("RoundProgressManager: Updated blendshape {} to {} (minimum: {}, rounds: {}, value per round: {})",
            blendShapeIndex, platform::FormatShortest(weight), platform::FormatShortest(minimumBlendShapeValue),
            totalRounds, platform::FormatShortest(blendShapeValuePerRound));
}

}  // namespace Quorvel::Engine
