/*
 * Holds one round's raw values on their way from the JSON reader to the code that builds the
 * level, and tells the reader which key fills which member. The struct gives the starting values,
 * which stay when a key is absent, and the JsonSchema specialisation ties the keys to the members.
 * Optional members keep absence apart from a written value; plain strings, numbers and flags do
 * not. No value is range-checked here, so a consumer gets numbers just as the document wrote them.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/CidDropZoneConfig.h"
#include "core/config/CidManipulative.h"
#include "core/config/LevelEnums.h"
#include "platform/base/JsonBinder.h"

namespace Quorvel {

// One round of the level definition as the document writes it; field names are the JSON keys.
struct CidRound {
  // An entry can be empty, so test it before reading its fields.
  std::vector<std::optional<CidManipulative>> target_items;
  Config::DropZoneLayoutType drop_zone_layout = Config::DropZoneLayoutType::Single;
  // None means that no number was given, so a consumer has to pick its own fallback before reading
  // it.
  std::optional<int> custom_drop_zone_count;
  std::vector<std::optional<CidDropZoneConfig>> drop_zone_configs;
  // Absent and 0 look the same here, unlike in the optional counts of this struct.
  int target_count = 0;
  // Has three states: testing the optional itself only asks whether a value is present, not
  // whether that value is true.
  std::optional<bool> count_across_zones;
  std::string round_target_text;
  std::string equation_string;
  // The starting value has to be false: the reader skips a written false, so with true here a
  // document could never turn the flag off.
  bool any_prefab_is_valid = false;
  std::optional<bool> forced_even_distribution;
  bool show_empty_dots = false;
  // Starts at the enum's zero value for the same reason: a skipped default leaves the same result
  // as a written one.
  Config::BasicOperationMode basic_operation_mode = Config::BasicOperationMode::AutoFromDelta;
  std::optional<int> target_delta;
  std::optional<int> ten_frame_target;
  std::optional<int> initial_count_for_objects_in_drop_zone;
  // Empty when the document names no clip; LoadAudioClip never calls back for an empty path, so
  // nothing may wait for such a load.
  std::string counting_phase_vo;
  std::string solve_equation_vo;
  std::string tap_correct_vo;
  std::string pre_intro_vo_clip_audio_path;
  std::string intro_vo_clip_audio_path;
  std::string inactivity_nudge_vo_clip_audio_path;
  std::string correct_vo_clip_audio_path;
  std::string incorrect_vo_try_again_audio_path;
  std::string incorrect_vo_not_right_audio_path;
  std::string incorrect_vo_answer_audio_path;
  std::string equation_already_created_vo_audio_path;
  std::string round_complete_vo_audio_path;
  // A missing text and an empty one both end up as an empty string.
  std::string text_round;
  std::string text_correct;
  std::string text_try_again;
  std::string text_not_right;
  std::string text_answer_is;
  std::string text_select_number_prompt;
  std::string text_select_number_equation_prompt;
  std::string text_counting_phase_tutorial;
  std::string text_round_complete;
};

}  // namespace Quorvel

template <>
struct platform::JsonSchema<Quorvel::CidRound> {
  static void Describe(JsonFields<Quorvel::CidRound>& f) {
    using T = Quorvel::CidRound;
    // The compiler can't catch a mix-up here: two string members swapped between their keys would
    // still bind. A member left out of this chain silently keeps its starting value.
    f.Field("target_items", &T::target_items)
        .Field("drop_zone_layout", &T::drop_zone_layout)
        .Field("custom_drop_zone_count", &T::custom_drop_zone_count)
        .Field("drop_zone_configs", &T::drop_zone_configs)
        .Field("target_count", &T::target_count)
        .Field("count_across_zones", &T::count_across_zones)
        .Field("round_target_text", &T::round_target_text)
        .Field("equation_string", &T::equation_string)
        .Field("any_prefab_is_valid", &T::any_prefab_is_valid)
        .Field("forced_even_distribution", &T::forced_even_distribution)
        .Field("show_empty_dots", &T::show_empty_dots)
        .Field("basic_operation_mode", &T::basic_operation_mode)
        .Field("target_delta", &T::target_delta)
        .Field("ten_frame_target", &T::ten_frame_target)
        .Field("initial_count_for_objects_in_drop_zone", &T::initial_count_for_objects_in_drop_zone)
        .Field("counting_phase_vo", &T::counting_phase_vo)
        .Field("solve_equation_vo", &T::solve_equation_vo)
        .Field("tap_correct_vo", &T::tap_correct_vo)
        .Field("pre_intro_vo_clip_audio_path", &T::pre_intro_vo_clip_audio_path)
        .Field("intro_vo_clip_audio_path", &T::intro_vo_clip_audio_path)
        .Field("inactivity_nudge_vo_clip_audio_path", &T::inactivity_nudge_vo_clip_audio_path)
        .Field("correct_vo_clip_audio_path", &T::correct_vo_clip_audio_path)
        .Field("incorrect_vo_try_again_audio_path", &T::incorrect_vo_try_again_audio_path)
        .Field("incorrect_vo_not_right_audio_path", &T::incorrect_vo_not_right_audio_path)
        .Field("incorrect_vo_answer_audio_path", &T::incorrect_vo_answer_audio_path)
        .Field("equation_already_created_vo_audio_path", &T::equation_already_created_vo_audio_path)
        .Field("round_complete_vo_audio_path", &T::round_complete_vo_audio_path)
        .Field("text_round", &T::text_round)
        .Field("text_correct", &T::text_correct)
        .Field("text_try_again", &T::text_try_again)
        .Field("text_not_right", &T::text_not_right)
        .Field("text_answer_is", &T::text_answer_is)
        .Field("text_select_number_prompt", &T::text_select_number_prompt)
        .Field("text_select_number_equation_prompt", &T::text_select_number_equation_prompt)
        .Field("text_counting_phase_tutorial", &T::text_counting_phase_tutorial)
        .Field("text_round_complete", &T::text_round_complete);
  }
};
