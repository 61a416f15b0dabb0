// The mascot's sound hooks, its placement per drop-zone layout and the intro mascot's hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/content/AddressableContent.h"
#include "core/engine/RoundEvents.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/base/Random.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "presentation/audio/AudioManager.h"
#include "presentation/mascot/CharacterIntroController.h"
#include "presentation/mascot/CharacterTransformController.h"
#include "tests/presentation/mascot/MascotFixture.h"
#include "tests/support/LogCapture.h"

namespace mascottest {
namespace {

using Quorvel::Config::DropZoneLayoutType;
using Quorvel::Content::AddressableContent;
using Quorvel::Content::AudioContent;
using Quorvel::Engine::CharacterController;
using Quorvel::Engine::RoundEvents;
using ClipOf = Quorvel::Config::AudioClipPtr AudioContent::*;

// Ties a clip's name to the AudioContent member that holds it, so the tests can choose clips by
// text.
struct NamedClip {
  const char* name;
  ClipOf clip;
};
// LoadClips fills exactly these members. A clip that a new hook plays has to be listed here too,
// or it stays unset and its hook can't be tested.
const NamedClip kMascotClips[] = {
    {"SfxTobboItch", &AudioContent::SfxTobboItch},
    {"SfxTobboJumpNegative", &AudioContent::SfxTobboJumpNegative},
    {"SfxTobboSqueak01", &AudioContent::SfxTobboSqueak01},
    {"SfxTobboSqueak02", &AudioContent::SfxTobboSqueak02},
    {"SfxTobboSqueak03", &AudioContent::SfxTobboSqueak03},
    {"SfxTobboSqueakShort01", &AudioContent::SfxTobboSqueakShort01},
    {"SfxTobboSqueakShort02", &AudioContent::SfxTobboSqueakShort02},
    {"SfxTobboSqueakShort03", &AudioContent::SfxTobboSqueakShort03},
    {"SfxTobboLever", &AudioContent::SfxTobboLever},
    {"SfxTobboRaspberryDrop", &AudioContent::SfxTobboRaspberryDrop},
    {"SfxTobboRaspberryUp", &AudioContent::SfxTobboRaspberryUp},
    {"SfxTobboJump", &AudioContent::SfxTobboJump},
    {"SfxTobboSniffing", &AudioContent::SfxTobboSniffing},
    {"SfxTobboClap", &AudioContent::SfxTobboClap},
    {"SfxTobboFootTap", &AudioContent::SfxTobboFootTap},
};

// Sounds are told apart by loudness: one clip is made audible, the others silent, and the mixer's
// output shows whether the hook chose the right one.
class CharacterSoundsTest : public MascotFixture {
 protected:
  void TearDown() override {
    // The content pointer is static and would otherwise carry this test's clips into the next one.
    AddressableContent::Audio.reset();
    MascotFixture::TearDown();
  }
  // Every mascot clip loaded and silent except `audible`, so only that clip is heard.
  void LoadClips(const std::vector<std::string>& audible, const std::vector<std::string>& missing = {}) {
    auto content = std::make_shared<AudioContent>();
    for (const auto& c : kMascotClips) {
      // A missing clip leaves its member unset, which is different from a silent clip that is
      // loaded and can be picked. The check comes first, so a name in both lists counts as
      // missing.
      if (std::find(missing.begin(), missing.end(), c.name) != missing.end()) continue;
      // Each clip lasts 0.1 s (4800 samples at 48000 Hz) and holds one constant value, 0.5 or 0,
      // so any single sample from it tells loud from silent.
      const bool loud = std::find(audible.begin(), audible.end(), c.name) != audible.end();
      (*content).*c.clip = platform::AudioClip::Create(c.name, 1, 48000, std::vector<float>(4800, loud ? 0.5f : 0.0f));
    }
    AddressableContent::Audio = content;
  }
  // Looked up on each call, because ResetWorld replaces the world and a stored mixer would belong
  // to the old one.
  platform::AudioMixer& Mixer() { return world->Service<platform::AudioMixer>(); }
  // Renders a single mono sample and returns it. That is enough because a loud clip is loud from
  // its first sample, while silence or no voice gives 0.
  float Heard() {
    float out = 0;
    Mixer().Render(&out, 1, 1, 48000);
    return out;
  }
};

TEST_F(CharacterSoundsTest, EachHookPlaysItsOwnClipOnce) {
  struct Case {
    const char* clip;
    std::function<void(CharacterController&)> hook;
  };
  const Case cases[] = {
      {"SfxTobboItch", [](CharacterController& m) { m.PlayItchSfx(); }},
      {"SfxTobboJumpNegative", [](CharacterController& m) { m.PlayJumpNegativeSfx(); }},
      {"SfxTobboLever", [](CharacterController& m) { m.PlayLeverSfx(); }},
      {"SfxTobboRaspberryDrop", [](CharacterController& m) { m.PlayRaspberryDropSfx(); }},
      {"SfxTobboRaspberryUp", [](CharacterController& m) { m.PlayRaspberryUpSfx(); }},
      {"SfxTobboJump", [](CharacterController& m) { m.PlayJumpSfx(); }},
      {"SfxTobboSniffing", [](CharacterController& m) { m.PlaySniffingSfx(); }},
      {"SfxTobboClap", [](CharacterController& m) { m.PlayClapSfx(); }},
      {"SfxTobboFootTap", [](CharacterController& m) { m.PlayFootTapSfx(); }},
      {"SfxTobboItch", [](CharacterController& m) { m.TestItchSfx(); }},
      {"SfxTobboFootTap", [](CharacterController& m) { m.TestFootTapSfx(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    ResetWorld();
    MakeMascot();
    // Loaded after the mascot is made, so the hooks must fetch the clip when they play it, not
    // when the mascot starts.
    LoadClips({c.clip});
    c.hook(*controller);
    // The count catches a hook that plays twice or not at all; the loudness check below catches
    // one that plays the wrong clip.
    EXPECT_EQ(Mixer().VoiceCount(), 1u);
    EXPECT_GT(Heard(), 0) << "the hook's clip, not a silent neighbour";
  }
}

// Animation events name their method as text. This test goes by the same kind of lookup instead of
// a direct call, so renaming the hook or dropping its registration makes it fail.
TEST_F(CharacterSoundsTest, AnimationEventsReachTheHooksByName) {
  CharacterController::Register();
  MakeMascot();
  LoadClips({"SfxTobboClap"});
  ASSERT_TRUE(platform::CallMethodByName(*controller, "PlayClapSfx"));
  EXPECT_GT(Heard(), 0);
}

// The choice must be made among loaded clips only. If an unset clip could be drawn, the rows with
// one loaded squeak would sometimes stay silent.
TEST_F(CharacterSoundsTest, RandomSqueaksPickOnlyAmongTheLoadedClips) {
  struct Case {
    const char* name;
    std::function<void(CharacterController&)> hook;
    std::vector<std::string> audible, missing;
    bool heard;
  };
  // The last row turns the idea round: the long squeaks are loud and the short ones loaded but
  // silent, so any sound means that the hook drew from the wrong group.
  const Case cases[] = {
      {"only the second squeak loaded", [](CharacterController& m) { m.PlayRandomSqueakSfx(); }, {"SfxTobboSqueak02"},
       {"SfxTobboSqueak01", "SfxTobboSqueak03"}, true},
      {"no squeak loaded", [](CharacterController& m) { m.PlayRandomSqueakSfx(); }, {}, {"SfxTobboSqueak01", "SfxTobboSqueak02", "SfxTobboSqueak03"},
       false},
      {"only the third short squeak loaded", [](CharacterController& m) { m.PlayRandomShortSqueakSfx(); }, {"SfxTobboSqueakShort03"},
       {"SfxTobboSqueakShort01", "SfxTobboSqueakShort02"}, true},
      {"short squeaks, not the long ones", [](CharacterController& m) { m.TestRandomShortSqueakSfx(); },
       {"SfxTobboSqueak01", "SfxTobboSqueak02", "SfxTobboSqueak03"}, {}, false},
  };
  for (const auto& c : cases) {
    // One lucky draw could hide a wrong choice, so every row is repeated with six seeds, 100 to
    // 105.
    for (int draw = 0; draw < 6; ++draw) {
      SCOPED_TRACE(std::string(c.name) + ", draw " + std::to_string(draw));
      ResetWorld();
      // Seeded after the reset and before the mascot exists, so that each draw can be repeated
      // exactly.
      platform::Random::Shared().InitState(static_cast<std::uint32_t>(100 + draw));
      MakeMascot();
      LoadClips(c.audible, c.missing);
      c.hook(*controller);
      EXPECT_EQ(Heard() > 0, c.heard);
      // No voice when nothing is loaded, otherwise one; never two squeaks at once.
      EXPECT_LE(Mixer().VoiceCount(), 1u);
    }
  }
}

// Two stages of absence: first no content object at all, then content in which just the clap is
// unset. Neither may start a voice.
TEST_F(CharacterSoundsTest, WithoutAudioContentTheHooksStaySilent) {
  MakeMascot();
  controller->PlayClapSfx();
  controller->PlayRandomSqueakSfx();
  EXPECT_EQ(Mixer().VoiceCount(), 0u);
  LoadClips({}, {"SfxTobboClap"});
  controller->PlayClapSfx();
  EXPECT_EQ(Mixer().VoiceCount(), 0u) << "a clip that did not load";
}

// Every layout gets its own number, used for both the x position and the scale, so one float in a
// test row identifies the placement that was applied.
class CharacterPlacementTest : public testsupport::WorldFixture {
 protected:
  // The component is added to an active object and the tests raise events without stepping a
  // frame, so it has to be subscribed as soon as it is added. The fields are filled in afterwards
  // and read at the round start.
  Quorvel::Engine::CharacterTransformController& Placement() {
    auto& t = world->CreateObject("Tobbo").AddComponent<Quorvel::Engine::CharacterTransformController>();
    t.singlePosition = {1, 0, 0};
    t.singleScale = {1, 1, 1};
    t.doublePosition = {2, 0, 0};
    t.doubleScale = {2, 2, 2};
    t.triplePosition = {3, 0, 0};
    t.tripleScale = {3, 3, 3};
    t.tenFramePosition = {4, 0, 0};
    t.tenFrameScale = {4, 4, 4};
    return t;
  }
  // Sends a record in which only the layout is set; the round index is 0 throughout.
  static void Start(DropZoneLayoutType layout) {
    auto round = std::make_shared<Quorvel::Config::RoundData>();
    round->dropZoneLayoutType = layout;
    RoundEvents::TriggerRoundStart(0, round);
  }
};

TEST_F(CharacterPlacementTest, EachLayoutPlacesAndScalesTheMascot) {
  struct Case {
    DropZoneLayoutType layout;
    bool fallback;
    float expected;  // position x and scale
  };
  // A Custom layout has no placement of its own. With the fallback it takes the double one, giving
  // 2; without it nothing moves.
  const Case cases[] = {
      {DropZoneLayoutType::Single, true, 1},   {DropZoneLayoutType::Double, true, 2},
      {DropZoneLayoutType::Triple, true, 3},   {DropZoneLayoutType::TenFrame, true, 4},
      {DropZoneLayoutType::Custom, true, 2},   {DropZoneLayoutType::Custom, false, 3},  // keeps the triple placement
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Quorvel::Config::ToText(c.layout) + (c.fallback ? "" : " without fallback"));
    ResetWorld();
    auto& t = Placement();
    t.useDoubleAsFallback = c.fallback;
    // Puts the mascot at 3 first, so "nothing moved" has a known value and the other rows can't
    // pass on the object's initial placement.
    Start(DropZoneLayoutType::Triple);
    Start(c.layout);
    EXPECT_EQ(t.GetTransform().Position(), platform::Vec3(c.expected, 0, 0));
    EXPECT_EQ(t.GetTransform().LocalScale(), platform::Vec3(c.expected));
  }
}

// The configured positions are world positions. With the parent at x = 10, the double layout must
// still end at 2; written as a local position it would end at 12.
TEST_F(CharacterPlacementTest, PlacesInTheWorldUnderAMovedParent) {
  platform::SceneObject& stage = world->CreateObject("Stage");
  stage.GetTransform().SetPosition({10, 0, 0});
  auto& t = Placement();
  t.Object().SetParent(&stage);
  Start(DropZoneLayoutType::Double);
  EXPECT_EQ(t.GetTransform().Position(), platform::Vec3(2, 0, 0));
}

TEST_F(CharacterPlacementTest, ARoundStartWithoutARecordWarnsAndKeepsThePlacement) {
  auto& t = Placement();
  Start(DropZoneLayoutType::TenFrame);
  // Captured after the first start, so the warning can only come from the start without a record.
  testsupport::LogCapture log;
  RoundEvents::TriggerRoundStart(1, nullptr);
  EXPECT_TRUE(log.Contains("CharacterTransformController: No current round data available"));
  EXPECT_EQ(t.GetTransform().Position(), platform::Vec3(4, 0, 0));
}

class CharacterIntroTest : public testsupport::WorldFixture {};

TEST_F(CharacterIntroTest, StartsItsLookAroundAQuarterInWavesAndDimsItsMeshes) {
  platform::SceneObject& o = world->CreateObject("IntroTobbo");
  auto controller = std::make_shared<platform::AnimatorController>();
  controller->parameters.push_back({"Wave", platform::ParamType::Trigger});
  platform::AnimatorLayer layer;
  // Sleep comes first and no transition leads out of it, so the look-around can be reached only if
  // the intro controller plays it directly.
  layer.states.push_back({"Sleep", 1, true});
  layer.states.push_back({"IntroLookaround", 4, false});
  controller->layers.push_back(layer);
  auto& animator = o.AddComponent<platform::Animator>(controller);
  auto& body = world->CreateObject("Body", &o).AddComponent<platform::SkinnedMeshRenderer>();
  auto& face = world->CreateObject("Face", &o).AddComponent<platform::SkinnedMeshRenderer>();
  platform::MaterialPropertyBlock earlier;
  // A value set beforehand on one mesh shows whether the hooks replace the property block or add
  // to the existing one.
  earlier.SetFloat("_Other", 5);
  face.SetPropertyBlock(earlier);
  auto& intro = o.AddComponent<Quorvel::Engine::CharacterIntroController>();
  // The meshes are assigned before the first Step, so they are in place when the component starts.
  intro.tobbboMeshes = {platform::Ref<platform::Renderer>(&body), platform::Ref<platform::Renderer>(&face)};
  Step();
  EXPECT_EQ(animator.CurrentStateName(), "IntroLookaround");
  // The state lasts 4 s, so the one frame stepped adds kFrame / 4 of normalized time to the
  // starting point of 0.25.
  EXPECT_NEAR(animator.CurrentNormalizedTime(), 0.25f + kFrame / 4, 1e-4);

  intro.TriggerWave();
  // Still set because no transition uses "Wave" and no frame has passed since the call.
  EXPECT_TRUE(animator.IsTriggerSet("Wave"));

  struct Case {
    void (Quorvel::Engine::CharacterIntroController::*hook)();
    float intensity;
  };
  // Off runs before on, so the second pass has to bring the intensity back from 0.03 to 1.
  for (const Case& c : {Case{&Quorvel::Engine::CharacterIntroController::TurnLightsOff, 0.03f},
                        Case{&Quorvel::Engine::CharacterIntroController::TurnLightsOn, 1.0f}}) {
    (intro.*c.hook)();
    for (auto* mesh : {&body, &face}) {
      platform::MaterialPropertyBlock block;
      mesh->GetPropertyBlock(block);
      EXPECT_FLOAT_EQ(block.GetFloat("_IndirectIntensity"), c.intensity);
      EXPECT_FALSE(block.HasFloat(platform::PropertyId("_Other"))) << "a fresh block";
    }
  }
}

}  // namespace
}  // namespace mascottest
