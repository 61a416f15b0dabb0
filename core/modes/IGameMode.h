#pragma once

#include <memory>

#include "core/config/RoundData.h"
#include "core/engine/RoundResult.h"
#include "core/modes/LevelContext.h"
#include "platform/routines/Routine.h"

namespace Quorvel::Engine {

// One round's interaction. The round engine makes a fresh mode per round and calls, in this
// order: Initialize, RunRound (run to its end), GetRoundResult, and after the round-complete
// effects Cleanup. The routine runs on the engine's component, so it stops with the engine.
class IGameMode {
 public:
  virtual ~IGameMode() = default;
  virtual void Initialize(std::shared_ptr<const LevelContext> context,
                          std::shared_ptr<const Config::RoundData> roundData) = 0;
  virtual platform::Routine RunRound() = 0;
  virtual RoundResult GetRoundResult() const = 0;
  virtual void Cleanup() = 0;
};

}  // namespace Quorvel::Engine
