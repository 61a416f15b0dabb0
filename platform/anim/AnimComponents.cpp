/*
 * Registers the ease names first, then the Animator component type.
 */
#include "platform/anim/AnimComponents.h"

#include "platform/anim/Animator.h"
#include "platform/anim/Ease.h"

namespace platform {

void RegisterAnimComponents() {
  RegisterEaseNames();
  Animator::Register();
}

}  // namespace platform
