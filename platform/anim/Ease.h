#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The standard (Penner) ease curves. Back overshoots by 1.70158 (1.70158 × 1.525 in InOutBack).
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in 0..1; t <= 0 gives exactly 0 and t >= 1 exactly 1, so a tween ends
// on its target. Back and Elastic leave 0..1 in between.
float EvaluateEase(Ease ease, float t);
// The enumerator's name, "OutCubic"; "" for a value outside the enumeration.
std::string_view EaseName(Ease ease);
// Reads a name case-insensitively ("outcubic"); none for an unknown name.
std::optional<Ease> ParseEase(std::string_view name);
// Lets ease fields in content be written by name ("OutCubic") or number.
void RegisterEaseNames();

}  // namespace platform
