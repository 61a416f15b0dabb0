#pragma once

#include <memory>

#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace platform {
class AudioClip;
}

namespace Quorvel::Config {

// Clips are shared with the audio service and the content system; a record only keeps one
// alive while it holds it.
using AudioClipPtr = std::shared_ptr<platform::AudioClip>;
// Object templates belong to the content system; a record only holds a weak handle that reads
// null once the content is released.
using ObjectTemplate = platform::Ref<platform::SceneObject>;

}  // namespace Quorvel::Config
