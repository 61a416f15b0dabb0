/*
 * Registers the launcher scaffold, the cube and its pause button by calling each type's own
 * Register in turn.
 */
#include "host/sample/SampleComponents.h"

#include "host/activity/NativeLauncherScaffold.h"
#include "host/sample/CubeMover.h"
#include "host/sample/CubeMoverPauseButton.h"

namespace Quorvel {

void RegisterSampleComponents() {
  NativeLauncherScaffold::Register();
  Mirelo::Tamsel::CubeMover::Register();
  CubeMoverPauseButton::Register();
}

}  // namespace Quorvel
