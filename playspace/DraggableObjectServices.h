#pragma once

#include "core/config/ConfigTypes.h"
#include "platform/routines/Routine.h"

namespace platform {
class SceneObject;
}

// What a manipulative asks of the services around it: the effect templates, the sounds and
// voices, the tutorial. A service that is absent (not built into this activity, or not loaded
// yet) answers nothing and the call is skipped. Main thread only.
namespace DraggableObjectServices {

// The effect templates are cached.
bool IsVfxLoaded();
// Ends once the effect templates are cached.
platform::Routine EnsureVfxLoaded();
// Null when the content has none.
const platform::SceneObject* PickupVfxTemplate();
const platform::SceneObject* ClearVfxTemplate();

// Both ignore a null clip.
void PlaySfx(const Quorvel::Config::AudioClipPtr& clip, float volume);
void PlayVo(const Quorvel::Config::AudioClipPtr& clip, float volume);

Quorvel::Config::AudioClipPtr FloorCollisionSfx();
Quorvel::Config::AudioClipPtr DisappearPoofSfx();
// Clip n speaks the number n; null when the content has none.
Quorvel::Config::AudioClipPtr CountingVoClip(int n);

void NotifyUserInteraction();

}  // namespace DraggableObjectServices
