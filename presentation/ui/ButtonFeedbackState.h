#pragma once

// Picks the flash colour of a tile's punch: Incorrect flashes red, the others green.
enum class ButtonFeedbackState { Correct = 0, Incorrect = 1, Default = 2 };
