/*
 * Tweens that components expose are started here and followed to their end or to an early stop.
 * Each test builds objects in the fixture's world, starts tweens through Tweens and then runs
 * frames, since the checked values move as the world steps. The linear ease makes halfway values
 * simple to work out.
 */
#include <gtest/gtest.h>

#include "platform/anim/TweenManager.h"
#include "platform/anim/Tweens.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiTweens.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

class UiTweensTest : public testsupport::WorldFixture {};

TEST_F(UiTweensTest, ComponentPropertiesReachTheirTargetsAtTheEnd) {
  auto& o = world->CreateObject("panel");
  auto& group = o.AddComponent<FadeGroup>();
  auto& text = o.AddComponent<TextMesh>();
  auto& renderer = o.AddComponent<MeshRenderer>();
  renderer.SetMaterial(Material::Create("white"));
  group.SetAlpha(1);
  text.SetAlpha(1);
  Tweens::FadeAlpha(group, 0, 0.5f).SetEase(Ease::Linear);
  Tweens::TextAlpha(text, 0.25f, 0.5f).SetEase(Ease::Linear);
  Tweens::MaterialColor(renderer, Color{1, 0, 0, 1}, 0.5f).SetEase(Ease::Linear);
  Steps(16);  // 0.25 s: halfway
  EXPECT_NEAR(group.Alpha(), 0.5f, 1e-4);
  // Half of the way from 1 to 0.25 is 1 - 0.375 = 0.625.
  EXPECT_NEAR(text.Alpha(), 0.625f, 1e-4);
  // Green is the channel to watch: it goes from 1 to 0, while red is 1 at both ends.
  EXPECT_NEAR(renderer.GetMaterial()->GetColor().g, 0.5f, 1e-4);
  Steps(16);
  EXPECT_FLOAT_EQ(group.Alpha(), 0.0f);
  EXPECT_FLOAT_EQ(text.Alpha(), 0.25f);
  EXPECT_EQ(renderer.GetMaterial()->GetColor(), (Color{1, 0, 0, 1}));
}

TEST_F(UiTweensTest, AMaterialTweenStopsWithItsTargetOrItsObject) {
  auto& a = world->CreateObject("a").AddComponent<MeshRenderer>();
  auto& b = world->CreateObject("b").AddComponent<MeshRenderer>();
  a.SetMaterial(Material::Create("white"));
  b.SetMaterial(Material::Create("white"));
  Tweens::MaterialColor(a, Color{0, 0, 0, 1}, 1.0f);
  Tweens::MaterialColor(b, Color{0, 0, 0, 1}, 1.0f);
  Step();
  const Color stopped = a.GetMaterial()->GetColor();
  // The material, not its renderer, is the target that the tween is killed by.
  Tweens::KillTarget(a.GetMaterial().get());
  world->Destroy(&b.Object());
  // Ten frames are far short of the 1 s duration, so neither tween can have ended by finishing.
  Steps(10);
  EXPECT_EQ(a.GetMaterial()->GetColor(), stopped);  // killed where it stood
  EXPECT_EQ(world->Service<TweenManager>().ActiveCount(), 0u);
}

}  // namespace
