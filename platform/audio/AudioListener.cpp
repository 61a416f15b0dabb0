#include "platform/audio/AudioListener.h"
