/*
 * Works the debug level list through its own buttons and steps the session until the effect of
 * each action shows. OpenMainScene comes first, then OpenList; RowTexts and Pick only read rows
 * that already exist, so they need a filled list.
 */
#include "host/autoplay/DevelopmentLevelList.h"

#include "host/autoplay/HostSession.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextBase.h"
#include "presentation/ui/debug/DebugLevelSelectItem.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"

namespace Quorvel::Autoplay {

using Engine::UI::DebugLevelSelectItem;
using Engine::UI::DebugLevelSelectUI;

namespace {

DebugLevelSelectUI* FindList(platform::World& world) { return world.FindFirst<DebugLevelSelectUI>(); }

}  // namespace

bool DevelopmentLevelList::OpenMainScene(HostSession& session, std::string& error) {
  session.Ready();
  session.Start("");
  if (!session.StepUntil([&] { return FindList(session.World()) != nullptr; }, kMaxLoadSeconds)) {
    error = "the main scene with its level list did not load";
    return false;
  }
  return true;
}

DebugLevelSelectUI* DevelopmentLevelList::OpenList(HostSession& session, std::string& error) {
  DebugLevelSelectUI* list = FindList(session.World());
  platform::Button* button = list ? list->debugLevelSelectButton.Get() : nullptr;
  if (!button || !button->Object().ActiveInHierarchy()) {
    error = "the level list's button is not shown";
    return nullptr;
  }
  // A list that is already filled is not clicked again, so a repeated call just returns it.
  if (!list->IsPopulated()) button->Click();
  platform::Ref<DebugLevelSelectUI> ref(list);
  // The list can be destroyed while the session steps. The reference notices this, ends the wait
  // early and turns it into the same error as a timeout.
  if (!session.StepUntil([&] { return !ref || ref->IsPopulated(); }, kMaxLoadSeconds) || !ref) {
    error = "the level list was not filled";
    return nullptr;
  }
  return ref.Get();
}

std::vector<std::string> DevelopmentLevelList::RowTexts(const DebugLevelSelectUI& list) {
  std::vector<std::string> texts;
  for (const auto& row : list.SpawnedItems()) {
    const auto* item = row ? row->GetComponent<DebugLevelSelectItem>() : nullptr;
    const platform::TextBase* label = item ? item->label.Get() : nullptr;
    // Rows without a label are left out, so a position in the result need not be the row's
    // position in the list.
    if (label) texts.push_back(label->text);
  }
  return texts;
}

bool DevelopmentLevelList::Pick(DebugLevelSelectUI& list, std::string_view name, std::string& error) {
  for (const auto& row : list.SpawnedItems()) {
    auto* item = row ? row->GetComponent<DebugLevelSelectItem>() : nullptr;
    // Compares the asset's name, not the text the row shows, so an entry from RowTexts need not
    // work as a name here. The first match decides: if its button refuses the click, no later row
    // is tried.
    if (!item || !item->LevelAsset() || item->LevelAsset()->name != name) continue;
    platform::Button* button = item->selectButton.Get();
    if (button && button->Click()) return true;
    error = "the row of '" + std::string(name) + "' cannot be clicked";
    return false;
  }
  error = "no level named '" + std::string(name) + "' in the list";
  return false;
}

}  // namespace Quorvel::Autoplay
