#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/config/CidRoot.h"
#include "platform/base/TextForms.h"
#include "platform/content/ContentHandle.h"
#include "platform/content/ContentReference.h"
#include "platform/routines/Routine.h"
#include "platform/routines/Task.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextBase.h"

namespace platform {
class ContentSystem;
class Scene;
}  // namespace platform

namespace Quorvel::Engine::Loading {

// The loading scene's flow: parses the start document off the main thread, downloads what the
// level needs, initialises the content registry beside the theme template preload, waits for
// the gate and then swaps the loading scene for the main scene. The activity stop cancels it
// through ContentRegistry's loading token and waits for it with DrainCompletion.
class LoadingSceneController : public platform::Component {
  QV_COMPONENT(LoadingSceneController)
 public:
  static void Register();

  using KeySet = std::unordered_set<std::string, platform::CaseInsensitiveHash, platform::CaseInsensitiveEqual>;
  struct ThemeCandidate {
    std::string key;
    std::string address;
  };

  // Scene settings.
  std::string mainSceneAddress = "Assets/Scenes/Main.lumo";
  bool logProgress = true;
  platform::ContentReference contentCatalog;
  std::string prefabsLabel = "manipulative";
  std::string audioLabel = "audio";
  std::string configLabel = "config";
  std::string dependenciesLabel = "dependencies";
  std::string vfxLabel = "vfx";
  platform::Ref<platform::TextBase> statusText;

  // The live controller, or null.
  static LoadingSceneController* Instance();
  // Its completion signal: true when the flow ended, false when the component died first; an
  // already completed task when there is no controller.
  static platform::Task<bool> CompletionTask();
  // Waits for CompletionTask at most timeoutMs of real time.
  static platform::Task<> DrainCompletion(int timeoutMs);

  // The loaded main scene's handle; the level list replaces it and the activity stop takes it.
  static std::optional<platform::ContentHandle<platform::Scene>>& MainSceneHandle();
  static std::optional<platform::ContentHandle<platform::Scene>> TakeMainSceneHandle() {
    return std::exchange(MainSceneHandle(), std::nullopt);
  }

  // Opens the gate; an early call is remembered.
  void ProceedWithMainScene() { *_readyToLoadMainScene = true; }
  bool IsReadyToLoadMainScene() const { return *_readyToLoadMainScene; }
  // Shows the text when a label is set; the progress is not shown.
  void SetStatus(const std::string& text, std::optional<float> progress = std::nullopt);

  static KeySet TryGetManipulativeKeysFromPayload(const CidRoot* root);
  static std::optional<std::string> TryGetSelectedThemeKeyFromPayload(const CidRoot* root);
  static std::optional<std::string> TryGetSelectedThemePrefabAddressFromPayload(const CidRoot* root);
  static const std::vector<ThemeCandidate>& GetAllThemePrefabCandidates();  // factory, market, tubes

  // Into ThemePrefabStore: the level's theme template, or all three when it names none. They
  // need no controller, so the headless test world preloads through them too.
  static platform::Task<> PreloadThemePrefabs(std::shared_ptr<const CidRoot> root);
  static platform::Task<> PreloadThemePrefab(std::string themeKey, std::string themeAddress);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  struct FlowState;
  platform::Routine StartFlow();
  // The stages in order; a stage that sets the state's `stopped` ends the run there.
  platform::Routine RunLoadingFlow();
  platform::Routine ParseStartDocument(FlowState& flow);
  platform::Routine CollectDownloads(FlowState& flow);
  platform::Routine DownloadContent(FlowState& flow);
  platform::Routine InitializeRegistry(FlowState& flow);
  platform::Routine WaitForGate(FlowState& flow);
  platform::Task<> LoadSceneAsync();
  bool IsCancelled() const;
  platform::ContentSystem& Content() const;

  platform::Transient<bool> _readyToLoadMainScene;
  platform::Transient<platform::TaskCompletionSource<bool>> _completionTcs;
  platform::Transient<platform::CancellationTokenSource> flowToken_;  // the source this run put in place
};

}  // namespace Quorvel::Engine::Loading
