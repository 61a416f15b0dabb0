#pragma once

namespace platform {

// Registers AudioSource and AudioListener with their serialised fields.
void RegisterAudioComponents();

}  // namespace platform
