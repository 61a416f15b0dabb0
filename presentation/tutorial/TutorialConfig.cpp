/*
 * Turns JSON into a TutorialConfig and answers placement lookups on it. A map from key to reader
 * is built around one config object, and ReadObject walks the JSON, sending each value to the
 * reader that writes the matching field. The first failure stops the walk, and each level puts its
 * key or index in front of the error text. Content records and settings written inline in a scene
 * both end up in FromJson, so they share one format.
 */
#include "presentation/tutorial/TutorialConfig.h"

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/content/DataAsset.h"
#include "platform/render/RenderFields.h"

using namespace platform;
using Quorvel::Engine::Themes::SameTheme;
using Quorvel::Engine::Themes::WorldThemeAsset;

namespace Quorvel::Tutorial {

namespace {

// A settings record holds no object references; one in its JSON is refused.
class NoReferences final : public FieldReader {
 public:
  // Answers at once with null, so no assignment is left waiting after the read.
  void DeferObjectReference(const nlohmann::json&, std::function<void(SceneObject*)> assign) override {
    assign(nullptr);
  }
};

using Reader = std::function<bool(const nlohmann::json&, std::string&)>;

// The reader keeps a reference to target, so it must not outlive the object that holds the field.
// The same goes for the other reader factories here.
template <class T>
Reader Value(T& target) {
  return [&target](const nlohmann::json& v, std::string& error) {
    NoReferences refs;
    return FieldCodec<T>::Read(v, target, refs, error);
  };
}

Reader MaterialValue(std::shared_ptr<Material>& target) {
  return [&target](const nlohmann::json& v, std::string& error) { return ReadMaterial(v, target, error); };
}

Reader EaseValue(Ease& target) {
  return [&target](const nlohmann::json& v, std::string& error) {
    // Accepts a name or an integer. An integer counts as valid only when EaseName has a non-empty
    // name for it, which keeps undefined enum values out of the settings.
    if (v.is_string()) {
      if (auto ease = ParseEase(v.get_ref<const std::string&>())) return target = *ease, true;
    } else if (v.is_number_integer() && !EaseName(static_cast<Ease>(v.get<int>())).empty()) {
      return target = static_cast<Ease>(v.get<int>()), true;
    }
    return error = "unknown ease " + v.dump(), false;
  };
}

Reader EndConditionValue(TutorialEndCondition& target) {
  return [&target](const nlohmann::json& v, std::string& error) {
    static const std::pair<const char*, TutorialEndCondition> kNames[] = {
        {"OnUserTouch", TutorialEndCondition::OnUserTouch},
        {"OnCorrectDrop", TutorialEndCondition::OnCorrectDrop},
        {"OnAnyDrop", TutorialEndCondition::OnAnyDrop},
        {"Manual", TutorialEndCondition::Manual}};
    for (auto& [name, value] : kNames) {
      // Names match without regard to case and integers match the enum value, so "onanydrop" and 2
      // both give OnAnyDrop. A fraction such as 2.0 is not an integer in JSON terms and is
      // refused.
      if ((v.is_string() && detail::EqualsNoCase(v.get_ref<const std::string&>(), name)) ||
          (v.is_number_integer() && v.get<long long>() == static_cast<long long>(value)))
        return target = value, true;
    }
    return error = "unknown end condition " + v.dump(), false;
  };
}

// Fields read before a failure stay written, so callers must drop the target when this returns
// false. Keys missing from the JSON are not reported.
bool ReadObject(const nlohmann::json& v, const std::map<std::string, Reader>& fields, std::string& error) {
  if (!v.is_object()) return error = "expected an object", false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto field = fields.find(it.key());
    if (field == fields.end()) return error = "unknown field '" + it.key() + "'", false;
    // Prefixes add up from the inside out: a bad value in the second theme entry reads
    // "themePositions: [1] twoZonePosition: ...".
    if (!field->second(it.value(), error)) return error = it.key() + ": " + error, false;
  }
  return true;
}

// The four placements, under the same names in the settings and in each theme entry.
template <class R>
void AddPlacements(std::map<std::string, Reader>& f, R& r) {
  // Used for both TutorialConfig and ThemePositionData, so R must have all twelve members under
  // these names.
  f["singleZonePosition"] = Value(r.singleZonePosition);
  f["singleZoneRotation"] = Value(r.singleZoneRotation);
  f["singleZoneBackgroundMaterial"] = MaterialValue(r.singleZoneBackgroundMaterial);
  f["twoZonePosition"] = Value(r.twoZonePosition);
  f["twoZoneRotation"] = Value(r.twoZoneRotation);
  f["twoZoneBackgroundMaterial"] = MaterialValue(r.twoZoneBackgroundMaterial);
  f["twoZoneLeftPosition"] = Value(r.twoZoneLeftPosition);
  f["twoZoneLeftRotation"] = Value(r.twoZoneLeftRotation);
  f["twoZoneLeftBackgroundMaterial"] = MaterialValue(r.twoZoneLeftBackgroundMaterial);
  f["twoZoneRightPosition"] = Value(r.twoZoneRightPosition);
  f["twoZoneRightRotation"] = Value(r.twoZoneRightRotation);
  f["twoZoneRightBackgroundMaterial"] = MaterialValue(r.twoZoneRightBackgroundMaterial);
}

bool ReadTheme(const nlohmann::json& v, std::shared_ptr<const WorldThemeAsset>& out, std::string& error) {
  if (v.is_null()) return out.reset(), true;
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) return error = "expected a theme name", false;
  // Builds a new asset from the name alone. Its pointer therefore differs from the one the game
  // holds, which is why lookups go through SameTheme.
  out = std::make_shared<const WorldThemeAsset>(v.get<std::string>());
  return true;
}

