#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/modes/BaseGameMode.h"
#include "core/modes/GameModeCameraController.h"

namespace Quorvel::Engine::Modes {

enum class ComposeDecomposePhase { ObjectPlacement = 0, NumberInput = 1, Validation = 2, NextSolution = 3, Complete = 4 };

// The compose/decompose objective: the child splits all of the round's objects over its zones.
// A split (the item count of each zone, in zone order, e.g. 2+3=5) may be made once per level;
// one already made is refused with a voice line and the objects fly back. Then, by difficulty:
// TT done; PS the share (total / zones) on the pad; PK checked at once; K the zone counts as the
// blanks of ? + ? = N on the pad and the equation panel. With forcedEvenDistribution a zone
// locks shortly after it holds its share.
class Type3ComposeDecompose : public BaseGameMode {
 public:
  explicit Type3ComposeDecompose(DropZoneListRef dropZones);

  void Initialize(std::shared_ptr<const LevelContext> context,
                  std::shared_ptr<const Config::RoundData> roundData) override;
  platform::Routine RunRound() override;
  void Cleanup() override;

  // The level's record of splits already made; the round engine empties it when a level starts.
  static void ClearAllCompletedSolutions();
  static const std::set<std::string>& PreviousRoundsCompletedSolutions() { return previousRoundsCompletedSolutions; }

  // One or two operands; two match in order or crosswise.
  static bool ValidateEquationAnswers(const std::vector<int>* userInputs, const std::vector<int>* expectedAnswers);
  // "2+3=5": the entries joined with "+", then "=" and their sum.
  static std::string SolutionKey(const std::vector<int>& distribution);

  ComposeDecomposePhase CurrentPhase() const { return currentPhase; }
  const std::vector<int>& CurrentDistribution() const { return currentDistribution; }
  const std::set<int>& LockedContainers() const { return lockedContainers; }
  int GetExpectedAnswer() const;
  // The share each zone gets under an even split; 0 without zones.
  int EvenShare() const;
  std::string BuildEquationString() const;

 private:
  platform::Routine RunSolutionCycle();
  platform::Routine RunObjectPlacementPhase();
  platform::Routine RunValidationPhase();
  platform::Routine HandleAlreadyCompletedSolution();
  platform::Routine HandleNumberInputPhase();
  platform::Routine HandleEquationInputPhase();
  platform::Routine HandleInputPhase(bool showEquationPanel, std::vector<int> correctAnswers,
                                     std::string equationTemplate);
  platform::Routine ReturnObjectsToPlayField();
  platform::Routine PrepareForNextSolution();
  void UpdateObjectPlacementState();
  void ApplyEvenDistributionLocks();
  void LockIfStillAtShare(int zoneIndex);
  void CheckForValidPlacement();
  bool ValidateCurrentSolution();
  bool IsValidSolution() const;
  void RegisterSolution();
  void SetupZoneDisplays();
  void UnlockAll();
  std::vector<DropZone*> Zones() const { return dropZones.Live(); }

  std::set<std::string> completedSolutions;
  static inline std::set<std::string> previousRoundsCompletedSolutions;
  ComposeDecomposePhase currentPhase = ComposeDecomposePhase::ObjectPlacement;
  platform::Ref<platform::Camera> originalCamera;
  std::unique_ptr<GameModeCameraController> cameraController;
  std::vector<int> currentDistribution;  // item counts, zone order
  bool allObjectsPlaced = false;
  int totalObjectCount = 0;
  std::set<int> lockedContainers;  // locked, or about to lock
  int numberOfSolutionsRequired = 1;
  bool shouldHandleAlreadyCompletedSolution = false;
  bool cameraCaptured_ = false;  // Cleanup's re-framing falls back to the captured pose
};

}  // namespace Quorvel::Engine::Modes
