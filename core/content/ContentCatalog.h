#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "platform/base/JsonBinder.h"
#include "platform/content/ContentReference.h"

namespace Quorvel::Content {

class AudioContent;

// The content catalog asset: which clips, templates, themes and effects an activity uses, each
// as a content reference. A data asset of class "ContentCatalog":
//   { "audio": { "sfxUIPopUp": "Audio/SfxUIPopUp", ... , "countingVoClips": [] },
//     "prefabs": { "manipulativePrefabs": [] },
//     "themes": { "themes": ["Themes/tubes", {"key": "Themes/market"}] },
//     "vfx": { "pickupVfx": "Prefabs/PickupVfx", "clearVfx": "Prefabs/ClearVfx" } }
// A reference is a key, {"key": ...}, {"guid": ...} or null.
class ContentCatalog {
 public:
  struct AudioCatalog {
    // Voice-over references the registry does not load.
    platform::ContentReference correctVo;
    platform::ContentReference incorrectAnswerVoTryAgain;
    platform::ContentReference incorrectAnswerVoNotRight;
    platform::ContentReference incorrectAnswerVoAnswer;
    platform::ContentReference countingPhaseTutorialVo;
    platform::ContentReference countingPhaseVo;
    platform::ContentReference solveEquationVo;
    platform::ContentReference tapCorrectVo;
    // The 36 sound clips, in the order of AudioClipSlots().
    platform::ContentReference sfxTobboItch, sfxTobboJumpNegative, sfxTobboSqueak03, sfxTobboLever, sfxTobboSqueak02,
        sfxTobboRaspberryDrop, sfxTobboSqueak01, sfxTobboJump, sfxTobboSniffing, sfxTobboRaspberryUp,
        sfxTobboSqueakShort03, sfxTobboClap, sfxTobboFootTap, sfxTobboSqueakShort02, sfxTobboSqueakShort01;
    platform::ContentReference sfxUIPopUp, sfxObjectCountTap, sfxObjectDrop, sfxObjectDropCorrect,
        sfxObjectDropIncorrectSurface, sfxCollisionFloor, sfxObjectPickUp, factorySpawnSfx, disappearPoofSfx,
        sfxUIAnswerCorrect, sfxUIAnswerIncorrect, confirmButtonSfx, sfxUINumberTile, sfxContainerSpawn,
        sfxContainerExit, sfxObjectCollide, roundCompleteSfx, allRoundsCompletedSfx, sfxBalloonPop01,
        sfxBalloonPop02, sfxBalloonPop03;
    // Not loaded by the registry.
    std::vector<platform::ContentReference> countingVoClips;
  };
  struct PrefabCatalog {
    // Not consulted: the templates load from the locations the loading flow hands over.
    std::vector<platform::ContentReference> manipulativePrefabs;
  };
  struct ThemeCatalog {
    std::vector<platform::ContentReference> themes;  // WorldThemeAsset data assets
  };
  struct VfxCatalog {
    platform::ContentReference pickupVfx;
    platform::ContentReference clearVfx;
  };

  AudioCatalog audio;
  PrefabCatalog prefabs;
  ThemeCatalog themes;
  VfxCatalog vfx;

  // The class name a data asset gives for this record.
  static constexpr std::string_view kClassName = "ContentCatalog";
};

// One of the 36 named clips: its property name, where the catalog names it and where the
// published audio content keeps it. The catalog field is the property name with a lower-case
// first letter.
struct AudioClipSlot {
  std::string_view property;
  platform::ContentReference ContentCatalog::AudioCatalog::*reference;
  Config::AudioClipPtr AudioContent::*clip;
};
// The 36 clips in declaration and load order.
std::span<const AudioClipSlot> AudioClipSlots();

}  // namespace Quorvel::Content

// Content references in data assets read like the scene field: a key, {"key"}, {"guid"} or null.
template <>
struct platform::detail::JsonCodec<platform::ContentReference> {
  static JsonOutcome Read(const JsonValue& v, platform::ContentReference& out, JsonBindContext& c);
  static bool IsTypeDefault(const platform::ContentReference& r) { return r.runtimeKey.empty(); }
};

template <>
struct platform::JsonSchema<Quorvel::Content::ContentCatalog::AudioCatalog> {
  static void Describe(platform::JsonFields<Quorvel::Content::ContentCatalog::AudioCatalog>& f);
};
template <>
struct platform::JsonSchema<Quorvel::Content::ContentCatalog::PrefabCatalog> {
  static void Describe(platform::JsonFields<Quorvel::Content::ContentCatalog::PrefabCatalog>& f) {
    f.Field("manipulativePrefabs", &Quorvel::Content::ContentCatalog::PrefabCatalog::manipulativePrefabs);
  }
};
template <>
struct platform::JsonSchema<Quorvel::Content::ContentCatalog::ThemeCatalog> {
  static void Describe(platform::JsonFields<Quorvel::Content::ContentCatalog::ThemeCatalog>& f) {
    f.Field("themes", &Quorvel::Content::ContentCatalog::ThemeCatalog::themes);
  }
};
template <>
struct platform::JsonSchema<Quorvel::Content::ContentCatalog::VfxCatalog> {
  static void Describe(platform::JsonFields<Quorvel::Content::ContentCatalog::VfxCatalog>& f) {
    f.Field("pickupVfx", &Quorvel::Content::ContentCatalog::VfxCatalog::pickupVfx)
        .Field("clearVfx", &Quorvel::Content::ContentCatalog::VfxCatalog::clearVfx);
  }
};
template <>
struct platform::JsonSchema<Quorvel::Content::ContentCatalog> {
  static void Describe(platform::JsonFields<Quorvel::Content::ContentCatalog>& f) {
    f.Field("audio", &Quorvel::Content::ContentCatalog::audio)
        .Field("prefabs", &Quorvel::Content::ContentCatalog::prefabs)
        .Field("themes", &Quorvel::Content::ContentCatalog::themes)
        .Field("vfx", &Quorvel::Content::ContentCatalog::vfx);
  }
};
