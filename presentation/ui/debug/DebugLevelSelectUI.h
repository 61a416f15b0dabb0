#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/config/LevelAsset.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"

namespace platform {
class SceneObject;
}

namespace Quorvel::Engine::UI {

// The development level list in the main scene. Its button (shown only in development runs)
// opens a window listing the level assets of the scene's list and of the content label
// "levels", once each by asset name, sorted by name. Picking one leaves it pending in
// DebugLevelSelectionState and reloads the main scene, whose round engine then plays it. The
// list is filled on the first opening and never rebuilt.
class DebugLevelSelectUI : public platform::Component {
  QV_COMPONENT(DebugLevelSelectUI)
 public:
  static constexpr const char* kLevelsLabel = "levels";
  static constexpr const char* kManipulativesLabel = "manipulative";

  platform::Ref<platform::SceneObject> levelSelectWindow;  // hidden when the component is created
  platform::Ref<platform::Button> debugLevelSelectButton;
  platform::Ref<platform::SceneObject> contentRoot;          // parent of the rows
  platform::Ref<platform::SceneObject> debugLoSelectObject;  // row template with a DebugLevelSelectItem
  std::vector<std::shared_ptr<const Config::LevelAsset>> levelAssets;  // listed by the scene; set in code

  static void Register();

  void ToggleWindow();
  // A refused pick logs a warning and changes nothing; a playable one is stored and reloads.
  void OnLevelSelected(std::shared_ptr<const Config::LevelAsset> asset);

  bool IsPopulated() const { return *_isPopulated; }
  const std::vector<platform::Ref<platform::SceneObject>>& SpawnedItems() const { return *_spawnedItems; }
  // The row text: the asset name, with the round count when the asset holds a level.
  static std::string RowText(const Config::LevelAsset& asset);
  // Missing entries dropped, the first of each asset name kept, sorted by name.
  static std::vector<std::shared_ptr<const Config::LevelAsset>> DistinctByName(
      std::vector<std::shared_ptr<const Config::LevelAsset>> assets);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  platform::Routine Populate();
  // A start without a host level publishes no manipulative templates, and the listed levels are
  // read against the published content: publish the label's templates first when none are.
  platform::Routine PublishManipulatives();
  platform::Routine ReloadActiveScene();
  void ClearRows();
  void CreateRow(const std::shared_ptr<const Config::LevelAsset>& asset);

  platform::Transient<std::vector<platform::Ref<platform::SceneObject>>> _spawnedItems;
  platform::Transient<bool> _isPopulated;
  platform::Transient<platform::Subscription> _toggle;
};

}  // namespace Quorvel::Engine::UI
