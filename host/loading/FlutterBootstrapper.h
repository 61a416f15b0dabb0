#pragma once

#include <string>

#include "core/engine/GameEngine.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine {

// Starts the level of a host-started activity in the main scene: waits for the published
// content, takes the pending start document (or, when asked, the scene's sample level), reads
// it into a LevelData with the critical audio preload on, waits for that audio and hands the
// level to the round engine. One pass per main-scene load.
class FlutterBootstrapper : public platform::Component {
  QV_COMPONENT(FlutterBootstrapper)
 public:
  static void Register();

  platform::Ref<GameEngine> gameEngine;  // looked up in the loaded scenes when unset
  bool autoStartWithSample = false;
  std::string sampleCidJson;  // an envelope with "activity_info" or a bare level definition

  // Makes sure a round engine is known, then starts ParseAndStart on this component.
  void ApplyCidJson(const std::string& cidJson);
  platform::Routine ParseAndStart(std::string cidJson);

  void OnStart() override;
  void OnDestroy() override;

 private:
  platform::Routine Boot();
};

}  // namespace Quorvel::Engine
