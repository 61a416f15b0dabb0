/*
 * Passes effect, sound and tutorial requests on to whichever services exist at the moment of the
 * call. Without audio content a clip lookup gives null, and the play functions ignore null clips,
 * so a lookup result can be handed straight to them.
 */
#include "playspace/DraggableObjectServices.h"

#include "core/content/AddressableContent.h"
#include "core/content/VfxService.h"
#include "presentation/audio/AudioManager.h"
#include "platform/scene/SceneObject.h"
#include "presentation/tutorial/TutorialController.h"

using Quorvel::Config::AudioClipPtr;
using Quorvel::Content::AddressableContent;

namespace DraggableObjectServices {

bool IsVfxLoaded() { return VfxService::IsLoaded(); }

platform::Routine EnsureVfxLoaded() { return VfxService::EnsureLoaded(); }

// Makes no load check of its own; IsVfxLoaded() and EnsureVfxLoaded() cover that.
const platform::SceneObject* PickupVfxTemplate() { return VfxService::GetPickupPrefab().Get(); }

const platform::SceneObject* ClearVfxTemplate() { return VfxService::GetClearPrefab().Get(); }

void PlaySfx(const AudioClipPtr& clip, float volume) {
  if (!clip) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(clip, volume);
}

void PlayVo(const AudioClipPtr& clip, float volume) {
  if (!clip) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayVo(clip, volume);
}

AudioClipPtr FloorCollisionSfx() {
  // Tested anew on each call, so a null from before the audio content was set does not stick.
  return AddressableContent::Audio ? AddressableContent::Audio->SfxCollisionFloor : nullptr;
}

AudioClipPtr DisappearPoofSfx() {
  return AddressableContent::Audio ? AddressableContent::Audio->DisappearPoofSfx : nullptr;
}

// Passes n on unchecked; its range is left to GetCountingVoClip.
AudioClipPtr CountingVoClip(int n) {
  return AddressableContent::Audio ? AddressableContent::Audio->GetCountingVoClip(n) : nullptr;
}

void NotifyUserInteraction() {
  if (auto* tutorial = Quorvel::Tutorial::TutorialController::Instance()) tutorial->OnUserInteraction();
}

}  // namespace DraggableObjectServices
