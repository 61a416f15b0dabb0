/*
 * Looks for the end-of-game text in the level's text table first and falls back to the asset's own
 * field; validation checks only that field.
 */
#include "core/config/GameTextData.h"

#include "core/config/LocalizedText.h"
#include "platform/base/Log.h"

namespace Quorvel {

std::string GameTextData::GameCompleteText() const { return LocalizedText::Get("text_game_complete", gameCompleteText); }

bool GameTextData::ValidateTextData() const {
  if (!gameCompleteText.empty()) return true;
  platform::Log::Error("GameTextData: Game Complete Text is empty!");
  return false;
}

}  // namespace Quorvel
