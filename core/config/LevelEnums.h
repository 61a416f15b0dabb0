/*
 * Defines the choices a level can make as enums with fixed 32-bit values, and gives each enum a
 * name table by specialising JsonEnumNames. EnumName looks a value up in its table, and ToText
 * falls back to the number when no name is found. A new enumerator therefore needs a table entry
 * as well, or logs show only its number.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/JsonBinder.h"

namespace Quorvel::Config {

// The level's objective; selects the game mode. There is no value 0: a record never set holds 0.
enum class LearningObjectiveType : std::int32_t {
  // Numbering starts at 1, so the value-initialised field of a new LevelData matches no
  // enumerator.
  BasicAddSubtract = 1,
  Counting = 2,
  ComposeDecompose = 3,
  TenFrame = 4,
  Groups = 5,
  Fluency = 6,
};

// From the youngest players to the oldest.
enum class PlayerDifficultyLevel : std::int32_t { TT = 0, PS = 1, PK = 2, K = 3 };

// Single is 0 and also the starting value in CidRound, so a round that names no layout reads as
// Single.
enum class DropZoneLayoutType : std::int32_t { Single = 0, Double = 1, Triple = 2, TenFrame = 3, Custom = 4 };

enum class ObjectSpawnType : std::int32_t { AppearRandom = 0, AppearGrid = 1, PreLoaded = 2 };

// AutoFromDelta is the zero value, which CidRound holds until the document names another mode.
enum class BasicOperationMode : std::int32_t { AutoFromDelta = 0, Add = 1, Subtract = 2 };

// The answer input a level recommends; each mode shows its own input whatever this says.
enum class PlayerInputType : std::int32_t { SingleNumber = 0, Equation = 1, Confirm = 2 };

// The enumerator's name, or "" for a value without one.
std::string_view EnumName(LearningObjectiveType value);
std::string_view EnumName(PlayerDifficultyLevel value);
std::string_view EnumName(DropZoneLayoutType value);
std::string_view EnumName(ObjectSpawnType value);
std::string_view EnumName(BasicOperationMode value);
std::string_view EnumName(PlayerInputType value);

// Log form: the name, or the number for a value without a name.
template <class E>
  requires requires(E e) { EnumName(e); }
// Objective 2 gives "Counting"; an unset objective, 0, has no name and gives "0".
std::string ToText(E value) {
  auto name = EnumName(value);
  return name.empty() ? std::to_string(static_cast<std::int32_t>(value)) : std::string(name);
}

}  // namespace Quorvel::Config

// This and the specialisations below must be seen before anything instantiates the template for
// their enum, so they stay in the same header as the enums.
template <>
struct platform::JsonEnumNames<Quorvel::Config::LearningObjectiveType> {
  using E = Quorvel::Config::LearningObjectiveType;
  // NameOf returns the first entry whose value matches, so a second spelling of a value would have
  // to come after the one logs should show.
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"BasicAddSubtract", E::BasicAddSubtract}, {"Counting", E::Counting}, {"ComposeDecompose", E::ComposeDecompose},
      {"TenFrame", E::TenFrame},                 {"Groups", E::Groups},     {"Fluency", E::Fluency}};
};
template <>
struct platform::JsonEnumNames<Quorvel::Config::PlayerDifficultyLevel> {
  using E = Quorvel::Config::PlayerDifficultyLevel;
  // The order of these entries is free, unlike the enum's numbers, which
  // LevelData::ShouldEnableDropZoneCounts compares by size.
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"TT", E::TT}, {"PS", E::PS}, {"PK", E::PK}, {"K", E::K}};
};
template <>
struct platform::JsonEnumNames<Quorvel::Config::DropZoneLayoutType> {
  using E = Quorvel::Config::DropZoneLayoutType;
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"Single", E::Single}, {"Double", E::Double}, {"Triple", E::Triple}, {"TenFrame", E::TenFrame}, {"Custom", E::Custom}};
};
template <>
struct platform::JsonEnumNames<Quorvel::Config::ObjectSpawnType> {
  using E = Quorvel::Config::ObjectSpawnType;
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"AppearRandom", E::AppearRandom}, {"AppearGrid", E::AppearGrid}, {"PreLoaded", E::PreLoaded}};
};
template <>
struct platform::JsonEnumNames<Quorvel::Config::BasicOperationMode> {
  using E = Quorvel::Config::BasicOperationMode;
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"AutoFromDelta", E::AutoFromDelta}, {"Add", E::Add}, {"Subtract", E::Subtract}};
};
template <>
struct platform::JsonEnumNames<Quorvel::Config::PlayerInputType> {
  using E = Quorvel::Config::PlayerInputType;
  static constexpr std::pair<std::string_view, E> entries[] = {
      {"SingleNumber", E::SingleNumber}, {"Equation", E::Equation}, {"Confirm", E::Confirm}};
};
