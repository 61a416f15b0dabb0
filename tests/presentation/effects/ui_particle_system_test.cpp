// UI particles: each live particle becomes one quad of the element's mesh, with the texture
// tile of its age when the system animates a texture sheet.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/SceneObject.h"
#include "presentation/effects/UI_ParticleSystem.h"
#include "tests/support/WorldFixture.h"

namespace {

using Quorvel::Engine::UI_ParticleSystem;
using Rect4 = std::array<float, 4>;

class UIParticleSystemTest : public testsupport::WorldFixture {
 protected:
  // A still system: particles stay where they are born, at the origin, with the given look.
  UI_ParticleSystem& Element(float size = 2, float rotation = 0) {
    platform::SceneObject& o = world->CreateObject("Sparkles");
    o.SetActive(false);
    system = &o.AddComponent<platform::ParticleSystem>();
    system->main.playOnAwake = true;
    system->main.startSpeed = 0;
    system->main.startSize = size;
    system->main.startRotation = rotation;
    system->main.startLifetime = 10;
    system->main.maxParticles = 8;
    // With no emission over time, particles come from explicit Emit calls alone, which keeps the
    // expected counts exact.
    system->emission.rateOverTime = 0;
    system->shape.enabled = false;
    return o.AddComponent<UI_ParticleSystem>();
  }
  // Unlike Element, this activates the object, after the sheet is set up, so that the element
  // starts with the final tile counts.
  UI_ParticleSystem& Sheet(int tilesX, int tilesY, platform::SheetAnimation animation, int row = 0) {
    UI_ParticleSystem& e = Element();
    system->textureSheetAnimation.enabled = true;
    system->textureSheetAnimation.numTilesX = tilesX;
    system->textureSheetAnimation.numTilesY = tilesY;
    system->textureSheetAnimation.animation = animation;
    system->textureSheetAnimation.rowIndex = row;
    e.Object().SetActive(true);
    return e;
  }
  // Age is a fraction of the lifetime: age 0.25 with lifetime 1 leaves 0.75 remaining.
  static platform::Particle AtAge(float age, float lifetime = 1) {
    platform::Particle p;
    p.startLifetime = lifetime;
    p.remainingLifetime = lifetime * (1 - age);
    return p;
  }
  // Rectangles are left, bottom, right, top in texture coordinates, and a failure prints the index
  // of the edge that differs.
  static void ExpectRect(const Rect4& actual, const Rect4& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-5) << i;
  }

  platform::ParticleSystem* system = nullptr;
};

TEST_F(UIParticleSystemTest, TakesItsParticleSystemAndSwitchesItsRendererOff) {
  UI_ParticleSystem& e = Element();
  e.Object().SetActive(true);
  EXPECT_TRUE(e.Enabled());
  EXPECT_FALSE(system->RendererEnabled());
  ExpectRect(e.ImageUV(), {0, 0, 1, 1});
  EXPECT_EQ(e.TextureSheetAnimationFrames(), 0);
  EXPECT_EQ(e.MainTextureName(), platform::Graphic::kWhiteTexture);
}

TEST_F(UIParticleSystemTest, WithoutAParticleSystemItSwitchesItselfOff) {
  // The object is already active, so the element starts as it is added, with no particle system
  // beside it.
  auto& e = world->CreateObject("Empty").AddComponent<UI_ParticleSystem>();
  EXPECT_FALSE(e.Enabled());
}

