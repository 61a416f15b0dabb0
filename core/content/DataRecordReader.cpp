/*
 * Turns data assets into typed records, giving null and an error text when one cannot be read.
 * Bind does the shared work: it checks the asset's class name, binds its JSON and moves the value
 * into a shared pointer. Catalog and game text are bound directly, while tuning goes through
 * TuningFile first, and only the fields present there are laid over the defaults of a new
 * GameTuningConfig. The error is written only on failure, so callers should pass in an empty
 * string.
 */
#include "core/content/DataRecordReader.h"

#include <optional>
#include <string_view>

#include "platform/anim/Ease.h"
#include "platform/base/JsonBinder.h"
#include "platform/base/Log.h"

namespace Quorvel::Content {

namespace {

// The tuning asset as written: every field optional, so an explicit 0 or false in the asset is
// taken rather than skipped as a default.
struct TuningFile {
  // Values are carried over just as written, with no range check or unit conversion. A new tuning
  // value needs three entries: a member here, a key in the schema below and an Apply line in Read.
  // Without the last it would be read and then silently dropped.
  std::optional<float> dragHeight;
  std::optional<float> heightTweenDuration;
  // Held as text because the name is turned into an ease only in ApplyEase, where an unknown one
  // can be reported without failing the whole asset.
  std::optional<std::string> heightTweenEase;
  std::optional<float> punchScaleStrength;
  std::optional<float> punchScaleDuration;
  std::optional<bool> enableThrow;
  std::optional<float> throwSampleWindow;
  std::optional<float> minThrowSpeed;
  std::optional<float> maxThrowSpeed;
  std::optional<float> upwardThrowBoost;
  std::optional<float> respawnDuration;
  std::optional<float> respawnArcHeight;
  std::optional<float> respawnArcPeakPosition;
  std::optional<std::string> respawnEase;
  std::optional<float> tapTimeThreshold;
  std::optional<float> tapDistanceThresholdPixels;
  std::optional<float> dragClampViewportScale;
  std::optional<bool> dragClampUseCircle;
  std::optional<int> maxCountingAttempts;
  std::optional<float> incorrectAttemptDelay;
  std::optional<float> inactivityNudgeDelay;
  std::optional<float> cameraHeightOffset;
  std::optional<float> cameraZOffset;
  std::optional<float> cameraRotationAngle;
  std::optional<float> cameraTransitionDuration;
  // The type3 camera values stand alone: one left out keeps its own default in the config and does
  // not fall back to the camera value of the similar name above.
  std::optional<float> type3CameraHeightOffset;
  std::optional<float> type3CameraZOffset;
  std::optional<float> type3CameraRotationAngle;
  std::optional<float> type3CameraTransitionDuration;
  std::optional<float> introVoDelay;
  std::optional<float> roundCompletionDelay;
  std::optional<float> poofDelay;
  std::optional<float> poofStaggerDelay;
  std::optional<float> leverToSpawnDelay;
  std::optional<float> prefilledSpawnDelay;
  std::optional<float> endGameOverlayDelay;
};

}  // namespace

}  // namespace Quorvel::Content

