/*
 * Fixes the exact text of values, numbers and percentages, and the rules of the string helpers for
 * replacing, placeholders, case, splitting, parsing, file names and sorting. The expected strings
 * are compared character by character, so a change in rounding, sign or spacing shows up here. The
 * tables concentrate on edges: rounding ties, negative zero, integer limits, empty text and
 * malformed braces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/TextForms.h"

namespace platform {
namespace {

TEST(TextFormsTest, ValueForms) {
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  EXPECT_EQ(ToText(Vec3(1, 2, 3)), "(1.00, 2.00, 3.00)");
  // A value that prints as zero has no sign; an exact tie rounds away from zero.
  EXPECT_EQ(ToText(Vec3(-0.001f, 0.125f, -1.5f)), "(0.00, 0.13, -1.50)");
  EXPECT_EQ(ToText(Vec3(-0.0f, 12345.678f, -0.125f)), "(0.00, 12345.68, -0.13)");
  EXPECT_EQ(ToText(Vec2(0.5f, -2)), "(0.50, -2.00)");
  // Printed with w last, although the constructor takes it first.
  EXPECT_EQ(ToText(Quat(1, 0, 0, 0)), "(0.00000, 0.00000, 0.00000, 1.00000)");  // x, y, z, w
  // A quaternion stores half the angle: sin 45° = cos 45° = 0.70711.
  EXPECT_EQ(ToText(Euler(0, 90, 0)), "(0.00000, 0.70711, 0.00000, 0.70711)");
  EXPECT_EQ(ToText(Color{0.835f, 0.835f, 0.835f, 1}), "RGBA(0.835, 0.835, 0.835, 1.000)");
  EXPECT_EQ(ToText(Color::kClear), "RGBA(0.000, 0.000, 0.000, 0.000)");
}

TEST(TextFormsTest, ShortestRoundTrip) {
  struct Case {
    double value;
    // Picks the overload: the value is narrowed to float just before formatting, so one table
    // serves both.
    bool asFloat;
    const char* text;
  };
  const Case cases[] = {
      {2.0, false, "2"},
      {2.0, true, "2"},
      {0.1, false, "0.1"},
      {0.1, true, "0.1"},  // the float's own shortest form, not its double expansion
      {1.0 / 3, true, "0.33333334"},
      {1234.5, false, "1234.5"},
      {16.667, false, "16.667"},
      {-0.0, false, "0"},
      {1e20, false, "1e+20"},
  };
  for (const auto& c : cases) {
    const std::string text = c.asFloat ? FormatShortest(static_cast<float>(c.value)) : FormatShortest(c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
  // Shortest must not mean lossy: parsing the text has to return the identical number. 0.1 + 0.2,
  // for one, needs 17 digits to differ from 0.3.
  for (double v : {0.1 + 0.2, 1.0 / 7, 123456.789, 5e-3}) {
    EXPECT_EQ(std::strtod(FormatShortest(v).c_str(), nullptr), v);
  }
  for (float v : {1.0f / 7, 33.3f, 0.016666668f}) {
    EXPECT_EQ(std::strtof(FormatShortest(v).c_str(), nullptr), v);
  }
  EXPECT_EQ(FormatShortest(std::nan("")), "NaN");
  EXPECT_EQ(FormatShortest(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(TextFormsTest, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Rounding looks at the exact stored value and sends true ties away from zero. 0.25 is a real
  // tie and gives 0.3, whereas 9.95 is stored slightly low and gives 9.9. 2.5 becomes 3 here,
  // unlike in RoundHalfToEven.
  const Case cases[] = {
      {3.14159, 1, "3.1"},  {2.0, 3, "2.000"},     {0.25, 1, "0.3"},   {-0.25, 1, "-0.3"},
      {-0.04, 1, "0.0"},    {9.95, 1, "9.9"},      {9.96, 1, "10.0"},  {99.999, 2, "100.00"},
      {0.5, 0, "1"},        {2.5, 0, "3"},         {1234567.891, 2, "1234567.89"},
      {1e-7, 3, "0.000"},   {-1.0005, 3, "-1.000"},  // in binary -1.0005 lies just short of the tie
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " F" << c.decimals;
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 2), "Infinity");
}

TEST(TextFormsTest, PercentAndTwoDigits) {
  struct PercentCase {
    double value;
    const char* text;
  };
  // The scaling by 100 must not round: 0.995 is stored just under the tie and gives 99, but
  // multiplied as a double it would become exactly 99.5 and print 100. Thousands are grouped with
  // a comma.
  const PercentCase percents[] = {
      {0.5, "50 %"},   {1, "100 %"},  {0, "0 %"},         {0.125, "13 %"},  {0.004, "0 %"},
      {-0.25, "-25 %"}, {-0.001, "0 %"}, {12.345, "1,235 %"}, {0.995, "99 %"}, {0.9951, "100 %"},
  };
  for (const auto& c : percents) EXPECT_EQ(FormatPercent0(c.value), c.text) << c.value;

  struct TwoCase {
    int value;
    const char* text;
  };
  // The padding counts digits, not the sign, so -3 gives -03. The smallest int has no positive
  // counterpart, so it cannot simply be negated.
  const TwoCase twos[] = {{3, "03"}, {12, "12"}, {0, "00"}, {-3, "-03"}, {123, "123"},
                          {std::numeric_limits<int>::min(), "-2147483648"}};
  for (const auto& c : twos) EXPECT_EQ(FormatTwoDigits(c.value), c.text) << c.value;
}

TEST(TextFormsTest, ReplaceLiteral) {
  EXPECT_EQ(ReplaceLiteral("{0} apples, {0}!", "{0}", "3"), "3 apples, 3!");
  EXPECT_EQ(ReplaceLiteral("{0} and {1}", "{0}", "x"), "x and {1}");
  // An empty search text would match everywhere; it leaves the input alone.
  EXPECT_EQ(ReplaceLiteral("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceLiteral("a-a", "a", "aa"), "aa-aa");  // the value is not searched again
  // Matches are taken from the left and do not overlap, so the third a is left over.
  EXPECT_EQ(ReplaceLiteral("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceLiteral("", "{0}", "x"), "");
}

TEST(TextFormsTest, FormatOutsideTextNeverThrowsOnStrayBraces) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A placeholder is replaced only if it holds plain digits that name an existing argument;
  // otherwise it stays as written, including an index too large to parse. Doubled braces collapse
  // to one first, so in "{{0}" the rest is ordinary text and the result is "{0}".
  const Case cases[] = {
      {"{0} + {1} = {2}", "1 + 2 = 3"},
      {"{2}{1}{0}", "321"},
      {"{{0}} is {0}", "{0} is 1"},
      {"{3} stays", "{3} stays"},
      {"{x} {0:F1} {-1} { 0}", "{x} {0:F1} {-1} { 0}"},
      {"open { and close }", "open { and close }"},
      {"{{0}", "{0}"},
      {"tail {0", "tail {0"},
      {"tail {", "tail {"},
      {"}}{{", "}{"},
      {"{00}", "1"},
      {"{99999999999999}", "{99999999999999}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatOutsideText(c.text, {"1", "2", "3"}), c.expected) << c.text;
  const std::vector<std::string> args = {"Apple"};
  EXPECT_EQ(FormatOutsideText("Put the {0} here", args), "Put the Apple here");
  EXPECT_EQ(FormatOutsideText("{0}", {}), "{0}");
}

TEST(TextHelpersTest, CaseInsensitiveContainers) {
  // Hash and equality have to ignore case together: if "Apple" and "APPLE" hashed differently, the
  // map could keep both.
  std::unordered_map<std::string, int, CaseInsensitiveHash, CaseInsensitiveEqual> map;
  map["Apple"] = 1;
  map["APPLE"] = 2;  // same key
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("apple"), 2);
  EXPECT_NE(map.find(std::string_view("aPpLe")), map.end());
  EXPECT_EQ(map.find(std::string_view("apples")), map.end());

  std::set<std::string, CaseInsensitiveLess> set = {"b", "C", "a", "A"};
  // "A" is equivalent to "a", which was inserted first, so the set drops it and keeps the first
  // spelling.
  EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(set.count(std::string_view("c")), 1u);
  std::map<std::string, int, CaseInsensitiveLess> ordered = {{"Zeta", 1}, {"alpha", 2}};
  EXPECT_EQ(ordered.begin()->first, "alpha");
}

TEST(TextHelpersTest, InvariantCaseAndAffixes) {
  EXPECT_EQ(ToLowerInvariant("ABC xY-09"), "abc xy-09");
  // A hex escape runs on for as long as hex digits follow; Z ends it, but a letter from A to F in
  // its place would be swallowed.
  EXPECT_EQ(ToLowerInvariant("\xC3\x84Z"), "\xC3\x84z");  // only ASCII letters change
  EXPECT_TRUE(EqualsIgnoreCase("Level_01", "LEVEL_01"));
  EXPECT_FALSE(EqualsIgnoreCase("Level_01", "Level_1"));
  EXPECT_TRUE(StartsWith("Config/GameTuning", "Config/"));
  EXPECT_FALSE(StartsWith("Config/GameTuning", "config/"));
  EXPECT_TRUE(StartsWith("Config/GameTuning", "config/", true));
  // A prefix longer than the text is a plain mismatch and must not read past the end.
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_TRUE(EndsWith("scene.JSON", ".json", true));
  EXPECT_FALSE(EndsWith("scene.JSON", ".json"));
  EXPECT_TRUE(EndsWith("x", ""));
}

TEST(TextHelpersTest, SplitTrimJoin) {
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  // Each separator adds one piece to an initial one, so empty text still yields a single empty
  // piece.
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("a,", ','), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimEnd("1.500", '0'), "1.5");
  EXPECT_EQ(TrimEnd("000", '0'), "");
  const std::vector<std::string> parts = {"a", "b", "c"};
  EXPECT_EQ(Join(parts, ", "), "a, b, c");
  EXPECT_EQ(Join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(Join({"x"}, "-"), "x");
}

TEST(TextHelpersTest, TryParseInt) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // The whole text must be one optional sign and decimal digits, with no spaces around it. The
  // lower limit is one further from zero than the upper, so its digits do not fit a positive int
  // before the sign is applied.
  const Case cases[] = {
      {"5", 5},           {"+5", 5},          {"-0", 0},   {"007", 7},
      {"2147483647", 2147483647},  {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt},
      {" 5", std::nullopt}, {"5 ", std::nullopt}, {"1.0", std::nullopt}, {"--1", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TryParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextHelpersTest, FileNameWithoutExtension) {
  EXPECT_EQ(FileNameWithoutExtension("Assets/Scenes/Main.lumo"), "Main");
  // Both slash styles separate folders, and only the last extension is removed.
  EXPECT_EQ(FileNameWithoutExtension("C:\\x\\file.tar.gz"), "file.tar");
  // A dot in a folder name does not start an extension.
  EXPECT_EQ(FileNameWithoutExtension("a/b.c/noext"), "noext");
  EXPECT_EQ(FileNameWithoutExtension("plain"), "plain");
  EXPECT_EQ(FileNameWithoutExtension("dir/"), "");
}

TEST(TextHelpersTest, DisplayNameCollation) {
  std::vector<std::string> names = {"banana", "apple", "Cherry", "APPLE", "Apple", "apple2"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareDisplayNames(a, b) < 0; });
  // Names that differ only in case are ordered by character code, capitals first. Without that
  // tie-break std::sort could leave the three spellings of apple in any order.
  EXPECT_EQ(names, (std::vector<std::string>{"APPLE", "Apple", "apple", "apple2", "banana", "Cherry"}));
  EXPECT_EQ(CompareDisplayNames("a", "a"), 0);
  EXPECT_LT(CompareDisplayNames("a", "B"), 0);  // case-insensitive first, unlike plain ordinal
  EXPECT_GT(CompareDisplayNames("a", "A"), 0);
}

}  // namespace
}  // namespace platform
