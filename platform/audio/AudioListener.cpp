/*
 * Adds AudioListener to the component registry by name, without fields or methods.
 */
#include "platform/audio/AudioListener.h"

#include "platform/scene/ComponentRegistry.h"

namespace platform {

void AudioListener::Register() { ComponentRegistry::Instance().Register<AudioListener>("AudioListener"); }

}  // namespace platform