// A specialisation of a platform template cannot be declared inside Quorvel::Content, which is why
// that namespace is closed here and opened again below. It must also stand before Bind is first
// used with TuningFile.
template <>
struct platform::JsonSchema<Quorvel::Content::TuningFile> {
  static void Describe(platform::JsonFields<Quorvel::Content::TuningFile>& f) {
    using Quorvel::Content::TuningFile;
    // The strings are the keys looked up in the asset's JSON, so renaming a member is harmless but
    // changing a string stops existing assets from setting that value.
    f.Field("dragHeight", &TuningFile::dragHeight)
        .Field("heightTweenDuration", &TuningFile::heightTweenDuration)
        .Field("heightTweenEase", &TuningFile::heightTweenEase)
        .Field("punchScaleStrength", &TuningFile::punchScaleStrength)
        .Field("punchScaleDuration", &TuningFile::punchScaleDuration)
        .Field("enableThrow", &TuningFile::enableThrow)
        .Field("throwSampleWindow", &TuningFile::throwSampleWindow)
        .Field("minThrowSpeed", &TuningFile::minThrowSpeed)
        .Field("maxThrowSpeed", &TuningFile::maxThrowSpeed)
        .Field("upwardThrowBoost", &TuningFile::upwardThrowBoost)
        .Field("respawnDuration", &TuningFile::respawnDuration)
        .Field("respawnArcHeight", &TuningFile::respawnArcHeight)
        .Field("respawnArcPeakPosition", &TuningFile::respawnArcPeakPosition)
        .Field("respawnEase", &TuningFile::respawnEase)
        .Field("tapTimeThreshold", &TuningFile::tapTimeThreshold)
        .Field("tapDistanceThresholdPixels", &TuningFile::tapDistanceThresholdPixels)
        .Field("dragClampViewportScale", &TuningFile::dragClampViewportScale)
        .Field("dragClampUseCircle", &TuningFile::dragClampUseCircle)
        .Field("maxCountingAttempts", &TuningFile::maxCountingAttempts)
        .Field("incorrectAttemptDelay", &TuningFile::incorrectAttemptDelay)
        .Field("inactivityNudgeDelay", &TuningFile::inactivityNudgeDelay)
        .Field("cameraHeightOffset", &TuningFile::cameraHeightOffset)
        .Field("cameraZOffset", &TuningFile::cameraZOffset)
        .Field("cameraRotationAngle", &TuningFile::cameraRotationAngle)
        .Field("cameraTransitionDuration", &TuningFile::cameraTransitionDuration)
        .Field("type3CameraHeightOffset", &TuningFile::type3CameraHeightOffset)
        .Field("type3CameraZOffset", &TuningFile::type3CameraZOffset)
        .Field("type3CameraRotationAngle", &TuningFile::type3CameraRotationAngle)
        .Field("type3CameraTransitionDuration", &TuningFile::type3CameraTransitionDuration)
        .Field("introVoDelay", &TuningFile::introVoDelay)
        .Field("roundCompletionDelay", &TuningFile::roundCompletionDelay)
        .Field("poofDelay", &TuningFile::poofDelay)
        .Field("poofStaggerDelay", &TuningFile::poofStaggerDelay)
        .Field("leverToSpawnDelay", &TuningFile::leverToSpawnDelay)
        .Field("prefilledSpawnDelay", &TuningFile::prefilledSpawnDelay)
        .Field("endGameOverlayDelay", &TuningFile::endGameOverlayDelay);
  }
};

// Describes the record itself, with no optional copy in between as the tuning has.
template <>
struct platform::JsonSchema<Quorvel::GameTextData> {
  static void Describe(platform::JsonFields<Quorvel::GameTextData>& f) {
    f.Field("gameCompleteText", &Quorvel::GameTextData::gameCompleteText);
  }
};

