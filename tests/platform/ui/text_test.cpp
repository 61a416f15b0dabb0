/*
 * Checks text layout, rich-text parsing, font metrics and the route from layout to mesh. Most
 * tests use a fixed-metric font, so that corners, baselines and bounds can be worked out by hand.
 * Text settings are changed first, and asking for the text info lays the text out if anything is
 * out of date; the info then holds per-character data and per-material vertex arrays. Edits to
 * those arrays reach the mesh through UpdateVertexData and last until the next layout. The font
 * tests need no world and check real font files by proportion instead of exact values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text2D.h"
#include "platform/ui/TextMesh.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

// Fine enough to catch a wrong glyph position, since the smallest distance in the layouts is a
// tenth of a unit or more, yet loose enough for float rounding.
constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

// 3D text in the fixed-metric font at size 10: one em is one unit, every glyph is 0.6 wide, and
// the first line's glyphs span y = -1 .. 0 (baseline at -0.8) when aligned to the top.
class TextTest : public testsupport::WorldFixture {
 protected:
  // Does not lay the text out; that happens on ForceMeshUpdate or the first TextInfo call. Each
  // call adds another object to the same world, so two texts can be compared side by side.
  TextMesh& MakeText(const std::string& text) {
    auto& t = world->CreateObject("text").AddComponent<TextMesh>();
    t.SetFont(Font::FixedMetric());
    t.SetFontSize(10);
    t.SetText(text);
    return t;
  }
};

TEST_F(TextTest, FixedMetricCornersAreExact) {
  auto& t = MakeText("4 + ? = 10");
  t.ForceMeshUpdate();
  const auto& info = t.TextInfo();
  ASSERT_EQ(info.characterCount, 10);
  // Index 4 counts the two spaces before it, so the glyph starts at 4 * 0.6 = 2.4 and ends at 3.0.
  const auto& q = info.characterInfo[4];
  EXPECT_EQ(q.character, U'?');
  EXPECT_TRUE(q.isVisible);
  ExpectNear(q.bottomLeft, {2.4f, -1.0f, 0}, "bottom-left");
  ExpectNear(q.topLeft, {2.4f, 0.0f, 0}, "top-left");
  ExpectNear(q.topRight, {3.0f, 0.0f, 0}, "top-right");
  ExpectNear(q.bottomRight, {3.0f, -1.0f, 0}, "bottom-right");
  EXPECT_NEAR(q.baseline, -0.8f, kEps);
  // Spaces take room but draw nothing.
  EXPECT_FALSE(info.characterInfo[1].isVisible);
  // A character without a quad has -1 here, so check isVisible before indexing the vertex arrays.
  EXPECT_EQ(info.characterInfo[1].vertexIndex, -1);
  // The third visible glyph: its quad starts at vertex 8, corners in the fixed order.
  EXPECT_EQ(q.vertexIndex, 8);
  EXPECT_EQ(q.materialIndex, 0);
  const auto& v = info.meshInfo[0].vertices;
  // Ten characters less four spaces leaves six quads.
  ASSERT_EQ(v.size(), 6u * 4u);
  ExpectNear(v[8], q.bottomLeft, "v0");
  ExpectNear(v[9], q.topLeft, "v1");
  ExpectNear(v[10], q.topRight, "v2");
  ExpectNear(v[11], q.bottomRight, "v3");
  ExpectNear(info.bounds.center, {3.0f, -0.5f, 0}, "bounds centre");
  ExpectNear(info.bounds.Extents(), {3.0f, 0.5f, 0}, "bounds extents");
}

// Tags are not characters: index i of the plain text addresses the same glyph, at the same
// place, in the tagged text.
TEST_F(TextTest, TagsDoNotCountAsCharacters) {
  struct Case {
    const char* tagged;
    const char* plain;
  };
  // Besides nesting, the cases cover upper-case tag names, a quoted value, a three-digit colour
  // and two-byte characters, which count as one character each.
  const Case cases[] = {
      {"4 + <color=#FF0000>?</color> = 10", "4 + ? = 10"},
      {"<b>3</b> + <color=#00FF00AA><b>?</b></color> = 5", "3 + ? = 5"},
      {"<COLOR=\"#FFEB04\">?</COLOR> + ? = 7", "? + ? = 7"},
      {"a</color>b</b>c", "abc"},  // a closing tag with nothing open is dropped
      {"\xC3\xA9<color=#123>x</color>\xC3\xA9", "\xC3\xA9x\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripRichText(c.tagged), c.plain) << c.tagged;
    auto& tagged = MakeText(c.tagged);
    auto& plain = MakeText(c.plain);
    const auto& a = tagged.TextInfo();
    const auto& b = plain.TextInfo();
    // An assertion, because the loop indexes both texts with the same i.
    ASSERT_EQ(a.characterCount, b.characterCount) << c.tagged;
    for (int i = 0; i < a.characterCount; ++i) {
      const auto& ca = a.characterInfo[static_cast<std::size_t>(i)];
      const auto& cb = b.characterInfo[static_cast<std::size_t>(i)];
      const std::string at = std::string(c.tagged) + " #" + std::to_string(i);
      EXPECT_EQ(ca.character, cb.character) << at;
      EXPECT_EQ(ca.isVisible, cb.isVisible) << at;
      ExpectNear(ca.bottomLeft, cb.bottomLeft, at);
      ExpectNear(ca.topRight, cb.topRight, at);
    }
  }
}

TEST_F(TextTest, MalformedOrUnknownTagsAreShownAsText) {
  const char* texts[] = {
      "<color=#12345>x",  // five digits
      "<color=#GG0000>x", "<color=red>x", "<rotate=abc>x", "<size=>x", "<size=-50>x" /* below zero */, "<bold>x",
      "<color=#FF0000 x",  // never closed
      "a<b",
  };
  for (const char* text : texts) {
    auto& t = MakeText(text);
    const auto& info = t.TextInfo();
    EXPECT_EQ(StripRichText(text), text);
    // The strings are plain ASCII, so the byte count equals the character count, and every byte of
    // the bad tag must show up as a character.
    ASSERT_EQ(info.characterCount, static_cast<int>(std::string(text).size())) << text;
    std::string shown;
    for (const auto& ci : info.characterInfo) AppendUtf8(shown, ci.character);
    EXPECT_EQ(shown, text);
    // The literal '<' is a visible glyph.
    EXPECT_TRUE(info.characterInfo[std::string(text).find('<')].isVisible) << text;
    // A rejected tag must not leave a colour behind, not even on the text after it.
    for (const auto& ci : info.characterInfo) EXPECT_EQ(ci.color, Color::kWhite) << text;
  }
}

