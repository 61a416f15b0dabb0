#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/config/WorldThemeAsset.h"
#include "core/content/DataRecordReader.h"
#include "platform/anim/Ease.h"
#include "platform/base/Math.h"
#include "platform/render/Material.h"
#include "platform/scene/ComponentRegistry.h"

namespace Quorvel::Tutorial {

// Which child action, per guidance phase, arms the restart monitor.
enum class TutorialEndCondition { OnUserTouch = 0, OnCorrectDrop = 1, OnAnyDrop = 2, Manual = 3 };

// The tutorial controller's state; the restart monitor is told which one to bring back.
enum class TutorialState { Inactive = 0, DragGuidance = 1, TapGuidance = 2 };

// Where the tutorial's scene object stands for one world theme, per drop-zone arrangement. The
// material goes on the background panel's mesh.
struct ThemePositionData {
  std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset> themeAsset;  // null: no theme
  platform::Vec3 singleZonePosition{0.0f};
  platform::Vec3 singleZoneRotation{0.0f};  // Euler degrees
  std::shared_ptr<platform::Material> singleZoneBackgroundMaterial;
  platform::Vec3 twoZonePosition{0.0f};  // two or more zones, no target zone known
  platform::Vec3 twoZoneRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneBackgroundMaterial;
  platform::Vec3 twoZoneLeftPosition{0.0f};  // the target is the first unlocked zone
  platform::Vec3 twoZoneLeftRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneLeftBackgroundMaterial;
  platform::Vec3 twoZoneRightPosition{0.0f};  // the target is another zone
  platform::Vec3 twoZoneRightRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneRightBackgroundMaterial;
};

// The tutorial's settings: every switch, delay, end condition, animation value and placement.
// A content record ("Config/TutorialConfig"); the components hold it shared and never change it.
class TutorialConfig {
 public:
  // Content key and class of the shipped record.
  static constexpr const char* kContentKey = "Config/TutorialConfig";
  static constexpr const char* kClassName = "TutorialConfig";

  bool enableTutorial = true;
  bool debugMode = false;  // the tutorial's bracketed debug lines are written
  float startingTutorialDelay = 2.0f;
  float countingPhaseDelay = 1.5f;
  float inactivityTimeout = 5.0f;
  float objectiveInactivityDelay = 10.0f;  // restart wait for drag guidance
  float countingInactivityDelay = 5.0f;    // restart wait for tap guidance
  TutorialEndCondition dragGuidanceEndCondition = TutorialEndCondition::OnUserTouch;
  TutorialEndCondition reverseDragGuidanceEndCondition = TutorialEndCondition::OnUserTouch;
  TutorialEndCondition countingPhaseEndCondition = TutorialEndCondition::OnUserTouch;
  float arrowAndPreviewDelay = 0.4f;
  float helpingHandAppearDelay = 0.6f;
  float countingHelpingHandDelay = 0.3f;
  bool enablePreviewPulse = true;
  float pulseIntensity = 0.15f;  // relative growth of the pulsing preview
  float pulseDuration = 1.2f;    // one grow and shrink
  float arrowOscillationHeight = 0.5f;
  float arrowOscillationDuration = 1.0f;  // one leg of the bob
  platform::Ease arrowEaseType = platform::Ease::InOutSine;
  float backgroundScaleInDuration = 0.3f;
  platform::Ease backgroundScaleInEase = platform::Ease::OutBack;
  std::vector<ThemePositionData> themePositions;
  // Fallback placements, used when no theme entry matches.
  platform::Vec3 singleZonePosition{0.0f};
  platform::Vec3 singleZoneRotation{0.0f};
  std::shared_ptr<platform::Material> singleZoneBackgroundMaterial;
  platform::Vec3 twoZonePosition{0.0f};
  platform::Vec3 twoZoneRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneBackgroundMaterial;
  platform::Vec3 twoZoneLeftPosition{0.0f};
  platform::Vec3 twoZoneLeftRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneLeftBackgroundMaterial;
  platform::Vec3 twoZoneRightPosition{0.0f};
  platform::Vec3 twoZoneRightRotation{0.0f};
  std::shared_ptr<platform::Material> twoZoneRightBackgroundMaterial;
  // The hand.
  float dragFadeInDuration = 0.3f;  // drag, reverse drag and tap
  float dragFadeOutDuration = 0.3f;
  float dragMoveDuration = 1.5f;
  platform::Ease dragMoveEase = platform::Ease::InOutSine;
  float dragPauseDuration = 0.5f;
  float punchIntensity = 0.3f;
  float punchDuration = 0.6f;
  int punchVibrato = 10;
  float punchElasticity = 1.0f;
  float rotationAngle = 15.0f;    // degrees of the tap hand's rocking about Z
  float rotationDuration = 1.0f;  // one leg of the rocking
  platform::Vec3 tapPositionOffset{0.0f};
  platform::Vec3 dragRotation{0.0f};
  platform::Vec3 tapRotation{40.0f, 0.0f, 0.0f};
  platform::Vec3 reverseDragHandDestination{0.0f, 0.0f, 2.7f};  // world

  // The first entry for this theme; none for a null theme or when no entry matches.
  std::optional<ThemePositionData> GetThemePositionData(
      const std::shared_ptr<const Quorvel::Engine::Themes::WorldThemeAsset>& theme) const;
  // A record without a theme holding copies of the four fallback placements.
  ThemePositionData GetFallbackPositionData() const;

  // Reads a record from JSON: keys it lacks keep the defaults, an unknown key or a value of the
  // wrong kind fails with a message. Never throws.
  static std::shared_ptr<TutorialConfig> FromJson(const nlohmann::json& value, std::string& error);
};

}  // namespace Quorvel::Tutorial

// Loads the record by key through the content system (AssetService::LoadAsset<TutorialConfig>).
template <>
struct Quorvel::Content::DataRecordReader<Quorvel::Tutorial::TutorialConfig> {
  static std::shared_ptr<Quorvel::Tutorial::TutorialConfig> Read(const platform::DataAsset& asset,
                                                                 std::string& error);
};

// A settings record written inline in a scene file, in the record's own JSON form.
template <>
struct platform::FieldCodec<std::shared_ptr<const Quorvel::Tutorial::TutorialConfig>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<const Quorvel::Tutorial::TutorialConfig>& out,
                   FieldReader& reader, std::string& error);
};