// {"themeAsset": "<theme name>", placements...}
Reader ThemePositionsValue(std::vector<ThemePositionData>& target) {
  return [&target](const nlohmann::json& v, std::string& error) {
    if (!v.is_array()) return error = "expected a list", false;
    // Sized up front because the readers below hold references to its elements; growing the list
    // during the loop could move them.
    std::vector<ThemePositionData> list(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::map<std::string, Reader> f;
      f["themeAsset"] = [&entry = list[i]](const nlohmann::json& t, std::string& e) {
        return ReadTheme(t, entry.themeAsset, e);
      };
      AddPlacements(f, list[i]);
      if (!ReadObject(v[i], f, error)) return error = "[" + std::to_string(i) + "] " + error, false;
    }
    // Replaced only after all entries have been read, so a failed list leaves the old one in
    // place.
    target = std::move(list);
    return true;
  };
}

// The keys are the record format: renaming one makes existing records fail as unknown fields. A
// setting added to TutorialConfig cannot be set from JSON until it has a line here.
std::map<std::string, Reader> SettingsFields(TutorialConfig& c) {
  std::map<std::string, Reader> f;
  f["enableTutorial"] = Value(c.enableTutorial);
  f["debugMode"] = Value(c.debugMode);
  f["startingTutorialDelay"] = Value(c.startingTutorialDelay);
  f["countingPhaseDelay"] = Value(c.countingPhaseDelay);
  f["inactivityTimeout"] = Value(c.inactivityTimeout);
  f["objectiveInactivityDelay"] = Value(c.objectiveInactivityDelay);
  f["countingInactivityDelay"] = Value(c.countingInactivityDelay);
  f["dragGuidanceEndCondition"] = EndConditionValue(c.dragGuidanceEndCondition);
  f["reverseDragGuidanceEndCondition"] = EndConditionValue(c.reverseDragGuidanceEndCondition);
  f["countingPhaseEndCondition"] = EndConditionValue(c.countingPhaseEndCondition);
  f["arrowAndPreviewDelay"] = Value(c.arrowAndPreviewDelay);
  f["helpingHandAppearDelay"] = Value(c.helpingHandAppearDelay);
  f["countingHelpingHandDelay"] = Value(c.countingHelpingHandDelay);
  f["enablePreviewPulse"] = Value(c.enablePreviewPulse);
  f["pulseIntensity"] = Value(c.pulseIntensity);
  f["pulseDuration"] = Value(c.pulseDuration);
  f["arrowOscillationHeight"] = Value(c.arrowOscillationHeight);
  f["arrowOscillationDuration"] = Value(c.arrowOscillationDuration);
  f["arrowEaseType"] = EaseValue(c.arrowEaseType);
  f["backgroundScaleInDuration"] = Value(c.backgroundScaleInDuration);
  f["backgroundScaleInEase"] = EaseValue(c.backgroundScaleInEase);
  f["themePositions"] = ThemePositionsValue(c.themePositions);
  AddPlacements(f, c);
  f["dragFadeInDuration"] = Value(c.dragFadeInDuration);
  f["dragFadeOutDuration"] = Value(c.dragFadeOutDuration);
  f["dragMoveDuration"] = Value(c.dragMoveDuration);
  f["dragMoveEase"] = EaseValue(c.dragMoveEase);
  f["dragPauseDuration"] = Value(c.dragPauseDuration);
  f["punchIntensity"] = Value(c.punchIntensity);
  f["punchDuration"] = Value(c.punchDuration);
  f["punchVibrato"] = Value(c.punchVibrato);
  f["punchElasticity"] = Value(c.punchElasticity);
  f["rotationAngle"] = Value(c.rotationAngle);
  f["rotationDuration"] = Value(c.rotationDuration);
  f["tapPositionOffset"] = Value(c.tapPositionOffset);
  f["dragRotation"] = Value(c.dragRotation);
  f["tapRotation"] = Value(c.tapRotation);
  f["reverseDragHandDestination"] = Value(c.reverseDragHandDestination);
  return f;
}

}  // namespace

