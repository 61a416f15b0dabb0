#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/config/ConfigTypes.h"

namespace Quorvel::Engine::UI {

// What the answer controls need of the audio service and the published sound content, behind
// one seam: by default the game's AudioManager and AddressableContent::Audio answer; tests
// install a recording backend in their place. Main thread only.
class AnswerAudio {
 public:
  using Clip = Config::AudioClipPtr;
  struct Backend {
    std::function<void(const Clip&, float volume)> playVo;
    std::function<void(const Clip&, float volume)> playSfx;
    // Each clip waits its delay after the previous one has ended; a missing clip is skipped
    // after its delay.
    std::function<void(const std::vector<Clip>&, const std::vector<float>& delays, float volume)> playVoSequence;
    std::function<bool()> isVoPlayingOrQueued;
    // A named clip of the published sound content ("SfxUIAnswerCorrect"); null when absent.
    std::function<Clip(std::string_view name)> contentClip;
    // The content's own counting clip of n; null when absent.
    std::function<Clip(int n)> contentCountingClip;
  };

  static void Install(Backend backend);
  // Back to the game's audio service.
  static void Uninstall();
  static bool HasInstalledBackend();

  // A missing clip or a missing backend plays nothing.
  static void PlayVo(const Clip& clip, float volume = 1.0f);
  static void PlaySfx(const Clip& clip, float volume = 1.0f);
  static void PlayVoSequence(const std::vector<Clip>& clips, const std::vector<float>& delays, float volume = 1.0f);
  static bool IsVoPlayingOrQueued();
  static Clip ContentClip(std::string_view name);
  static Clip ContentCountingClip(int n);
};

}  // namespace Quorvel::Engine::UI
