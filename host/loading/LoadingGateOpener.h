#pragma once

#include "host/loading/LoadingSceneController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Quorvel::Engine::Loading {

// Opens the loading flow's gate once, when the loading scene starts: the main scene then loads
// as soon as the content is ready. Without a controller set it opens the live one.
class LoadingGateOpener : public platform::Component {
  QV_COMPONENT(LoadingGateOpener)
 public:
  static void Register();

  platform::Ref<LoadingSceneController> controller;

  void OnStart() override {
    LoadingSceneController* target = controller.Get();
    if (!target) target = LoadingSceneController::Instance();
    if (target) target->ProceedWithMainScene();
  }
};

}  // namespace Quorvel::Engine::Loading
