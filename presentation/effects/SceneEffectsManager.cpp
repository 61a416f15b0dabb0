/*
 * Passes each round result on to the decorations in its list and can bring decorations and
 * particle objects back to rest. The lists are filled at creation by discovery, or through the
 * fields and the add and remove methods. While the component is enabled, a subscription to
 * RoundEvents::OnRoundComplete leads through TriggerAnimations to a Reaction routine, which walks
 * the list over several frames. The lists hold Refs, so each use first checks that the object
 * still exists.
 */
#include "presentation/effects/SceneEffectsManager.h"

#include <algorithm>

#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"

namespace Quorvel::Engine {

using platform::Log;

namespace {

// Searches below `parent` if given, otherwise the whole world; with neither the result is empty.
// An active object can carry a disabled component, so those are filtered out separately.
template <class T>
std::vector<platform::Ref<T>> FindActive(const platform::SceneObject* parent, const platform::World* world) {
  std::vector<T*> found;
  if (parent)
    found = parent->GetComponentsInChildren<T>(false);
  else if (world)
    found = world->FindAll<T>(false);
  std::vector<platform::Ref<T>> out;
  for (T* t : found)
    if (t->Enabled()) out.emplace_back(t);
  return out;
}

// Null and duplicates are ignored; a decoration listed twice would be triggered twice for one
// round.
template <class T>
void AddOnce(std::vector<platform::Ref<T>>& list, T* item) {
  if (!item) return;
  for (const auto& r : list)
    if (r.Get() == item) return;
  list.emplace_back(item);
}

template <class T>
void RemoveItem(std::vector<platform::Ref<T>>& list, T* item) {
  if (!item) return;
  // The remaining entries keep their order, which is the order in which decorations react.
  list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& r) { return r.Get() == item; }), list.end());
}

}  // namespace

void SceneEffectsManager::Register() {
  platform::ComponentRegistry::Instance()
      .Register<SceneEffectsManager>("SceneEffectsManager")
      .Field("decorationObjects", &SceneEffectsManager::decorationObjects)
      .Field("particleObjects", &SceneEffectsManager::particleObjects)
      .Field("globalAnimationDelay", &SceneEffectsManager::globalAnimationDelay)
      .Field("animationVariance", &SceneEffectsManager::animationVariance)
      .Field("autoDiscoverObjects", &SceneEffectsManager::autoDiscoverObjects)
      .Field("searchParent", &SceneEffectsManager::searchParent)
      .Method("TriggerCorrectAnimations", &SceneEffectsManager::TriggerCorrectAnimations)
      .Method("TriggerIncorrectAnimations", &SceneEffectsManager::TriggerIncorrectAnimations)
      .Method("SetAllToIdle", &SceneEffectsManager::SetAllToIdle);
}

void SceneEffectsManager::OnCreate() {
  if (autoDiscoverObjects) Discover();
  ValidateSetup();
}

// Replaces both lists, so entries assigned beforehand are dropped when discovery is on.
void SceneEffectsManager::Discover() {
  decorationObjects = FindActive<DecorationObject>(searchParent.Get(), GetWorld());
  particleObjects = FindActive<ParticleObject>(searchParent.Get(), GetWorld());
  Log::Info("SceneEffectsManager: Auto-discovered {} decoration objects", decorationObjects.size());
  Log::Info("SceneEffectsManager: Auto-discovered {} particle objects", particleObjects.size());
}

// Only reports counts and removes nothing. An empty Ref counts toward the total but not as valid.
void SceneEffectsManager::ValidateSetup() const {
  const auto validDecorations = std::count_if(decorationObjects.begin(), decorationObjects.end(),
                                              [](const auto& d) { return d && d->ValidateAnimatorSetup(); });
  Log::Info("SceneEffectsManager: {}/{} decoration objects have valid animator setup", validDecorations,
            decorationObjects.size());
  const auto validParticles = std::count_if(particleObjects.begin(), particleObjects.end(),
                                            [](const auto& p) { return p && p->ValidateParticleSetup(); });
  Log::Info("SceneEffectsManager: {}/{} particle objects have valid particle system setup", validParticles,
            particleObjects.size());
}

void SceneEffectsManager::OnEnable() {
  // Clearing first keeps a repeated enable from leaving two subscriptions, which would start two
  // reactions per round.
  subscriptions->Clear();
  *subscriptions += RoundEvents::OnRoundComplete.Subscribe([this](const auto& e) { HandleRoundComplete(e.Result()); },
                                                           Life());
}

void SceneEffectsManager::OnDisable() { subscriptions->Clear(); }

// A reaction may be suspended in a wait, and resuming it would use members of a destroyed
// component.
void SceneEffectsManager::OnDestroy() { StopAllRoutines(); }

void SceneEffectsManager::TriggerAnimations(RoundResult result) { StartRoutine(Reaction(result)); }

platform::Routine SceneEffectsManager::Reaction(RoundResult result) {
  // With the default 0.5 s and three decorations, the first is triggered after the delay and the
  // others in the next two frames, each adding its own random delay of up to 0.3 s.
  if (globalAnimationDelay > 0) co_await platform::WaitForSeconds(globalAnimationDelay);
  // By index: the list may change while the reaction waits between decorations.
  for (std::size_t i = 0; i < decorationObjects.size(); ++i) {
    DecorationObject* decoration = decorationObjects[i].Get();
    // A decoration that no longer exists is passed over without using up a frame.
    if (!decoration) continue;
    const float delay = platform::Random::Shared().Range(0.0f, animationVariance);
    if (delay > 0) decoration->SetAnimationDelay(delay);  // a zero draw keeps its previous delay
    decoration->TriggerAnimation(result);
    // Waits only between entries, so the routine ends in the same frame as its last decoration.
    if (i + 1 < decorationObjects.size()) co_await platform::WaitForNextFrame();
  }
}

// The one place where the particle objects are acted on; a round result does not reach them.
void SceneEffectsManager::SetAllToIdle() {
  for (const auto& d : decorationObjects)
    if (DecorationObject* decoration = d.Get()) decoration->SetIdleState();
  for (const auto& p : particleObjects)
    if (ParticleObject* particles = p.Get()) particles->StopParticles();
}

void SceneEffectsManager::AddDecorationObject(DecorationObject* decoration) { AddOnce(decorationObjects, decoration); }
void SceneEffectsManager::RemoveDecorationObject(DecorationObject* decoration) {
  RemoveItem(decorationObjects, decoration);
}
void SceneEffectsManager::AddParticleObject(ParticleObject* particles) { AddOnce(particleObjects, particles); }
void SceneEffectsManager::RemoveParticleObject(ParticleObject* particles) { RemoveItem(particleObjects, particles); }

}  // namespace Quorvel::Engine
