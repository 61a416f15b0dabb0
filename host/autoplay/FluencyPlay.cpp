#include "host/autoplay/FluencyPlay.h"

#include "core/engine/GameEngine.h"
#include "host/autoplay/ScriptedChild.h"
#include "platform/base/Time.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/audio/AudioManager.h"

namespace Quorvel::Autoplay {

namespace {
constexpr double kAfterThrowBack = 1.5;  // the mode's pause and feedback after the throw-back
double Now() { return platform::Time::GameTime(); }
}  // namespace

bool FluencyPlay::Act(ScriptedChild& child) {
  auto* engine = child.Engine();
  const auto& round = child.Round();
  if (!engine || !round || !child.SpawnsSettled()) return true;
  const auto zones = engine->GetActiveDropZones();
  if (zones.empty() || !zones.front()) return true;
  int held = 0;
  for (DropZone* zone : zones) held += zone ? zone->GetDroppedItemCount() : 0;
  if (held > 0) {
    sawDrop_ = true;
    return true;  // being judged
  }
  if (sawDrop_) {
    sawDrop_ = false;
    resumeAt_ = Now() + kAfterThrowBack;
  }
  if (Now() < resumeAt_) return true;
  // A child hears the feedback out before trying again.
  if (const AudioManager* audio = AudioManager::Instance(); audio && audio->IsVoPlayingOrQueued()) return true;
  const bool giveWrong = wrongGiven_ < static_cast<int>(child.WrongAnswerCount());
  // Every zone is empty here, whatever zone mark a thrown-back object still carries.
  for (DraggableObject* item : engine->GetSpawnedDraggableObjects()) {
    if (!item) continue;
    const bool right = item->GetNumericValue() == round->targetCount;
    if (right == giveWrong) continue;
    if (child.DragItemTo(*item, DropPointIn(*zones.front(), 0))) {
      if (giveWrong) ++wrongGiven_;
      return true;
    }
  }
  return true;
}

}  // namespace Quorvel::Autoplay
