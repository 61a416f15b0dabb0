/*
 * Connects each named sound clip with its catalog reference and its published field, and reads the
 * catalog's references from JSON. One static table carries the connection: the audio schema walks
 * it to bind the catalog fields, and AudioContent searches it to find a clip by name. The codec
 * reduces each accepted form of a reference to a single runtime key. A new clip therefore needs a
 * field in both types and a row in the table, after which binding and lookup by name follow.
 */
#include "core/content/ContentCatalog.h"

#include <array>
#include <cctype>

#include "core/content/AddressableContent.h"

namespace Quorvel::Content {

// The table is built on the first call and lives until the process ends, so callers may keep the
// span. Its names view string literals and stay valid as well.
std::span<const AudioClipSlot> AudioClipSlots() {
  using Audio = ContentCatalog::AudioCatalog;
  // The size must change together with the rows. Too many rows do not compile, but too few do,
  // leaving trailing slots with an empty name and null member pointers that the loops over the
  // table would use.
  static const std::array<AudioClipSlot, 36> slots{{
      {"SfxTobboItch", &Audio::sfxTobboItch, &AudioContent::SfxTobboItch},
      {"SfxTobboJumpNegative", &Audio::sfxTobboJumpNegative, &AudioContent::SfxTobboJumpNegative},
      {"SfxTobboSqueak03", &Audio::sfxTobboSqueak03, &AudioContent::SfxTobboSqueak03},
      {"SfxTobboLever", &Audio::sfxTobboLever, &AudioContent::SfxTobboLever},
      {"SfxTobboSqueak02", &Audio::sfxTobboSqueak02, &AudioContent::SfxTobboSqueak02},
      {"SfxTobboRaspberryDrop", &Audio::sfxTobboRaspberryDrop, &AudioContent::SfxTobboRaspberryDrop},
      {"SfxTobboSqueak01", &Audio::sfxTobboSqueak01, &AudioContent::SfxTobboSqueak01},
      {"SfxTobboJump", &Audio::sfxTobboJump, &AudioContent::SfxTobboJump},
      {"SfxTobboSniffing", &Audio::sfxTobboSniffing, &AudioContent::SfxTobboSniffing},
      {"SfxTobboRaspberryUp", &Audio::sfxTobboRaspberryUp, &AudioContent::SfxTobboRaspberryUp},
      {"SfxTobboSqueakShort03", &Audio::sfxTobboSqueakShort03, &AudioContent::SfxTobboSqueakShort03},
      {"SfxTobboClap", &Audio::sfxTobboClap, &AudioContent::SfxTobboClap},
      {"SfxTobboFootTap", &Audio::sfxTobboFootTap, &AudioContent::SfxTobboFootTap},
      {"SfxTobboSqueakShort02", &Audio::sfxTobboSqueakShort02, &AudioContent::SfxTobboSqueakShort02},
      {"SfxTobboSqueakShort01", &Audio::sfxTobboSqueakShort01, &AudioContent::SfxTobboSqueakShort01},
      {"SfxUIPopUp", &Audio::sfxUIPopUp, &AudioContent::SfxUIPopUp},
      {"SfxObjectCountTap", &Audio::sfxObjectCountTap, &AudioContent::SfxObjectCountTap},
      {"SfxObjectDrop", &Audio::sfxObjectDrop, &AudioContent::SfxObjectDrop},
      {"SfxObjectDropCorrect", &Audio::sfxObjectDropCorrect, &AudioContent::SfxObjectDropCorrect},
      {"SfxObjectDropIncorrectSurface", &Audio::sfxObjectDropIncorrectSurface, &AudioContent::SfxObjectDropIncorrectSurface},
      {"SfxCollisionFloor", &Audio::sfxCollisionFloor, &AudioContent::SfxCollisionFloor},
      {"SfxObjectPickUp", &Audio::sfxObjectPickUp, &AudioContent::SfxObjectPickUp},
      {"FactorySpawnSfx", &Audio::factorySpawnSfx, &AudioContent::FactorySpawnSfx},
      {"DisappearPoofSfx", &Audio::disappearPoofSfx, &AudioContent::DisappearPoofSfx},
      {"SfxUIAnswerCorrect", &Audio::sfxUIAnswerCorrect, &AudioContent::SfxUIAnswerCorrect},
      {"SfxUIAnswerIncorrect", &Audio::sfxUIAnswerIncorrect, &AudioContent::SfxUIAnswerIncorrect},
      {"ConfirmButtonSfx", &Audio::confirmButtonSfx, &AudioContent::ConfirmButtonSfx},
      {"SfxUINumberTile", &Audio::sfxUINumberTile, &AudioContent::SfxUINumberTile},
      {"SfxContainerSpawn", &Audio::sfxContainerSpawn, &AudioContent::SfxContainerSpawn},
      {"SfxContainerExit", &Audio::sfxContainerExit, &AudioContent::SfxContainerExit},
      {"SfxObjectCollide", &Audio::sfxObjectCollide, &AudioContent::SfxObjectCollide},
      {"RoundCompleteSfx", &Audio::roundCompleteSfx, &AudioContent::RoundCompleteSfx},
      {"AllRoundsCompletedSfx", &Audio::allRoundsCompletedSfx, &AudioContent::AllRoundsCompletedSfx},
      {"SfxBalloonPop01", &Audio::sfxBalloonPop01, &AudioContent::SfxBalloonPop01},
      {"SfxBalloonPop02", &Audio::sfxBalloonPop02, &AudioContent::SfxBalloonPop02},
      {"SfxBalloonPop03", &Audio::sfxBalloonPop03, &AudioContent::SfxBalloonPop03},
  }};
  return slots;
}

}  // namespace Quorvel::Content

