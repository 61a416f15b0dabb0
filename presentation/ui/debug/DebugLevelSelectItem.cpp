/*
 * Fills one row and passes its click on. Initialize stores the asset and the callback, writes the
 * label and binds the button to OnClick, which hands the stored asset to the stored callback.
 * Label and button are each optional, and a missing one is skipped.
 */
#include "presentation/ui/debug/DebugLevelSelectItem.h"

#include <utility>

#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Engine::UI {

void DebugLevelSelectItem::Register() {
  platform::ComponentRegistry::Instance()
      .Register<DebugLevelSelectItem>("DebugLevelSelectItem")
      .Field("label", &DebugLevelSelectItem::label)
      .Field("selectButton", &DebugLevelSelectItem::selectButton)
      .Method("OnClick", &DebugLevelSelectItem::OnClick);
}

void DebugLevelSelectItem::Initialize(std::shared_ptr<const Config::LevelAsset> levelAsset,
                                      SelectedCallback onSelected,
                                      std::optional<std::string> displayNameOverride) {
  *_levelAsset = std::move(levelAsset);
  *_onSelected = std::move(onSelected);
  if (platform::TextBase* text = label.Get()) text->SetText(LabelText(_levelAsset->get(), displayNameOverride));
  if (platform::Button* button = selectButton.Get()) {
    // A row may be initialized again, so the button starts from no listeners; this also drops
    // those that other code added.
    button->RemoveAllListeners();
    *_click = button->AddListener([this] { OnClick(); }, Life());
  }
}

std::string DebugLevelSelectItem::LabelText(const Config::LevelAsset* asset,
                                            const std::optional<std::string>& displayNameOverride) {
  // An empty override counts as none, so the label falls through to the level's own name.
  if (displayNameOverride && !displayNameOverride->empty()) return *displayNameOverride;
  if (!asset) return "(null)";
  if (asset->level) {
    std::string display = asset->level->GetDisplayName();
    if (!display.empty()) return display;
  }
  return asset->name;
}

void DebugLevelSelectItem::OnClick() {
  // Calling an empty std::function throws, so a row without a callback ignores the click.
  if (*_onSelected) (*_onSelected)(*_levelAsset);
}

void DebugLevelSelectItem::OnDestroy() {
  if (platform::Button* button = selectButton.Get()) button->RemoveAllListeners();
}

}  // namespace Quorvel::Engine::UI