namespace Quorvel::Content {

namespace {

// An asset with dragHeight 0 sets the record to 0, and one without the key leaves the default. T
// is deduced from both arguments, so the config field must have exactly the type used in
// TuningFile; an int against a float does not compile.
template <class T>
void Apply(const std::optional<T>& value, T& target) {
  if (value) target = *value;
}

// An ease is written by name in any case; an unknown name keeps the default.
void ApplyEase(const std::optional<std::string>& value, std::string_view field, platform::Ease& target) {
  // A missing name is normal and passes without a warning; only a name that is present but unknown
  // is logged.
  if (!value) return;
  if (auto ease = platform::ParseEase(*value))
    target = *ease;
  else
    platform::Log::Warning("GameTuningConfig: Unknown ease '{}' for {}", *value, field);
}

// An asset that names another record class is not read as this one.
template <class R>
std::shared_ptr<R> Bind(const platform::DataAsset& asset, std::string_view className, std::string& error) {
  // An asset with no class name is accepted as any record. One named Intro of class GameTextData,
  // read as tuning, gives "'Intro' holds a GameTextData, not a GameTuningConfig".
  if (!asset.ClassName().empty() && asset.ClassName() != className) {
    error = "'" + asset.Name() + "' holds a " + asset.ClassName() + ", not a " + std::string(className);
    return nullptr;
  }
  // Three outcomes are told apart: a binding failure with its own message, a successful read that
  // holds no value, and a value. The second needs its own test, since dereferencing the empty
  // value below would be undefined.
  auto read = platform::BindJson<R>(asset.Value());
  if (!read.ok) {
    error = read.error;
    return nullptr;
  }
  if (!read.value) {
    error = "the asset holds null";
    return nullptr;
  }
  // An exception thrown while the record is made becomes error text, so callers have one failure
  // path. Only types derived from std::exception are caught; others pass through.
  try {
    return std::make_shared<R>(std::move(*read.value));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Config::GameTuningConfig> DataRecordReader<Config::GameTuningConfig>::Read(
    const platform::DataAsset& asset, std::string& error) {
  // The record class is given by name because the asset carries the name of the config, not of the
  // helper struct it is bound to.
  auto file = Bind<TuningFile>(asset, "GameTuningConfig", error);
  if (!file) return nullptr;
  // Starts from the config's own defaults, so an asset that names no fields still gives a
  // complete, usable record.
  auto config = std::make_shared<Config::GameTuningConfig>();
  Config::GameTuningConfig& record = *config;
  Apply(file->dragHeight, record.dragHeight);
  Apply(file->heightTweenDuration, record.heightTweenDuration);
  // The name is passed as well, purely so that a warning can say which of the two eases was wrong.
  ApplyEase(file->heightTweenEase, "heightTweenEase", record.heightTweenEase);
  Apply(file->punchScaleStrength, record.punchScaleStrength);
  Apply(file->punchScaleDuration, record.punchScaleDuration);
  Apply(file->enableThrow, record.enableThrow);
  Apply(file->throwSampleWindow, record.throwSampleWindow);
  Apply(file->minThrowSpeed, record.minThrowSpeed);
  Apply(file->maxThrowSpeed, record.maxThrowSpeed);
  Apply(file->upwardThrowBoost, record.upwardThrowBoost);
  Apply(file->respawnDuration, record.respawnDuration);
  Apply(file->respawnArcHeight, record.respawnArcHeight);
  Apply(file->respawnArcPeakPosition, record.respawnArcPeakPosition);
  // An unknown ease here costs only this one field; the values before and after it are still
  // applied.
  ApplyEase(file->respawnEase, "respawnEase", record.respawnEase);
  Apply(file->tapTimeThreshold, record.tapTimeThreshold);
  Apply(file->tapDistanceThresholdPixels, record.tapDistanceThresholdPixels);
  Apply(file->dragClampViewportScale, record.dragClampViewportScale);
  Apply(file->dragClampUseCircle, record.dragClampUseCircle);
  Apply(file->maxCountingAttempts, record.maxCountingAttempts);
  Apply(file->incorrectAttemptDelay, record.incorrectAttemptDelay);
  Apply(file->inactivityNudgeDelay, record.inactivityNudgeDelay);
  Apply(file->cameraHeightOffset, record.cameraHeightOffset);
  Apply(file->cameraZOffset, record.cameraZOffset);
  Apply(file->cameraRotationAngle, record.cameraRotationAngle);
  Apply(file->cameraTransitionDuration, record.cameraTransitionDuration);
  Apply(file->type3CameraHeightOffset, record.type3CameraHeightOffset);
  Apply(file->type3CameraZOffset, record.type3CameraZOffset);
  Apply(file->type3CameraRotationAngle, record.type3CameraRotationAngle);
  Apply(file->type3CameraTransitionDuration, record.type3CameraTransitionDuration);
  Apply(file->introVoDelay, record.introVoDelay);
  Apply(file->roundCompletionDelay, record.roundCompletionDelay);
  Apply(file->poofDelay, record.poofDelay);
  Apply(file->poofStaggerDelay, record.poofStaggerDelay);
  Apply(file->leverToSpawnDelay, record.leverToSpawnDelay);
  Apply(file->prefilledSpawnDelay, record.prefilledSpawnDelay);
  Apply(file->endGameOverlayDelay, record.endGameOverlayDelay);
  return config;
}

// No defaults are laid under the result here: what the binding gives is what the caller gets.
std::shared_ptr<GameTextData> DataRecordReader<GameTextData>::Read(const platform::DataAsset& asset,
                                                                    std::string& error) {
  return Bind<GameTextData>(asset, "GameTextData", error);
}

// The expected class name comes from the catalog type itself, so the check follows that constant
// if it changes.
std::shared_ptr<ContentCatalog> DataRecordReader<ContentCatalog>::Read(const platform::DataAsset& asset,
                                                                        std::string& error) {
  return Bind<ContentCatalog>(asset, ContentCatalog::kClassName, error);
}

}  // namespace Quorvel::Content