namespace platform::detail {

JsonOutcome JsonCodec<ContentReference>::Read(const JsonValue& v, ContentReference& out, JsonBindContext& c) {
  // Keep leaves out untouched, so a null in the document preserves whatever reference the field
  // already had.
  if (v.is_null()) return JsonOutcome::Keep;
  if (v.is_string()) {
    // An empty string is accepted too and gives an empty key, which IsTypeDefault treats as the
    // default.
    out.runtimeKey = v.get_ref<const std::string&>();
    return JsonOutcome::Value;
  }
  // Exactly one member is allowed, so an object with both "key" and "guid" is refused and neither
  // has to win. {"key": "Themes/market"} yields the runtime key "Themes/market".
  if (v.is_object() && v.size() == 1) {
    auto it = v.find("key");
    // Both spellings end up in the same runtimeKey; which one was used is not recorded.
    if (it == v.end()) it = v.find("guid");
    if (it != v.end() && it->is_string()) {
      out.runtimeKey = it->get_ref<const std::string&>();
      return JsonOutcome::Value;
    }
  }
  // Reached by numbers, booleans and arrays, and by objects with another member name, several
  // members or a value that is not a string.
  return c.Fail("Cannot read " + JsonKindName(v) + " as a content reference.");
}

}  // namespace platform::detail

void platform::JsonSchema<Quorvel::Content::ContentCatalog::AudioCatalog>::Describe(
    platform::JsonFields<Quorvel::Content::ContentCatalog::AudioCatalog>& f) {
  using Audio = Quorvel::Content::ContentCatalog::AudioCatalog;
  // These voice-over references have no row in the slot table, so they are bound by hand.
  f.Field("correctVo", &Audio::correctVo)
      .Field("incorrectAnswerVoTryAgain", &Audio::incorrectAnswerVoTryAgain)
      .Field("incorrectAnswerVoNotRight", &Audio::incorrectAnswerVoNotRight)
      .Field("incorrectAnswerVoAnswer", &Audio::incorrectAnswerVoAnswer)
      .Field("countingPhaseTutorialVo", &Audio::countingPhaseTutorialVo)
      .Field("countingPhaseVo", &Audio::countingPhaseVo)
      .Field("solveEquationVo", &Audio::solveEquationVo)
      .Field("tapCorrectVo", &Audio::tapCorrectVo);
  // Binding from the table keeps the JSON names in step with the property names: a new row becomes
  // readable without a change here.
  for (const auto& slot : Quorvel::Content::AudioClipSlots()) {
    std::string key(slot.property);
    // "SfxUIPopUp" becomes "sfxUIPopUp"; only the first letter changes. The cast to unsigned char
    // is needed because std::tolower is undefined for negative values other than EOF.
    key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    f.Field(key, slot.reference);
  }
  // A list of references rather than a single one, so it cannot be a slot and is bound separately.
  f.Field("countingVoClips", &Audio::countingVoClips);
}
