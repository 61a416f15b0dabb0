/*
 * Adds the level list, its row and the frame-rate label to the component registry through their
 * own Register functions.
 */
#include "presentation/ui/debug/DevelopmentUiComponents.h"

#include "presentation/ui/debug/DebugLevelSelectItem.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"
#include "presentation/ui/debug/FPSCounter.h"

namespace Quorvel {

void RegisterDevelopmentUiComponents() {
  Engine::UI::DebugLevelSelectItem::Register();
  Engine::UI::DebugLevelSelectUI::Register();
  FPSCounter::Register();
}

}  // namespace Quorvel
