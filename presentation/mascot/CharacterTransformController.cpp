/*
 * Turns the layout type of the round that just started into a position and scale for the mascot.
 * OnCreate subscribes to the round-start event, whose handler stores the round's data and then
 * applies it, and OnDestroy drops the subscription. The apply step reads only the stored data, so
 * calling it directly repeats the placement of the last round started.
 */
#include "presentation/mascot/CharacterTransformController.h"

#include "core/config/LevelEnums.h"
#include "core/engine/RoundEvents.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Transform.h"

namespace Quorvel::Engine {

void CharacterTransformController::Register() {
  using T = CharacterTransformController;
  platform::ComponentRegistry::Instance()
      .Register<T>("CharacterTransformController")
      .Field("singlePosition", &T::singlePosition)
      .Field("singleScale", &T::singleScale)
      .Field("doublePosition", &T::doublePosition)
      .Field("doubleScale", &T::doubleScale)
      .Field("triplePosition", &T::triplePosition)
      .Field("tripleScale", &T::tripleScale)
      .Field("tenFramePosition", &T::tenFramePosition)
      .Field("tenFrameScale", &T::tenFrameScale)
      .Field("useDoubleAsFallback", &T::useDoubleAsFallback);
}

void CharacterTransformController::OnCreate() {
  *subscriptions += RoundEvents::OnRoundStart.Subscribe(
      [this](const auto& e) {
        *currentRoundData = e.RoundData();
        // Must follow the assignment above, because the method takes its round from the member and
        // not from the event.
        ApplyTransformBasedOnLayout();
      },
      Life());
}

void CharacterTransformController::OnDestroy() { subscriptions->Clear(); }

void CharacterTransformController::ApplyTransformBasedOnLayout() {
  const Config::RoundData* round = currentRoundData->get();
  if (!round) {
    platform::Log::Warning("CharacterTransformController: No current round data available");
    return;
  }
  using Config::DropZoneLayoutType;
  // Each case that sets one pointer also sets the other, so the single null check after the switch
  // covers both.
  const platform::Vec3* position = nullptr;
  const platform::Vec3* scale = nullptr;
  switch (round->dropZoneLayoutType) {
    case DropZoneLayoutType::Single: position = &singlePosition, scale = &singleScale; break;
    case DropZoneLayoutType::Double: position = &doublePosition, scale = &doubleScale; break;
    case DropZoneLayoutType::Triple: position = &triplePosition, scale = &tripleScale; break;
    case DropZoneLayoutType::TenFrame: position = &tenFramePosition, scale = &tenFrameScale; break;
    default:
      // The comma joins both assignments into one statement, which keeps the scale under the if as
      // well.
      if (useDoubleAsFallback) position = &doublePosition, scale = &doubleScale;
      break;
  }
  if (!position) return;
  GetTransform().SetPosition(*position);
  GetTransform().SetLocalScale(*scale);
}

}  // namespace Quorvel::Engine