std::optional<ThemePositionData> TutorialConfig::GetThemePositionData(
    const std::shared_ptr<const WorldThemeAsset>& theme) const {
  if (!theme) return std::nullopt;
  // List order matters when two entries name the same theme, as the earlier one wins. Entries
  // without a theme are skipped, and the caller gets a copy.
  for (const ThemePositionData& entry : themePositions)
    if (entry.themeAsset && SameTheme(entry.themeAsset, theme)) return entry;
  return std::nullopt;
}

ThemePositionData TutorialConfig::GetFallbackPositionData() const {
  // themeAsset stays null, which marks the result as belonging to no theme. A placement added to
  // the struct must be copied here too, or the fallback would silently give its default.
  ThemePositionData data;
  data.singleZonePosition = singleZonePosition;
  data.singleZoneRotation = singleZoneRotation;
  data.singleZoneBackgroundMaterial = singleZoneBackgroundMaterial;
  data.twoZonePosition = twoZonePosition;
  data.twoZoneRotation = twoZoneRotation;
  data.twoZoneBackgroundMaterial = twoZoneBackgroundMaterial;
  data.twoZoneLeftPosition = twoZoneLeftPosition;
  data.twoZoneLeftRotation = twoZoneLeftRotation;
  data.twoZoneLeftBackgroundMaterial = twoZoneLeftBackgroundMaterial;
  data.twoZoneRightPosition = twoZoneRightPosition;
  data.twoZoneRightRotation = twoZoneRightRotation;
  data.twoZoneRightBackgroundMaterial = twoZoneRightBackgroundMaterial;
  return data;
}

std::shared_ptr<TutorialConfig> TutorialConfig::FromJson(const nlohmann::json& value, std::string& error) {
  auto config = std::make_shared<TutorialConfig>();
  try {
    // Conversions in the JSON library report trouble by throwing; the catch turns that into the
    // same null result and message as an ordinary read failure. The half-filled config is released
    // on both paths.
    if (!ReadObject(value, SettingsFields(*config), error)) return nullptr;
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  return config;
}

}  // namespace Quorvel::Tutorial

std::shared_ptr<Quorvel::Tutorial::TutorialConfig>
Quorvel::Content::DataRecordReader<Quorvel::Tutorial::TutorialConfig>::Read(const platform::DataAsset& asset,
                                                                           std::string& error) {
  using Quorvel::Tutorial::TutorialConfig;
  // An asset that states no class is accepted and judged by its fields alone; a stated class must
  // match exactly.
  if (!asset.ClassName().empty() && asset.ClassName() != TutorialConfig::kClassName) {
    error = "'" + asset.Name() + "' holds a " + asset.ClassName() + ", not a " + TutorialConfig::kClassName;
    return nullptr;
  }
  return TutorialConfig::FromJson(asset.Value(), error);
}

bool platform::FieldCodec<std::shared_ptr<const Quorvel::Tutorial::TutorialConfig>>::Read(
    const nlohmann::json& v, std::shared_ptr<const Quorvel::Tutorial::TutorialConfig>& out, FieldReader&,
    std::string& error) {
  if (v.is_null()) return out.reset(), true;
  // A failed read leaves out null, so an earlier value is lost. JSON null also clears it but
  // counts as success.
  out = Quorvel::Tutorial::TutorialConfig::FromJson(v, error);
  return out != nullptr;
}
