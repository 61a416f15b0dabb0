/*
 * Turns a CID document into a LevelData with its rounds and starts loading its audio. ParseCidJson
 * drives the work: it obtains the parsed root, hands the texts to LocalizedText, fills in
 * settings, clips and rounds, then preloads audio if asked. Level and rounds are shared records
 * because clip callbacks write into them, possibly after the level has been returned. Fetching is
 * left to the functions in the static AudioSources, so these are to be set before parsing. Many
 * absent or out-of-range values get a default; only an unusable document yields null.
 */
#include "core/config/CidConfigLoader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/config/CidWrapper.h"
#include "core/config/LocalizedText.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"
#include "host/activity/ActivityPayloadStore.h"
#include "platform/base/Log.h"
#include "platform/base/TextForms.h"
#include "platform/base/Time.h"

namespace Quorvel {

using Config::AudioClipPtr;
using Config::LevelData;
using Config::RoundData;

namespace {

// A function-local static is built on first use, so the sources can be set from anywhere without
// depending on the order of static initialisation.
CidConfigLoader::AudioSources& Sources() {
  static CidConfigLoader::AudioSources sources;
  return sources;
}

// Only the prefix is tested, so "https" passes as well. The answer decides between downloading
// clips and loading them as content, and whether anything is preloaded.
bool IsHttpBase(std::string_view base) { return !base.empty() && base.starts_with("http"); }

// Values beyond the range of int stop at its ends: 3000000000 becomes 2147483647 instead of
// wrapping to a negative number.
int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An absent, zero or negative count means one: -2 gives 1, 4 stays 4.
int CountOrOne(const std::optional<int>& count) { return count && *count >= 1 ? *count : 1; }

// A clip load whose callback stores what arrives (also nothing) into a field of a shared
// record; the callback keeps the record alive until it has run.
template <class Owner>
void LoadInto(const std::shared_ptr<Owner>& owner, AudioClipPtr Owner::*field, const std::string& path,
              const std::string& base) {
  // For an empty path LoadAudioClip returns without calling back, so the field keeps the value it
  // had.
  CidConfigLoader::LoadAudioClip(path, base, [owner, field](AudioClipPtr clip) { (*owner).*field = std::move(clip); });
}

// Round texts in table order: document field, key prefix.
struct RoundTextKey {
  std::string CidRound::*field;
  const char* prefix;
};
// The prefix and the round's index form the text key. BuildRounds looks up "round_target_text_"
// plus the index, so that prefix has to stay the same in both places.
constexpr RoundTextKey kRoundTexts[] = {
    {&CidRound::round_target_text, "round_target_text"},
    {&CidRound::text_round, "text_round"},
    {&CidRound::text_correct, "text_correct"},
    {&CidRound::text_try_again, "text_try_again"},
    {&CidRound::text_not_right, "text_not_right"},
    {&CidRound::text_answer_is, "text_answer_is"},
    {&CidRound::text_select_number_prompt, "text_select_number_prompt"},
    {&CidRound::text_select_number_equation_prompt, "text_select_number_equation_prompt"},
    {&CidRound::text_counting_phase_tutorial, "text_counting_phase_tutorial"},
    {&CidRound::text_round_complete, "text_round_complete"},
};

// Level texts come first, then those of each round, keyed by position: text_correct of the third
// round becomes "text_correct_2". Empty texts add no entry.
std::vector<std::optional<CidTextEntry>> BuildTextEntries(const CidRoot& root) {
  std::vector<std::optional<CidTextEntry>> entries;
  if (root.level_data) entries = root.level_data->localized_texts;
  for (std::size_t i = 0; i < root.rounds.size(); ++i) {
    const auto& round = root.rounds[i];
    if (!round) continue;  // skipped, but its index still counts
    for (const auto& text : kRoundTexts) {
      const std::string& value = (*round).*text.field;
      if (!value.empty()) entries.push_back(CidTextEntry{fmt::format("{}_{}", text.prefix, i), value});
    }
  }
  return entries;
}

void AddFullPath(std::vector<std::string>& list, const std::string& path, const std::string& base) {
  auto full = CidConfigLoader::GetFullAudioPath(path, base);
  if (!full.empty()) list.push_back(std::move(full));
}

Config::SpawnItem BuildSpawnItem(const CidManipulative& cid) {
  Config::SpawnItem item;
  // The name prefers "key", while the prefab lookup below prefers "prefab_key": with key "apple"
  // and prefab_key "apple_red" the item is called "apple" but shows the prefab "apple_red".
  item.manipulativeName = !cid.key.empty() ? cid.key : cid.prefab_key.value_or(std::string());
  item.count = CountOrOne(cid.count);
  item.useRandomSpawn = true;
  // The result of the lookup is not checked, so an item whose prefab is not found still joins the
  // round under its name and count.
  if (Content::ContentRegistry::IsInitialized()) {
    // An empty "prefab_key" is looked up as it stands; only a missing one falls back to "key".
    const std::string& contentKey = cid.prefab_key ? *cid.prefab_key : cid.key;
    Content::AddressableContent::TryGetPrefab(contentKey, item.prefab);
  }
  return item;
}

Config::DropZoneConfig BuildDropZoneConfig(const CidDropZoneConfig& cid) {
  Config::DropZoneConfig config;
  config.validManipulativeNames = cid.valid_manipulative_names;
  // Null entries are dropped, and an entry without a usable count stands for one object.
  for (const auto& entry : cid.prefilled_manipulatives) {
    if (!entry) continue;
    config.prefilledManipulatives.push_back(Config::PrefilledManipulative{entry->key, CountOrOne(entry->count)});
  }
  config.zoneName = cid.zone_name;
  config.isEnabled = cid.is_enabled;
  return config;
}

}  // namespace

void CidConfigLoader::SetAudioSources(AudioSources sources) { Sources() = std::move(sources); }
const CidConfigLoader::AudioSources& CidConfigLoader::GetAudioSources() { return Sources(); }

// A path that starts with "http", or one without a base, is returned as it is. Otherwise all
// slashes at the joint are reduced to one: base "cdn//" and path "/vo/one.ogg" give
// "cdn/vo/one.ogg". An empty path gives an empty result, which callers take as nothing to load.
std::string CidConfigLoader::GetFullAudioPath(std::string_view audioPath, std::string_view baseCdnPath) {
  if (audioPath.empty()) return {};
  if (audioPath.starts_with("http") || baseCdnPath.empty()) return std::string(audioPath);
  std::string_view base = baseCdnPath;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string_view path = audioPath;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string full;
  full.reserve(base.size() + 1 + path.size());
  full.append(base).append("/").append(path);
  return full;
}

// The base alone picks the source, whatever the path looks like. The callback is dropped without
// being run when the path is empty or the chosen source is not set, so callers must not count on
// it.
void CidConfigLoader::LoadAudioClip(std::string_view audioPath, std::string_view baseCdnPath, ClipCallback onLoaded) {
  if (audioPath.empty()) return;
  std::string full = GetFullAudioPath(audioPath, baseCdnPath);
  if (full.empty()) return;
  const auto& sources = Sources();
  if (!IsHttpBase(baseCdnPath)) {
    if (sources.loadContentClip) sources.loadContentClip(full, std::move(onLoaded));
    return;
  }
  if (sources.downloadClip) sources.downloadClip(full, std::move(onLoaded));
}

// Returns null only when no root can be obtained, and then onAudioReady is not called. Later
// problems, such as an absent checkmark or failed validation, are logged and the level is still
// returned.
std::shared_ptr<LevelData> CidConfigLoader::ParseCidJson(std::string_view json, bool preloadAudio,
                                                         std::function<void()> onAudioReady) {
  std::shared_ptr<const CidRoot> root;
  std::string base;
  // A document already parsed in the store wins, and the json argument is then not even looked at.
  if (!ActivityBridge::ActivityPayloadStore::TryGetParsed(root, base)) {
    if (json.empty()) {
      platform::Log::Error("CidConfigLoader: Received empty CID JSON");
      return nullptr;
    }
    auto read = CidWrapper::ReadDocument(json);
    if (!read.ok) {
      platform::Log::Error("CidConfigLoader: Failed to parse CID JSON: " + read.error);
      return nullptr;
    }
    if (!read.root) {
      platform::Log::Error("CidConfigLoader: CID root parsed to null");
      return nullptr;
    }
    root = std::move(read.root);
    base = std::move(read.baseCdnPath);
  }

  // Shared from the start, since the clip callbacks registered below keep the level alive until
  // they have run.
  auto level = std::make_shared<LevelData>();
  if (!root->level_theme_key.empty() && Content::ContentRegistry::IsInitialized()) {
    Content::AddressableContent::ThemeContent::ThemePtr theme;
    if (Content::AddressableContent::TryGetTheme(root->level_theme_key, theme)) level->worldThemeAsset = theme;
  }

  auto entries = BuildTextEntries(*root);
  // Has to come before BuildRounds, which reads the objective descriptions back through
  // LocalizedText::Get.
  LocalizedText::InitializeFromCid(entries);

  ApplyLevelSettings(*level, *root);

  auto checkmark = Content::ContentRegistry::CheckmarkPrefab();
  if (Content::ContentRegistry::IsInitialized() && checkmark)
    level->checkMarkPrefab = checkmark;
  else
    platform::Log::Error("CidConfigLoader: Checkmark prefab not pre-loaded by ContentRegistry");

  ApplyLevelAudioClips(level, *root, base);

  auto rounds = BuildRounds(*root, base);
  level->rounds = std::move(rounds);
  level->numberOfRounds = static_cast<int>(std::min<std::size_t>(level->rounds.size(), std::numeric_limits<int>::max()));

  // Exactly once, whatever the preload does with it.
  auto pending = std::make_shared<std::function<void()>>(std::move(onAudioReady));
  auto ready = [pending] {
    if (!*pending) return;
    // The stored function is emptied before it is called, so a second call, even one made from
    // inside fn, finds nothing to run.
    auto fn = std::exchange(*pending, nullptr);
    fn();
  };
  if (preloadAudio) {
    // Only the critical clips hold back ready; the rest of the level's audio is requested
    // afterwards and nobody waits for it.
    PreloadCriticalAudio(*root, base, ready);
    PreloadLevelAudio(*root, base);
  } else {
    // Without preloading, the callback runs here, before the caller has received the level.
    ready();
  }

  std::string message;
  if (!level->IsValid(message)) platform::Log::Warning("CidConfigLoader: Level validation failed: " + message);
  return level;
}

void CidConfigLoader::ApplyLevelSettings(LevelData& level, const CidRoot& root) {
  using Config::LearningObjectiveType;
  using Config::PlayerDifficultyLevel;
  // These values stand when the document has no level block.
  level.playerInputInterfaceType = Config::PlayerInputType::SingleNumber;
  level.enableDropZoneCounts = true;
  level.learningObjectiveType = LearningObjectiveType::Counting;
  level.playerDifficultyLevel = PlayerDifficultyLevel::PK;
  if (!root.level_data) return;
  const auto& block = *root.level_data;
  // The binder only yields defined enumerators, so any value present is a known one.
  level.learningObjectiveType = block.learning_objective.value_or(LearningObjectiveType::Counting);
  level.playerDifficultyLevel = block.difficulty.value_or(PlayerDifficultyLevel::PK);
  // Derived from the objective and the difficulty, so both must be set before this line.
  level.playerInputInterfaceType =
      LevelData::GetRecommendedInputType(level.learningObjectiveType, level.playerDifficultyLevel);
  // A value in the document wins, also an explicit false; only an absent one is worked out from
  // objective and difficulty.
  level.enableDropZoneCounts =
      block.show_drop_zone_counts
          ? *block.show_drop_zone_counts
          : LevelData::ShouldEnableDropZoneCounts(level.learningObjectiveType, level.playerDifficultyLevel);
}

void CidConfigLoader::ApplyLevelAudioClips(const std::shared_ptr<LevelData>& level, const CidRoot& root,
                                           const std::string& base) {
  // The background music belongs to the root, so it is loaded even when there is no level block.
  LoadInto(level, &LevelData::bgmGameplay, root.bgm_audio_path, base);
  if (!root.level_data) return;
  const auto& block = *root.level_data;
  LoadInto(level, &LevelData::allRoundsCompletedVo, block.all_rounds_complete_vo_audio_path, base);
  if (block.counting_vo_clips.empty()) return;
  // All slots exist as null before the first load starts, so clips may arrive in any order and
  // still land at their own index; one that fails leaves its slot null.
  level->countingVoClips.assign(block.counting_vo_clips.size(), nullptr);
  for (std::size_t i = 0; i < block.counting_vo_clips.size(); ++i) {
    LoadAudioClip(block.counting_vo_clips[i], base, [level, i](AudioClipPtr clip) {
      // The slots were sized when the loads started; a clip never lands outside them.
      if (clip && i < level->countingVoClips.size()) level->countingVoClips[i] = std::move(clip);
    });
  }
}

// Gives one round for each slot of the document, in the same order, and starts the clip loads of
// each. Clips are written into the round itself, so the callbacks hold the round and not the
// level.
std::vector<std::shared_ptr<RoundData>> CidConfigLoader::BuildRounds(const CidRoot& root, const std::string& base) {
  std::vector<std::shared_ptr<RoundData>> rounds;
  rounds.reserve(root.rounds.size());
  for (std::size_t i = 0; i < root.rounds.size(); ++i) {
    auto round = std::make_shared<RoundData>();
    round->roundIndex = ClampToInt(static_cast<std::int64_t>(i));
    const auto& slot = root.rounds[i];
    // A null slot still becomes a round, to keep positions in step with the text keys: in a list
    // of A, null, B, round B keeps index 2 and finds "round_target_text_2".
    if (!slot) {
      round->tenFrameTarget = 0;
      rounds.push_back(std::move(round));
      continue;
    }
    const CidRound& cid = *slot;
    round->objectSpawnType = Config::ObjectSpawnType::AppearRandom;

    for (const auto& item : cid.target_items)
      if (item) round->manipulatives.push_back(BuildSpawnItem(*item));

    round->dropZoneLayoutType = cid.drop_zone_layout;
    // The custom count matters only for the Custom layout: Custom with 3 gives 3, another layout
    // with 3 gives 1, and so does Custom with 0.
    round->customDropZoneCount =
        cid.drop_zone_layout == Config::DropZoneLayoutType::Custom && cid.custom_drop_zone_count &&
                *cid.custom_drop_zone_count >= 1
            ? *cid.custom_drop_zone_count
            : 1;

    std::int64_t prefilled = 0;  // 64 bits: counts from the document are unbounded
    for (const auto& config : cid.drop_zone_configs) {
      if (!config) continue;
      round->dropZoneConfigs.emplace_back(BuildDropZoneConfig(*config));
      // Sums the counts after their defaults were applied, so entries of 2 and of no count add up
      // to 3.
      for (const auto& entry : round->dropZoneConfigs.back()->prefilledManipulatives) prefilled += entry.count;
    }
    // With nothing prefilled, both fields keep the defaults of RoundData.
    if (prefilled > 0) {
      round->startWithObjectsInDropZone = true;
      round->startObjectsCount = ClampToInt(prefilled);
    }

    LoadInto(round, &RoundData::preIntroVoClip, cid.pre_intro_vo_clip_audio_path, base);
    LoadInto(round, &RoundData::introVoClip, cid.intro_vo_clip_audio_path, base);
    LoadInto(round, &RoundData::inactivityNudgeVoClip, cid.inactivity_nudge_vo_clip_audio_path, base);
    LoadInto(round, &RoundData::correctVo, cid.correct_vo_clip_audio_path, base);
    LoadInto(round, &RoundData::incorrectAnswerVoTryAgain, cid.incorrect_vo_try_again_audio_path, base);
    LoadInto(round, &RoundData::incorrectAnswerVoNotRight, cid.incorrect_vo_not_right_audio_path, base);
    LoadInto(round, &RoundData::incorrectAnswerVoAnswer, cid.incorrect_vo_answer_audio_path, base);
    LoadInto(round, &RoundData::equationAlreadyCreatedVo, cid.equation_already_created_vo_audio_path, base);
    LoadInto(round, &RoundData::roundCompleteVo, cid.round_complete_vo_audio_path, base);
    LoadInto(round, &RoundData::countingPhaseVo, cid.counting_phase_vo, base);
    LoadInto(round, &RoundData::solveEquationVo, cid.solve_equation_vo, base);
    LoadInto(round, &RoundData::tapCorrectVo, cid.tap_correct_vo, base);

    round->targetCount = std::max(cid.target_count, 0);
    round->countAcrossAllDropZones = cid.count_across_zones.value_or(false);
    // A string without '?' is reported but kept, so the round still carries it.
    if (!cid.equation_string.empty()) {
      round->equationString = cid.equation_string;
      if (cid.equation_string.find('?') == std::string::npos)
        platform::Log::Error("CidConfigLoader: Invalid equation_string '" + cid.equation_string +
                             "' - equation strings must contain at least one '?' for user input");
    }
    round->anyPrefabIsValid = cid.any_prefab_is_valid;
    round->forcedEvenDistribution = cid.forced_even_distribution.value_or(false);
    round->showEmptyDots = cid.show_empty_dots;
    round->basicOperationMode = cid.basic_operation_mode;
    round->targetDelta = cid.target_delta.value_or(0);
    // Held between 0 and 10: 14 becomes 10, while 0, a negative or an absent value becomes 0.
    round->tenFrameTarget =
        cid.ten_frame_target && *cid.ten_frame_target >= 1 ? std::min(*cid.ten_frame_target, 10) : 0;
    round->initialCountForObjectsInDropZone =
        cid.initial_count_for_objects_in_drop_zone && *cid.initial_count_for_objects_in_drop_zone >= 0
            ? *cid.initial_count_for_objects_in_drop_zone
            : 0;
    rounds.push_back(std::move(round));
  }
  // The index stored in each round rebuilds the key made by BuildTextEntries; the description
  // already there is passed as the fallback.
  for (const auto& round : rounds)
    round->objectiveDescription =
        LocalizedText::Get(fmt::format("round_target_text_{}", round->roundIndex), round->objectiveDescription);
  return rounds;
}

// Gathers the background music and the first round's two intro clips. Each path out of here either
// calls onAudioReady or hands it to the preload, since the caller may be holding the game's start
// for it.
void CidConfigLoader::PreloadCriticalAudio(const CidRoot& root, const std::string& base,
                                           const std::function<void()>& onAudioReady) {
  // Without an http base there is nothing to download, so the wait ends at once.
  if (!IsHttpBase(base)) {
    onAudioReady();
    return;
  }
  std::vector<std::string> urls;
  AddFullPath(urls, root.bgm_audio_path, base);
  // The first slot may be null, in which case only the music is waited for.
  if (!root.rounds.empty() && root.rounds.front()) {
    AddFullPath(urls, root.rounds.front()->pre_intro_vo_clip_audio_path, base);
    AddFullPath(urls, root.rounds.front()->intro_vo_clip_audio_path, base);
  }
  if (urls.empty()) {
    onAudioReady();
    return;
  }
  platform::Log::Info("CidConfigLoader: Waiting on {} critical audio clip(s) before game start", urls.size());
  const auto& preload = Sources().preloadClips;
  if (!preload) {
    // Nobody can fetch the clips: a failed download also counts as done.
    onAudioReady();
    return;
  }
  preload(std::move(urls), onAudioReady);
}

// Requests the clips of the whole level, including those already asked for as critical. It takes
// no callback, as its end is only logged.
void CidConfigLoader::PreloadLevelAudio(const CidRoot& root, const std::string& base) {
  if (!IsHttpBase(base)) return;
  std::vector<std::string> urls;
  // The music is listed here only when there is a level block, unlike in PreloadCriticalAudio.
  if (root.level_data) {
    const auto& block = *root.level_data;
    AddFullPath(urls, root.bgm_audio_path, base);
    AddFullPath(urls, block.all_rounds_complete_vo_audio_path, base);
    AddFullPath(urls, block.tap_correct_vo, base);
    for (const auto& clip : block.counting_vo_clips) AddFullPath(urls, clip, base);
  }
  for (const auto& slot : root.rounds) {
    if (!slot) continue;
    const CidRound& r = *slot;
    for (const std::string* path :
         {&r.pre_intro_vo_clip_audio_path, &r.intro_vo_clip_audio_path, &r.inactivity_nudge_vo_clip_audio_path,
          &r.correct_vo_clip_audio_path, &r.incorrect_vo_not_right_audio_path, &r.incorrect_vo_try_again_audio_path,
          &r.incorrect_vo_answer_audio_path, &r.equation_already_created_vo_audio_path,
          &r.round_complete_vo_audio_path, &r.counting_phase_vo, &r.solve_equation_vo, &r.tap_correct_vo})
      AddFullPath(urls, *path, base);
  }
  if (urls.empty()) return;
  // Taken before urls is moved into the preload, because the message and the callback still need
  // the number.
  const std::size_t count = urls.size();
  platform::Log::Info("CidConfigLoader: Background preloading {} audio clips", count);
  const auto& preload = Sources().preloadClips;
  if (!preload) return;
  const double started = platform::Time::RealtimeSinceStartup();
  // Captures by value, since the callback may run long after this function has returned.
  preload(std::move(urls), [count, started] {
    double elapsedMs = (platform::Time::RealtimeSinceStartup() - started) * 1000.0;
    platform::Log::Info("CidConfigLoader: Background audio preloading of {} clips completed in {}ms", count,
                        platform::FormatShortest(elapsedMs));
  });
}

}  // namespace Quorvel
