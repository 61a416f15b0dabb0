#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config/LevelAsset.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextBase.h"

namespace Quorvel::Engine::UI {

// One row of the development level list: shows a level asset's name and hands the asset to the
// list when its button is clicked.
class DebugLevelSelectItem : public platform::Component {
  QV_COMPONENT(DebugLevelSelectItem)
 public:
  using SelectedCallback = std::function<void(std::shared_ptr<const Config::LevelAsset>)>;

  platform::Ref<platform::TextBase> label;
  platform::Ref<platform::Button> selectButton;

  static void Register();

  // The label shows the first non-empty of: the override, the level's display name, the asset's
  // name, "(null)" without an asset. Rebinds the button's click to OnClick.
  void Initialize(std::shared_ptr<const Config::LevelAsset> levelAsset, SelectedCallback onSelected,
                  std::optional<std::string> displayNameOverride = std::nullopt);
  void OnClick();

  const std::shared_ptr<const Config::LevelAsset>& LevelAsset() const { return *_levelAsset; }

  void OnDestroy() override;

 private:
  static std::string LabelText(const Config::LevelAsset* asset, const std::optional<std::string>& displayNameOverride);

  platform::Transient<std::shared_ptr<const Config::LevelAsset>> _levelAsset;
  platform::Transient<SelectedCallback> _onSelected;
  platform::Transient<platform::Subscription> _click;
};

}  // namespace Quorvel::Engine::UI
