#pragma once

#include <memory>
#include <string>

#include "core/config/LevelData.h"
#include "core/config/LevelEnums.h"
#include "core/config/LevelLoader.h"
#include "core/config/RoundData.h"
#include "core/engine/RoundSetup.h"
#include "core/modes/IGameMode.h"
#include "platform/base/Event.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Ref.h"

namespace platform {
class Animator;
}
class UI_EndGameOverlay;
class UI_TutorialOverlay;

namespace Quorvel::Tutorial {
class TutorialController;
}

namespace Quorvel::Engine {

// The main scene's round engine: waits for the content, applies the level's theme, plays the
// rounds in order (each with a fresh game mode for the level's objective), then plays the level
// completion and signals it. A round is never repeated; attempt limits live in the modes. The
// engine owns the round root and every object spawned in a round.
class GameEngine : public RoundSetup {
  QV_COMPONENT(GameEngine)

 public:
  static void Register();

  platform::Ref<Config::LevelLoader> levelLoader;                  // development level source
  platform::Ref<platform::SceneObject> subtractModeSpecialCaseController;  // shown in subtraction rounds
  platform::Ref<platform::Animator> introFadeOverlay;              // held covered until the level starts
  platform::Ref<UI_TutorialOverlay> overlay;         // objective popup and help button
  platform::Ref<UI_EndGameOverlay> endGameOverlay;   // its animation ends the level
  platform::Ref<Tutorial::TutorialController> tutorialController;  // handed each round, cleaned up after
  bool autoStart = true;  // start from levelLoader when no start document is pending

  // Raised once per played level, right after the activity bridge has been told that the level
  // is complete (after the completion audio and the end delay), for listeners inside the game.
  static inline platform::Event<> OnLevelCompletedSignal;

  GameEngine() = default;
  GameEngine(const GameEngine&) = default;

  // The host's start. Stops whatever the engine runs, takes the level and plays it; a level
  // without rounds logs an error and plays nothing. A second call restarts the level.
  void InitializeAndRun(std::shared_ptr<const Config::LevelData> data);

  platform::Routine RunLevel();
  platform::Routine RunSingleRound(int roundIndex, std::shared_ptr<Config::RoundData> round);

  // The mode for the objective, handed the engine's own zone list; null when that mode is not
  // part of the game, which stops the level before that round's play, without the completion
  // signal.
  virtual std::unique_ptr<IGameMode> CreateMode(Config::LearningObjectiveType type);
  // Log text only.
  static std::string BuildObjectiveText(const Config::LevelData& level, const Config::RoundData& round);

  void SetupRoundRoot(int roundIndex);
  platform::Routine TriggerPoofAndDestroyStaggered();
  void CleanupRound();
  platform::Routine PlayIntroVoAfterDelay(Config::AudioClipPtr clip);
  // The round's objective popup on the overlay, after the intro voice's delay.
  void TryShowObjectiveOverlay(std::shared_ptr<Config::RoundData> round);
  // Shows the end overlay and waits for its animation; nothing without one.
  platform::Routine ShowEndGameOverlayAndWait();

  // Process-wide phase flags a stopped activity could leave set (counting phase, mode camera,
  // global drag freeze); cleared when a level starts and when the engine goes away.
  static void ResetActivityFlags();

  const std::shared_ptr<const Config::LevelData>& CurrentLevel() const { return *levelData; }

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void HoldIntroFade();
  void SignalCompleted();

  platform::Transient<bool> levelHalted;  // a round had no mode: the level ends unreported
};

}  // namespace Quorvel::Engine
