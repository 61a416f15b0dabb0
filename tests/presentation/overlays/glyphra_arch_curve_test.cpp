// Arched text: every character lifted onto the curve and turned along its slope, a text of no
// width left as laid out, and re-bending only when the curve or its scale really changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "platform/PlatformComponents.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/TextMesh.h"
#include "presentation/RoundPresentationComponents.h"
#include "presentation/overlays/GlyphraArchCurve.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using platform::Vec3;

namespace {

// The text's quads in mesh order, material 0.
std::vector<Vec3> Quads(platform::TextBase& text) { return text.TextInfo().meshInfo[0].vertices; }

class GlyphraArchCurveTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    RegisterRoundPresentationComponents();
  }
  // A text mesh with an arch on it, not yet applied.
  GlyphraArchCurve& MakeArch(const std::string& content, float fontSize = 10) {
    auto& o = world->CreateObject("Title");
    o.SetActive(false);
    text = &o.AddComponent<platform::TextMesh>();
    text->SetText(content);
    text->SetFontSize(fontSize);
    arch = &o.AddComponent<GlyphraArchCurve>();
    o.SetActive(true);
    plain = Quads(*text);
    plainInfo = text->TextInfo();
    return *arch;
  }

  // Where each corner of each visible character must be for the curve at `scale`: the character
  // turned about the middle of its baseline by the curve's slope there, and lifted by its height.
  std::vector<Vec3> Expected(const platform::AnimationCurve& curve, float scale) const {
    std::vector<Vec3> out = plain;
    const float minX = plainInfo.bounds.Min().x;
    const float width = plainInfo.bounds.size.x;
    for (const auto& c : plainInfo.characterInfo) {
      if (!c.isVisible) continue;
      const float mid = (plain[c.vertexIndex].x + plain[c.vertexIndex + 2].x) / 2;
      const float at = (mid - minX) / width;
      const float lift = curve.Evaluate(at) * scale * 10;
      const float h = 0.0001f;
      const float slope = (curve.Evaluate(at + h) - curve.Evaluate(at)) * scale * 10 / (h * width);
      const float turn = std::atan(slope);
      for (int k = 0; k < 4; ++k) {
        const Vec3 p = plain[c.vertexIndex + k] - Vec3(mid, c.baseline, 0);
        out[c.vertexIndex + k] = Vec3(p.x * std::cos(turn) - p.y * std::sin(turn) + mid,
                                      p.x * std::sin(turn) + p.y * std::cos(turn) + lift + c.baseline, 0);
      }
    }
    return out;
  }
  static void ExpectNear(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected, float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      SCOPED_TRACE("vertex " + std::to_string(i));
      EXPECT_NEAR(actual[i].x, expected[i].x, tolerance);
      EXPECT_NEAR(actual[i].y, expected[i].y, tolerance);
      EXPECT_EQ(actual[i].z, expected[i].z);
    }
  }

  platform::TextMesh* text = nullptr;
  GlyphraArchCurve* arch = nullptr;
  std::vector<Vec3> plain;
  platform::TextInfo plainInfo;
};

TEST_F(GlyphraArchCurveTest, EveryCharacterSitsOnTheCurveTurnedAlongItsSlope) {
  const struct {
    const char* text;
    float scale;
  } cases[] = {{"Great Job!", 1}, {"WELL DONE", 0.5f}, {"Wow", -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ResetWorld();
    RegisterRoundPresentationComponents();
    GlyphraArchCurve& a = MakeArch(c.text);
    a.SetCurveScale(c.scale);
    Step();
    ExpectNear(Quads(*text), Expected(a.VertexCurve(), c.scale), 2e-3f);
    // The default curve rises to 2 at a quarter of the way: a character there stands higher.
    EXPECT_NE(Quads(*text), plain);
  }
}

TEST_F(GlyphraArchCurveTest, ATextOfNoWidthStaysAsLaidOut) {
  // A raised curve: anything it touches moves, however small.
  const platform::Keyframe raised[] = {{0, 1}, {1, 1}};
  MakeArch("Hi", 0).SetVertexCurve(platform::AnimationCurve(raised));
  ASSERT_GT(plainInfo.characterCount, 0);
  ASSERT_EQ(plainInfo.bounds.size.x, 0);
  Step();
  const std::vector<Vec3> after = Quads(*text);
  for (const Vec3& v : after) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "no division by the width";
  EXPECT_EQ(after, plain);
}

TEST_F(GlyphraArchCurveTest, OnlyAChangedScaleOrCurveBendsTheTextAgain) {
  GlyphraArchCurve& a = MakeArch("Great Job!");
  Step();
  ExpectNear(Quads(*text), Expected(a.VertexCurve(), 1), 2e-3f);

  // A new text drops the bend; storing what the arch already has does not bring it back.
  text->SetText("Great Job!!");
  plain = Quads(*text);
  plainInfo = text->TextInfo();
  a.SetCurveScale(1);
  a.SetVertexCurve(platform::AnimationCurve(a.VertexCurve().Keys()));
  Step();
  EXPECT_EQ(Quads(*text), plain);

  a.SetCurveScale(3);
  EXPECT_EQ(Quads(*text), plain) << "bent after the frame's updates, not at once";
  Step();
  ExpectNear(Quads(*text), Expected(a.VertexCurve(), 3), 5e-3f);

  const platform::Keyframe hill[] = {{0, 0}, {0.5f, 1}, {1, 0}};
  a.SetVertexCurve(platform::AnimationCurve(hill));
  Step();
  ExpectNear(Quads(*text), Expected(platform::AnimationCurve(hill), 3), 5e-3f);
}

TEST_F(GlyphraArchCurveTest, WithoutATextOnItsObjectItLogsAnErrorAndBendsNothing) {
  testsupport::LogCapture log;
  auto& o = world->CreateObject("Plain");
  o.AddComponent<GlyphraArchCurve>();
  EXPECT_EQ(log.CountContaining("GlyphraArchCurve: No Glyphra component found on Plain"), 1u) << "on waking";
  Step();
  EXPECT_EQ(log.CountContaining("GlyphraArchCurve: No Glyphra component found on Plain"), 2u) << "and on applying";
  Step();
  EXPECT_EQ(log.CountContaining("GlyphraArchCurve: No Glyphra component found on Plain"), 2u) << "once";
}

}  // namespace
