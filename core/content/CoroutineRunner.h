#pragma once

#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The persistent object "[CoroutineRunner]" on which code without a scene component of its own
// runs its routines. Made on first use; the activity stop destroys it by name and the next use
// makes a new one. Main thread only.
class CoroutineRunner : public platform::Component {
  QV_COMPONENT(CoroutineRunner)

 public:
  static void Register();

  static constexpr const char* kObjectName = "[CoroutineRunner]";

  // The runner of the current world, made when missing; null without a world. Valid for this
  // frame only: keep a Ref across frames.
  static CoroutineRunner* Instance();
  // Starts the routine on Instance(); an empty handle when there is no world to run it in.
  static platform::RoutineHandle Run(platform::Routine routine);

 private:
  static platform::Ref<CoroutineRunner>& Current();
};
