#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/CidRoot.h"
#include "core/config/ConfigTypes.h"
#include "core/config/LevelData.h"
#include "core/config/RoundData.h"

namespace Quorvel {

// Turns a level definition into a LevelData: fills the text table, applies the level settings,
// looks up the theme and templates in the published content, starts every clip load the
// document names and, on request, preloads the audio the first round needs. Main thread only.
class CidConfigLoader {
 public:
  using ClipCallback = std::function<void(Config::AudioClipPtr clip)>;

  // Where clips come from. The content loading and the audio service install these at start-up;
  // a source that is not installed finds nothing (the field stays empty), and a missing preload
  // counts as done at once so the game never waits for audio nobody can fetch.
  struct AudioSources {
    // Loads the clip stored in the content under `key`; null on failure. Keys are only looked up
    // in the loaded catalog, never opened as files.
    std::function<void(const std::string& key, ClipCallback onLoaded)> loadContentClip;
    // Downloads the clip at `url`; null on failure.
    std::function<void(const std::string& url, ClipCallback onLoaded)> downloadClip;
    // Downloads every url and calls back once when each has arrived or failed.
    std::function<void(std::vector<std::string> urls, std::function<void()> onAllDone)> preloadClips;
  };
  static void SetAudioSources(AudioSources sources);
  static const AudioSources& GetAudioSources();

  // The level, or null (with an error line) when no level can be read. Uses the start-document
  // store's parse when it has a level, else reads `json`. onAudioReady runs exactly once when the
  // level's critical audio is ready (before this returns when there is nothing to wait for or
  // preloadAudio is false), and never when the result is null.
  static std::shared_ptr<Config::LevelData> ParseCidJson(std::string_view json, bool preloadAudio,
                                                         std::function<void()> onAudioReady);

  // "" for an empty path; the path itself when it begins with "http" or the base is empty; else
  // base and path joined by exactly one "/".
  static std::string GetFullAudioPath(std::string_view audioPath, std::string_view baseCdnPath);

  // Starts one clip load: from the content by key without an "http" base, else by download.
  // An empty path starts nothing and never calls back.
  static void LoadAudioClip(std::string_view audioPath, std::string_view baseCdnPath, ClipCallback onLoaded);

 private:
  static void ApplyLevelSettings(Config::LevelData& level, const CidRoot& root);
  static void ApplyLevelAudioClips(const std::shared_ptr<Config::LevelData>& level, const CidRoot& root,
                                   const std::string& baseCdnPath);
  static std::vector<std::shared_ptr<Config::RoundData>> BuildRounds(const CidRoot& root,
                                                                     const std::string& baseCdnPath);
  static void PreloadCriticalAudio(const CidRoot& root, const std::string& baseCdnPath,
                                   const std::function<void()>& onAudioReady);
  static void PreloadLevelAudio(const CidRoot& root, const std::string& baseCdnPath);
};

}  // namespace Quorvel
