/*
 * Turns linear progress into eased progress, and ease values into names and back. EvaluateEase
 * settles both ends itself and passes only the open range between 0 and 1 to the curve formulas,
 * which work in double and are narrowed to float at the end. Name lookup, parsing and registration
 * all read one table, so a name added there reaches all three. Nothing here keeps mutable state.
 */
#include "platform/anim/Ease.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/TextForms.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;

// The size is written out: an extra entry fails to compile, but a missing one leaves a pair with
// an empty name, which the loops below would still visit.
constexpr std::array<std::pair<Ease, std::string_view>, 31> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},         {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},         {Ease::OutQuad, "OutQuad"},         {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},       {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},       {Ease::OutQuart, "OutQuart"},       {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},       {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},         {Ease::OutExpo, "OutExpo"},         {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},         {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},         {Ease::OutBack, "OutBack"},         {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"},   {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},     {Ease::OutBounce, "OutBounce"},     {Ease::InOutBounce, "InOutBounce"},
}};

// Four parabolas of the same steepness, each shifted to its own centre and raised so that
// neighbours meet at 1. Since n is d squared, the first reaches n / (d * d) = 1 at t = 1 / d. At t
// = 0.5 the second applies: t becomes about -0.0455, giving 0.015625 + 0.75 = 0.765625.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// Expects t strictly between 0 and 1. Outside that range the Circ roots can turn negative and
// yield NaN, and at t = 0 InExpo would give 2^-10, not 0.
double Evaluate(Ease ease, double t) {
  // Angular factors of the sine: one swing takes 3 / 10 = 0.3 of t in the single curves and 4.5 /
  // 20 = 0.225 in InOutElastic.
  const double elastic = 2 * kPi / 3, elasticInOut = 2 * kPi / 4.5;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // InOut curves join two mirrored halves at 0.5: here t = 0.25 gives 0.125 and t = 0.75 gives
    // 0.875.
    case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3);
    case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::InQuart: return std::pow(t, 4);
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4);
    case Ease::InOutQuart: return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
    case Ease::InQuint: return std::pow(t, 5);
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5);
    case Ease::InOutQuint: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
    case Ease::InExpo: return std::pow(2, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo: return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
    // Negative until t reaches kBack / (kBack + 1), about 0.63, which is the pull backwards before
    // the move.
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 + (kBack + 1) * std::pow(t - 1, 3) + kBack * std::pow(t - 1, 2);
    case Ease::InOutBack:
      return t < 0.5 ? (std::pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                     : (std::pow(2 * t - 2, 2) * ((kBackInOut + 1) * (2 * t - 2) + kBackInOut) + 2) / 2;
    case Ease::InElastic: return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * elastic);
    case Ease::OutElastic: return std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * elastic) + 1;
    case Ease::InOutElastic:
      return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * elasticInOut)) / 2
                     : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * elasticInOut)) / 2 + 1;
    // The In form is the Out form turned around in both time and value, so the bounce constants
    // exist once.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enumeration, which then behaves as Linear.
  return t;
}

}  // namespace

// The first test is negated so that NaN also returns 0 and never reaches the formulas.
float EvaluateEase(Ease ease, float t) {
  // The ends are pinned: Expo and Elastic only approach them, and float rounding misses them.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return static_cast<float>(Evaluate(ease, t));
}

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view EaseName(Ease ease) {
  for (const auto& [e, name] : kNames) {
    if (e == ease) return name;
  }
  return {};
}

std::optional<Ease> ParseEase(std::string_view name) {
  for (const auto& [e, n] : kNames) {
    if (EqualsIgnoreCase(n, name)) return e;
  }
  return std::nullopt;
}

void RegisterEaseNames() {
  std::vector<std::pair<std::string, Ease>> entries;
  for (const auto& [e, name] : kNames) entries.emplace_back(std::string(name), e);
  ComponentRegistry::RegisterEnum<Ease>(std::move(entries));
}

}  // namespace platform