TEST_F(UIParticleSystemTest, PicksTheSheetTileOfTheParticlesAge) {
  struct Case {
    const char* name;
    int tilesX, tilesY;
    platform::SheetAnimation animation;
    int row;
    float age;
    Rect4 rect;
  };
  using platform::SheetAnimation;
  // The frame is age times the number of frames, rounded down, counted from the top left. On the
  // 4x2 sheet 0.65 x 8 = 5.2 gives frame 5, which is column 1 of the lower row, so x runs from
  // 0.25 to 0.5 and y from 0 to 0.5. In a single row the column count is used: 0.55 x 4 = 2.2
  // gives column 2. Row 3 of two rows wraps to 3 mod 2 = 1, and age 1 on four tiles gives 4, which
  // wraps to 0.
  const Case cases[] = {
      {"4x2 whole sheet, frame 0", 4, 2, SheetAnimation::WholeSheet, 0, 0.01f, {0, 0.5f, 0.25f, 1}},
      {"4x2 whole sheet, frame 5", 4, 2, SheetAnimation::WholeSheet, 0, 0.65f, {0.25f, 0, 0.5f, 0.5f}},
      {"4x2 whole sheet, frame 3", 4, 2, SheetAnimation::WholeSheet, 0, 0.45f, {0.75f, 0.5f, 1, 1}},
      {"4x2 single row 1, column 2", 4, 2, SheetAnimation::SingleRow, 1, 0.55f, {0.5f, 0, 0.75f, 0.5f}},
      {"4x2 single row 3 wraps to row 1", 4, 2, SheetAnimation::SingleRow, 3, 0.05f, {0, 0, 0.25f, 0.5f}},
      {"2x2 at the end of life wraps to frame 0", 2, 2, SheetAnimation::WholeSheet, 0, 1, {0, 0.5f, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    UI_ParticleSystem& e = Sheet(c.tilesX, c.tilesY, c.animation, c.row);
    // The frame count covers the whole sheet even when a single row is played, so the 4x2 cases
    // report 8.
    EXPECT_EQ(e.TextureSheetAnimationFrames(), c.tilesX * c.tilesY);
    ExpectRect(e.TextureRect(AtAge(c.age)), c.rect);
  }
}

TEST_F(UIParticleSystemTest, DegenerateSheetsAndLifetimesDrawSafely) {
  struct Case {
    const char* name;
    int tilesX, tilesY;
    platform::Particle particle;
    Rect4 rect;
  };
  platform::Particle bornWithoutLife;  // start lifetime 0: counts as the end of its life
  platform::Particle notANumber = AtAge(0.5f);
  notANumber.remainingLifetime = std::numeric_limits<float>::quiet_NaN();
  // An unusable lifetime falls back to frame 0, while a tile count of zero or less draws the whole
  // texture. Sheet activates the element, so the odd tile counts pass through its start as well.
  const Case cases[] = {
      {"zero start lifetime", 4, 2, bornWithoutLife, {0, 0.5f, 0.25f, 1}},
      {"remaining lifetime not a number", 4, 2, notANumber, {0, 0.5f, 0.25f, 1}},
      {"no columns", 0, 2, AtAge(0.5f), {0, 0, 1, 1}},
      {"no rows", 4, 0, AtAge(0.5f), {0, 0, 1, 1}},
      {"negative tiles", -2, 3, AtAge(0.5f), {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    UI_ParticleSystem& e = Sheet(c.tilesX, c.tilesY, platform::SheetAnimation::WholeSheet);
    ExpectRect(e.TextureRect(c.particle), c.rect);
  }
}

TEST_F(UIParticleSystemTest, EachParticleBecomesAQuadTurnedAgainstItsRotation) {
  struct Case {
    float rotation;
    // Corners Q1..Q4 as offsets from the particle, in units of half its size.
    std::array<platform::Vec2, 4> corners;
  };
  // Size 2 makes half the size 1, and the particle sits at the origin, so these offsets are also
  // the expected positions. For 90 degrees a corner (x, y) moves to (y, -x): (-1, -1) becomes (-1,
  // 1).
  const Case cases[] = {
      {0, {{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}}},
      {90, {{{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}}},  // turned by -90 degrees
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    ResetWorld();
    UI_ParticleSystem& e = Element(2, c.rotation);
    // The colour is set before Emit because a particle takes its start colour when it is born.
    system->main.startColor = platform::Color(1, 0.5f, 0.25f, 1);
    e.Object().SetActive(true);
    system->Emit(1);
    e.SetVerticesDirty();
    ASSERT_TRUE(e.Rebuild());
    const auto& mesh = e.Mesh();
    ASSERT_EQ(mesh.Count(), 4u);
    // Texture corners stay with Q1 to Q4 whatever the rotation, so the picture turns together with
    // the quad.
    const platform::Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("corner " + std::to_string(i + 1));
      const platform::UiVertex& v = mesh.Vertex(i);
      EXPECT_NEAR(v.position.x, c.corners[i].x, 1e-5);
      EXPECT_NEAR(v.position.y, c.corners[i].y, 1e-5);
      EXPECT_EQ(v.position.z, 0);
      EXPECT_EQ(v.uv, uv[i]);
      EXPECT_EQ(v.color, platform::Color(1, 0.5f, 0.25f, 1));
    }
  }
}

TEST_F(UIParticleSystemTest, AdvancesTheSystemOnUnscaledTimeAfterEachFrame) {
  UI_ParticleSystem& e = Element();
  e.Object().SetActive(true);
  system->Emit(2);
  Steps(2);
  ASSERT_EQ(system->ParticleCount(), 2);
  EXPECT_TRUE(system->IsPaused()) << "the element's own steps pause the system for the frame";
  const float before = system->GetParticles()[0].remainingLifetime;
  // Scaled time now stands still, so the frame of lifetime lost in the next step can come only
  // from unscaled time.
  platform::Time::SetTimeScale(0);
  Step();
  EXPECT_NEAR(system->GetParticles()[0].remainingLifetime, before - kFrame, 1e-4) << "one unscaled frame per frame";
  // The time scale is global, so it is put back before the test ends. The check above is an
  // EXPECT, which lets this line run even after a failure.
  platform::Time::SetTimeScale(1);
  EXPECT_EQ(e.Mesh().Count(), 8u) << "rebuilt from the live particles";
}

TEST_F(UIParticleSystemTest, StopClearsThePauseKeepsTheLivingParticles) {
  UI_ParticleSystem& e = Element();
  e.Object().SetActive(true);
  e.StartParticleEmission();
  system->Emit(3);
  // Pausing ends emission but leaves the three particles alive; the stop that follows removes
  // them.
  e.PauseParticleEmission();
  EXPECT_FALSE(system->IsEmitting());
  EXPECT_EQ(system->ParticleCount(), 3);
  e.StopParticleEmission();
  EXPECT_EQ(system->ParticleCount(), 0);
}

TEST_F(UIParticleSystemTest, ASystemThatDoesNotPlayOnAwakeIsStoppedAtTheFirstMeshFill) {
  UI_ParticleSystem& e = Element();
  // Changed while the element is still inactive, overriding the true that Element sets.
  system->main.playOnAwake = false;
  e.Object().SetActive(true);
  system->Play();
  system->Emit(2);
  e.SetVerticesDirty();
  e.Rebuild();
  EXPECT_EQ(system->ParticleCount(), 0);
  EXPECT_EQ(e.Mesh().Count(), 0u);
  // Playing again after the first fill must hold: one new particle gives one quad of four
  // vertices.
  system->Play();
  system->Emit(1);
  e.SetVerticesDirty();
  e.Rebuild();
  EXPECT_EQ(e.Mesh().Count(), 4u) << "only the first fill stops it";
}

}  // namespace
