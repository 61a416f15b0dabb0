#pragma once

namespace Quorvel {

// Registers the audio service and the two scene sound players.
void RegisterAudioServiceComponents();

}  // namespace Quorvel
