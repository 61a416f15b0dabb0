#pragma once

namespace Quorvel {

// Points the level reader's clip loads at the content (by key, on the routine runner) and at
// the audio service (downloads and preloads). Called once at start-up.
void InstallContentAudioSources();

}  // namespace Quorvel
