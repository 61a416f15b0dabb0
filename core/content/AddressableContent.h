#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/config/ConfigTypes.h"
#include "core/config/WorldThemeAsset.h"
#include "platform/base/TextForms.h"

namespace Quorvel::Content {

// The named sound clips of the running activity. A clip that did not load is null.
class AudioContent {
 public:
  // No load sets it: the content carries no counting-phase tutorial voice.
  const Config::AudioClipPtr& CountingPhaseTutorialVo() const { return countingPhaseTutorialVo_; }

  // Mascot.
    Config::AudioClipPtr SfxTobboItch;
    Config::AudioClipPtr SfxTobboJumpNegative;
    Config::AudioClipPtr SfxTobboSqueak03;
    Config::AudioClipPtr SfxTobboLever;
    Config::AudioClipPtr SfxTobboSqueak02;
    Config::AudioClipPtr SfxTobboRaspberryDrop;
    Config::AudioClipPtr SfxTobboSqueak01;
    Config::AudioClipPtr SfxTobboJump;
    Config::AudioClipPtr SfxTobboSniffing;
    Config::AudioClipPtr SfxTobboRaspberryUp;
    Config::AudioClipPtr SfxTobboSqueakShort03;
    Config::AudioClipPtr SfxTobboClap;
    Config::AudioClipPtr SfxTobboFootTap;
    Config::AudioClipPtr SfxTobboSqueakShort02;
    Config::AudioClipPtr SfxTobboSqueakShort01;
  // Play, answers, drop zones and the round flow.
    Config::AudioClipPtr SfxUIPopUp;
    Config::AudioClipPtr SfxObjectCountTap;
    Config::AudioClipPtr SfxObjectDrop;
    Config::AudioClipPtr SfxObjectDropCorrect;
    Config::AudioClipPtr SfxObjectDropIncorrectSurface;
    Config::AudioClipPtr SfxCollisionFloor;
    Config::AudioClipPtr SfxObjectPickUp;
    Config::AudioClipPtr FactorySpawnSfx;
    Config::AudioClipPtr DisappearPoofSfx;
    Config::AudioClipPtr SfxUIAnswerCorrect;
    Config::AudioClipPtr SfxUIAnswerIncorrect;
    Config::AudioClipPtr ConfirmButtonSfx;
    Config::AudioClipPtr SfxUINumberTile;
    Config::AudioClipPtr SfxContainerSpawn;
    Config::AudioClipPtr SfxContainerExit;
    Config::AudioClipPtr SfxObjectCollide;
    Config::AudioClipPtr RoundCompleteSfx;
    Config::AudioClipPtr AllRoundsCompletedSfx;
  // Read by property name only (particle sounds).
    Config::AudioClipPtr SfxBalloonPop01;
    Config::AudioClipPtr SfxBalloonPop02;
    Config::AudioClipPtr SfxBalloonPop03;

  // Clip n speaks the number n. Empty: the content loads no counting voices.
  std::vector<Config::AudioClipPtr> CountingVoClips;

  // Null when index is outside the list.
  Config::AudioClipPtr GetCountingVoClip(int index) const;
  // The clip of one of the 36 properties by its exact name ("SfxObjectCollide"); null for any
  // other name and for a clip that did not load.
  Config::AudioClipPtr GetClipByName(std::string_view propertyName) const;

 private:
  Config::AudioClipPtr countingPhaseTutorialVo_;
};

// The published content of the running activity, looked up by name. Each record is null
// before the content registry has finished and again after the content is released. The
// records only hold what the content system owns: clips as shared handles, templates as weak
// handles. Main thread only.
class AddressableContent {
 public:
  // Object templates by object name, ordinal, ignoring case.
  class PrefabContent {
   public:
    // Ignores a missing template; a later template of the same name replaces the earlier one.
    void Register(const Config::ObjectTemplate& prefab);
    void Clear();
    // False and null for an empty or unknown key.
    bool TryGet(std::string_view key, Config::ObjectTemplate& out) const;
    const std::vector<Config::ObjectTemplate>& All() const { return all_; }

   private:
    std::unordered_map<std::string, Config::ObjectTemplate, platform::CaseInsensitiveHash,
                       platform::CaseInsensitiveEqual>
        prefabs_;
    std::vector<Config::ObjectTemplate> all_;
  };

  // Themes by asset name, ordinal, ignoring case.
  class ThemeContent {
   public:
    using ThemePtr = std::shared_ptr<const Engine::Themes::WorldThemeAsset>;
    void Register(const ThemePtr& theme);
    void Clear();
    bool TryGet(std::string_view key, ThemePtr& out) const;
    std::size_t Count() const { return themes_.size(); }

   private:
    std::unordered_map<std::string, ThemePtr, platform::CaseInsensitiveHash, platform::CaseInsensitiveEqual> themes_;
  };

  // The two effect templates of the manipulatives; null when not loaded.
  class VfxContent {
   public:
    Config::ObjectTemplate PickupVfx;
    Config::ObjectTemplate ClearVfx;
  };

  static std::shared_ptr<AudioContent> Audio;
  static std::shared_ptr<PrefabContent> Prefabs;
  static std::shared_ptr<ThemeContent> Themes;
  static std::shared_ptr<VfxContent> Vfx;

  // Null and false while the matching record is not published.
  static bool TryGetPrefab(std::string_view key, Config::ObjectTemplate& out);
  static bool TryGetTheme(std::string_view key, ThemeContent::ThemePtr& out);
};

}  // namespace Quorvel::Content