TEST(RichTextTest, OutsideTextIsReadWithLimits) {
  // The literal is split because b is a hex digit and would otherwise join the \xFF escape. The
  // stray byte gives one replacement character, and the cut-off sequence at the end gives one for
  // each of its two bytes.
  EXPECT_EQ(DecodeUtf8("a\xFF" "b\xE2\x82"), (std::u32string{U'a', 0xFFFD, U'b', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(1, 0xFFFD));  // an overlong "/"
  std::vector<StyledChar> out;
  // The last argument caps the output at three characters; the style still applies to the last one
  // kept.
  ParseRichText("<b>abcdef</b>", TextStyle{}, true, out, 3);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[2].bold);
  // A '<' with no tag end within reach is text.
  const std::string longTag = "<" + std::string(200, 'x') + ">";
  EXPECT_EQ(StripRichText(longTag), longTag);
}

TEST_F(TextTest, RotateTagTurnsOnlyItsGlyphAboutItsCentre) {
  auto& t = MakeText("a<rotate=90>b</rotate>c");
  t.ForceMeshUpdate();
  const auto& info = t.TextInfo();
  ASSERT_EQ(info.characterCount, 3);
  // 'b' occupies x 0.6..1.2, y -1..0; a quarter turn counter-clockwise about (0.9, -0.5).
  const auto& b = info.characterInfo[1];
  // The corner lies (-0.3, -0.5) from the centre. A quarter turn maps (x, y) to (-y, x), giving
  // (0.5, -0.3), which lands on (1.4, -0.8).
  ExpectNear(b.bottomLeft, {1.4f, -0.8f, 0}, "bottom-left");
  ExpectNear(b.topLeft, {0.4f, -0.8f, 0}, "top-left");
  ExpectNear(b.topRight, {0.4f, -0.2f, 0}, "top-right");
  ExpectNear(b.bottomRight, {1.4f, -0.2f, 0}, "bottom-right");
  ExpectNear((b.bottomLeft + b.topRight) * 0.5f, {0.9f, -0.5f, 0}, "centre kept");
  ExpectNear(info.meshInfo[0].vertices[static_cast<std::size_t>(b.vertexIndex)], b.bottomLeft, "mesh follows");
  // The neighbours keep their places: the turn does not change the advance, so 'c' still starts at
  // 1.2.
  for (int i : {0, 2}) {
    const auto& c = info.characterInfo[static_cast<std::size_t>(i)];
    const float x = 0.6f * static_cast<float>(i);
    ExpectNear(c.bottomLeft, {x, -1.0f, 0}, "unturned bottom-left");
    ExpectNear(c.topRight, {x + 0.6f, 0.0f, 0}, "unturned top-right");
  }
}

TEST_F(TextTest, ColorTagColoursItsGlyphsAndKeepsTheTextAlpha) {
  auto& t = MakeText("<color=#FF000080>ab</color>c<color=#00FF00>d</color>");
  t.SetAlpha(0.5f);
  t.ForceMeshUpdate();
  const auto& info = t.TextInfo();
  // The tag's alpha digits 80 are 128 of 255, about 0.502; multiplied by the text alpha 0.5 this
  // gives about 0.251. A tag without alpha digits counts as opaque and ends at 0.5.
  const float half = 128.0f / 255.0f;
  const Color expected[] = {{1, 0, 0, half * 0.5f}, {1, 0, 0, half * 0.5f}, {1, 1, 1, 0.5f}, {0, 1, 0, 0.5f}};
  ASSERT_EQ(info.characterCount, 4);
  for (int i = 0; i < 4; ++i) {
    const auto& ci = info.characterInfo[static_cast<std::size_t>(i)];
    EXPECT_NEAR(ci.color.r, expected[i].r, kEps) << i;
    EXPECT_NEAR(ci.color.g, expected[i].g, kEps) << i;
    EXPECT_NEAR(ci.color.b, expected[i].b, kEps) << i;
    EXPECT_NEAR(ci.color.a, expected[i].a, kEps) << i;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(info.meshInfo[0].colors[static_cast<std::size_t>(ci.vertexIndex + k)], ci.color) << i;
  }
  // Tag colours affect the glyphs only, not the text's own alpha.
  EXPECT_FLOAT_EQ(t.Alpha(), 0.5f);
}

TEST_F(TextTest, SizeTagScalesItsGlyphsAndTheLine) {
  // Each form doubles the size of 'b' from 10 to 20.
  for (const char* text : {"a<size=20>b</size>c", "a<size=200%>b</size>c", "a<size=+10>b</size>c"}) {
    auto& t = MakeText(text);
    const auto& info = t.TextInfo();
    ASSERT_EQ(info.characterCount, 3) << text;
    // The line's ascender is the tall glyph's: baseline at -1.6.
    const auto& a = info.characterInfo[0];
    const auto& b = info.characterInfo[1];
    const auto& c = info.characterInfo[2];
    // At size 20 an em is 2 units, so the ascender of 0.8 em puts the baseline at -1.6. The small
    // glyphs share that baseline and reach from -1.6 - 0.2 = -1.8 up to -1.6 + 0.8 = -0.8.
    EXPECT_NEAR(b.baseline, -1.6f, kEps) << text;
    ExpectNear(a.bottomLeft, {0.0f, -1.8f, 0}, text);
    ExpectNear(a.topRight, {0.6f, -0.8f, 0}, text);
    ExpectNear(b.bottomLeft, {0.6f, -2.0f, 0}, text);
    ExpectNear(b.topRight, {1.8f, 0.0f, 0}, text);
    ExpectNear(c.bottomLeft, {1.8f, -1.8f, 0}, text);
    EXPECT_FLOAT_EQ(b.pointSize, 20.0f) << text;
  }
}

TEST_F(TextTest, AlignmentPlacesEachLine) {
  struct Case {
    TextAlignment align;
    float firstLineStart, secondLineStart;
  };
  // "ab" is 1.2 wide, "abcd" 2.4.
  const Case cases[] = {
      {TextAlignment::Left, 0.0f, 0.0f},
      {TextAlignment::Center, -0.6f, -1.2f},
      {TextAlignment::Right, -1.2f, -2.4f},
  };
  for (const Case& c : cases) {
    auto& t = MakeText("ab\nabcd");
    t.SetAlignment(c.align);
    const auto& info = t.TextInfo();
    ASSERT_EQ(info.lineCount, 2);
    EXPECT_NEAR(info.characterInfo[0].bottomLeft.x, c.firstLineStart, kEps);
    // The line break takes index 2, so the second line starts at index 3.
    EXPECT_NEAR(info.characterInfo[3].bottomLeft.x, c.secondLineStart, kEps);
    EXPECT_NEAR(info.characterInfo[3].baseline, -1.8f, kEps);  // one em below the first line
    EXPECT_EQ(info.characterInfo[2].character, U'\n');
    EXPECT_FALSE(info.characterInfo[2].isVisible);
  }
  auto& centred = MakeText("abcd");
  centred.SetAlignment(TextAlignment::Center);
  centred.SetVerticalAlignment(VerticalAlignment::Middle);
  const auto& info = centred.TextInfo();
  // The 2.4 x 1 block is centred on the origin in both directions, which leaves extents of 1.2 and
  // 0.5.
  ExpectNear(info.bounds.center, {0, 0, 0}, "centred bounds");
  ExpectNear(info.bounds.Extents(), {1.2f, 0.5f, 0}, "extents");
}

TEST_F(TextTest, Text2DAlignsInItsRect) {
  auto& o = world->CreateObject("label");
  auto& rt = o.AddComponent<RectTransform>();
  // With the default centred pivot the rect runs from -100 to 100 across and from -25 to 25 up.
  rt.sizeDelta = {200, 50};
  auto& t = o.AddComponent<Text2D>();
  t.SetFont(Font::FixedMetric());
  t.SetFontSize(10);  // one canvas unit per font-size unit: glyphs 6 wide, 10 tall
  t.SetText("ab");
  t.SetAlignment(TextAlignment::Right);
  t.SetVerticalAlignment(VerticalAlignment::Bottom);
  const auto& info = t.TextInfo();
  // The last glyph ends at the right edge, 100, and its top is 10 above the bottom edge, at -15.
  // Two glyphs of 6 put the first one's left side at 88.
  ExpectNear(info.characterInfo[1].topRight, {100, -15, 0}, "right bottom");
  ExpectNear(info.characterInfo[0].bottomLeft, {88, -25, 0}, "first glyph");
  // A new rect lays the text out again.
  rt.sizeDelta = {100, 50};
  // Half of the new width is 50. The rect was changed directly, and the next TextInfo call picks
  // it up.
  EXPECT_NEAR(t.TextInfo().characterInfo[1].topRight.x, 50, kEps);
}

// The vertex arrays can be edited and pushed to the mesh; the per-frame rebuild keeps the edit
// until the text changes.
TEST_F(TextTest, EditedVerticesReachTheMeshUntilTheTextChanges) {
  auto& t = MakeText("ab");
  t.ForceMeshUpdate();
  // Taken by non-const reference so that the edits below go into the text's own arrays and not
  // into a copy.
  auto& info = t.TextInfo();
  const int vi = info.characterInfo[1].vertexIndex;
  for (int k = 0; k < 4; ++k) info.meshInfo[0].vertices[static_cast<std::size_t>(vi + k)] += Vec3(0, 5, 0);
  // Without this call the edit would stay in the arrays and not reach the mesh.
  t.UpdateVertexData();
  Step();
  ASSERT_EQ(t.Mesh().Count(), 8u);
  // The quad's bottom was at -1, and moving it up by 5 puts it at 4.
  ExpectNear(t.Mesh().Vertex(static_cast<std::size_t>(vi)).position, {0.6f, 4.0f, 0}, "edited");
  ExpectNear(t.Mesh().Vertex(0).position, {0, -1.0f, 0}, "untouched");

  t.SetText("abc");
  Step();
  ASSERT_EQ(t.Mesh().Count(), 12u);
  // The index is still valid, since 'b' remains the second visible glyph, but its edit is gone.
  ExpectNear(t.Mesh().Vertex(static_cast<std::size_t>(vi)).position, {0.6f, -1.0f, 0}, "laid out afresh");
}

TEST_F(TextTest, FieldsWrittenDirectlyAreNoticed) {
  auto& t = MakeText("ab");
  // Forces a first layout, so that the check further down proves a second one took place.
  EXPECT_EQ(t.TextInfo().characterCount, 2);
  t.text = "abcd";
  t.fontSize = 20;
  const auto& info = t.TextInfo();
  EXPECT_EQ(info.characterCount, 4);
  // Doubling the size doubles the glyph width to 1.2, so four glyphs end at 4.8.
  ExpectNear(info.characterInfo[3].topRight, {4.8f, 0, 0}, "size 20");
}

TEST(FontTest, DejaVuMetricsAreSane) {
  auto font = Font::DejaVuSans();
  // Stops here if the font was not found and the fixed-metric one is in use, because the
  // proportions below would mean nothing.
  ASSERT_FALSE(font->IsFixedMetric()) << "DejaVuSans.ttf not found";
  EXPECT_TRUE(font->HasBoldFace());
  const float size = 100;
  const GlyphMetrics w = font->Glyph(U'W', size), i = font->Glyph(U'i', size);
  EXPECT_GT(w.advance, i.advance);
  EXPECT_GT(w.advance, 0.5f * size);
  EXPECT_LT(w.advance, 1.5f * size);
  EXPECT_GT(w.size.y, 0.5f * size);  // a capital stands well above half an em
  const GlyphMetrics g = font->Glyph(U'g', size);
  // The bearing is the glyph's top above the baseline, so taking off the height gives its bottom
  // edge.
  EXPECT_LT(g.bearing.y - g.size.y, 0.0f);  // descends below the baseline
  EXPECT_FALSE(g.missing);
  // A character the font lacks still returns metrics, with a flag to mark it.
  EXPECT_TRUE(font->Glyph(U'\u4E00', size).missing);
  // Bold is wider and scales linearly with size.
  EXPECT_GT(font->Glyph(U'W', size, true).advance, w.advance);
  EXPECT_NEAR(font->Glyph(U'W', 2 * size).advance, 2 * w.advance, 1e-3f);
  const LineMetrics line = font->Line(size);
  EXPECT_GT(line.ascender, 0.7f * size);
  EXPECT_LT(line.descender, 0.0f);
  EXPECT_GE(line.lineGap, 0.0f);
}

TEST(FontTest, UnusableFilesFailWithAReason) {
  std::string error;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf", "", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  // Cleared so that the next check cannot pass on the message from the first load.
  error.clear();
  // This file exists but is not a font, so the failure comes from its content and not from opening
  // it.
  EXPECT_EQ(Font::Load(QUORVEL_SOURCE_DIR "/CMakeLists.txt", "", error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Font::ByName("NoSuchFont"), nullptr);
  // Names are matched without regard to case, and the lookup returns the same shared font object.
  EXPECT_EQ(Font::ByName("fixedmetric"), Font::FixedMetric());
}

TEST_F(TextTest, BoldUsesTheBoldFaceAsItsOwnMaterial) {
  auto& t = world->CreateObject("bold").AddComponent<TextMesh>();
  t.SetFont(Font::DejaVuSans());
  // Without a bold face there would be no second material to check, so the test is skipped.
  if (!Font::DejaVuSans()->HasBoldFace()) GTEST_SKIP() << "no DejaVu bold face";
  t.SetText("W<b>W</b>W");
  const auto& info = t.TextInfo();
  ASSERT_EQ(info.meshInfo.size(), 2u);
  EXPECT_EQ(info.characterInfo[1].materialIndex, 1);
  // Vertex indices count within the glyph's own material: the bold W is the first quad of mesh 1,
  // while the last W is the second quad of mesh 0 and starts at 4.
  EXPECT_EQ(info.characterInfo[1].vertexIndex, 0);
  EXPECT_EQ(info.characterInfo[2].vertexIndex, 4);
  EXPECT_EQ(info.meshInfo[0].vertices.size(), 8u);
  EXPECT_EQ(info.meshInfo[1].vertices.size(), 4u);
  // The distance from origin to advance is the glyph's own step, whatever its place in the line.
  const float regular = info.characterInfo[0].xAdvance - info.characterInfo[0].origin;
  const float bold = info.characterInfo[1].xAdvance - info.characterInfo[1].origin;
  EXPECT_GT(bold, regular);
}

}  // namespace
