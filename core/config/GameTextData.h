#pragma once

#include <string>

namespace Quorvel {

// The end-of-game text, the content asset "Config/GameTextData".
struct GameTextData {
  std::string gameCompleteText = "Great Job!";

  // The level's "text_game_complete", else gameCompleteText.
  std::string GameCompleteText() const;
  // False, with an error line, when gameCompleteText is empty.
  bool ValidateTextData() const;
};

}  // namespace Quorvel
