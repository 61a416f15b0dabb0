#pragma once

#include <memory>

#include "core/config/RoundData.h"
#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace Quorvel::Engine {

// Places and scales the mascot for each round's drop-zone layout: world position and local
// scale per layout, Custom taking the Double values when `useDoubleAsFallback` is set (else the
// mascot keeps its last placement). Applied at every round start.
class CharacterTransformController : public platform::Component {
  QV_COMPONENT(CharacterTransformController)
 public:
  CharacterTransformController() = default;
  CharacterTransformController(const CharacterTransformController&) = default;
  static void Register();

  platform::Vec3 singlePosition{0, 0, 0};
  platform::Vec3 singleScale{1, 1, 1};
  platform::Vec3 doublePosition{0, 0, 0};
  platform::Vec3 doubleScale{1, 1, 1};
  platform::Vec3 triplePosition{0, 0, 0};
  platform::Vec3 tripleScale{1, 1, 1};
  platform::Vec3 tenFramePosition{0, 0, 0};
  platform::Vec3 tenFrameScale{1, 1, 1};
  bool useDoubleAsFallback = true;

  void ApplyTransformBasedOnLayout();

  void OnCreate() override;
  void OnDestroy() override;

 private:
  platform::Transient<std::shared_ptr<Config::RoundData>> currentRoundData;
  platform::Transient<platform::SubscriptionSet> subscriptions;
};

}  // namespace Quorvel::Engine
