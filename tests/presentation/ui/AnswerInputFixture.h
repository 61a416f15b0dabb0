/*
 * Gives tests of the answer controls a world with a camera, a scripted pointer and an audio
 * service that writes down requests instead of playing them. SetUp installs the recording service
 * before a test can build a pad, and TearDown removes it again. BuildPad makes a row of tiles that
 * a test presses through the camera's screen coordinates, stepping frames so that the press takes
 * effect. What the controls then asked to hear is read from the shared audio record.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/LocalizedText.h"
#include "platform/PlatformComponents.h"
#include "platform/audio/AudioClip.h"
#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Layers.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/TextMesh.h"
#include "presentation/ui/AnswerAudio.h"
#include "presentation/ui/AnswerInputComponents.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "presentation/ui/UI_SubmitButton.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace answertest {

using platform::Vec2;
using platform::Vec3;
using Quorvel::Engine::UI::AnswerAudio;

// What the answer controls asked of the audio service, by clip name ("-" for a missing clip).
struct AudioRecord {
  // Requests are kept in the order they were made, with voice and effects apart, so their order
  // relative to each other is not recorded.
  std::vector<std::string> vo, sfx;
  std::vector<std::vector<std::string>> sequences;
  // Runs parallel to sequences: the delays at index i belong to the clip names at index i.
  std::vector<std::vector<float>> sequenceDelays;
  // Set by the test; the controls read it as the answer to whether a voice is playing or queued.
  bool speaking = false;
};

inline std::string NameOf(const AnswerAudio::Clip& c) { return c ? c->Name() : "-"; }

// Eighty zero samples: enough for a real clip object with a name, and silent.
inline AnswerAudio::Clip MakeClip(const std::string& name) {
  return platform::AudioClip::Create(name, 1, 8000, std::vector<float>(80, 0.0f));
}

// A camera looking along +z at a row of numbered tiles, and a recording audio service.
class AnswerInputFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPlatformComponents();
    RegisterAnswerInputComponents();
    platform::Layers::ResetToBuiltIn();
    platform::Screen::SetSize(1920, 1080);
    InstallRecordingAudio();
    auto& cam = world->CreateObject("Main Camera");
    cam.SetTag(platform::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition(Vec3(0, 0, -10));
    cam.AddComponent<platform::Camera>();
    platform::Pointer::Current();
  }
  // The backend and the texts are reset outside the world, so they have to be undone here or they
  // would reach into the next test.
  void TearDown() override {
    AnswerAudio::Uninstall();
    Quorvel::LocalizedText::InitializeFromCid({});
    WorldFixture::TearDown();
  }

  void InstallRecordingAudio() {
    audio = std::make_shared<AudioRecord>();
    // The callbacks share ownership of this record, so it stays valid for as long as one of them
    // exists, even if audio is given a new record.
    auto rec = audio;
    auto clips = std::make_shared<std::map<std::string, AnswerAudio::Clip>>();
    // Asking for the same name twice returns the same clip object, so clips can be compared by
    // identity. Both content lookups share the one map.
    auto named = [clips](const std::string& name) {
      auto& c = (*clips)[name];
      if (!c) c = MakeClip(name);
      return c;
    };
    AnswerAudio::Backend b;
    b.playVo = [rec](const AnswerAudio::Clip& c, float) { rec->vo.push_back(NameOf(c)); };
    b.playSfx = [rec](const AnswerAudio::Clip& c, float) { rec->sfx.push_back(NameOf(c)); };
    b.playVoSequence = [rec](const std::vector<AnswerAudio::Clip>& cs, const std::vector<float>& ds, float) {
      std::vector<std::string> names;
      for (auto& c : cs) names.push_back(NameOf(c));
      rec->sequences.push_back(names);
      rec->sequenceDelays.push_back(ds);
    };
    b.isVoPlayingOrQueued = [rec] { return rec->speaking; };
    b.contentClip = [named](std::string_view n) { return named(std::string(n)); };
    // For example, 3 gives "content_count_3", which is the name to expect in the record.
    b.contentCountingClip = [named](int n) { return named("content_count_" + std::to_string(n)); };
    AnswerAudio::Install(std::move(b));
  }

  // A pad with tiles 0..count-1 in a row 2 units apart, under `parent`. It is built inactive,
  // so every part wakes with its fields set, and stays inactive unless asked.
  UI_NumberSelection& BuildPad(platform::SceneObject* parent, int count = 5, bool activate = true) {
    auto& pad = world->CreateObject("NumberPad", parent);
    pad.SetActive(false);
    auto& header = pad.CreateChild("Header");
    header.GetTransform().SetLocalPosition(Vec3(0, 2, 0));
    auto& headerText = header.AddComponent<platform::TextMesh>();
    headerText.SetText("Pick a number");
    for (int i = 0; i < count; ++i) {
      auto& tile = pad.CreateChild("Tile" + std::to_string(i));
      // Centres the row on the pad: five tiles stand at -4, -2, 0, 2 and 4, four at -3, -1, 1 and
      // 3. Dividing by 2.0f keeps the half step that an even count needs.
      tile.GetTransform().SetLocalPosition(Vec3((i - (count - 1) / 2.0f) * 2.0f, 0, 0));
      tile.AddComponent<platform::BoxCollider>().size = Vec3(1.5f, 1.5f, 0.5f);
      auto& renderer = tile.AddComponent<platform::MeshRenderer>();
      renderer.SetMaterial(platform::Material::Create("tile"));
      auto& label = tile.CreateChild("Label").AddComponent<platform::TextMesh>();
      auto& button = tile.AddComponent<UI_NumberButton>();
      button.buttonNumber = i;
      button.targetRenderer = platform::Ref<platform::Renderer>(&renderer);
      button.numberText = platform::Ref<platform::TextMesh>(&label);
    }
    // Added after the tiles and while the pad is still inactive, so the buttons are all there when
    // it wakes.
    auto& selection = pad.AddComponent<UI_NumberSelection>();
    selection.headerText = platform::Ref<platform::TextMesh>(&headerText);
    if (activate) pad.SetActive(true);
    return selection;
  }

  // The index equals the number on the tile only while GetNumberButtons keeps the order in which
  // BuildPad made them.
  UI_NumberButton& Tile(UI_NumberSelection& pad, int i) { return *pad.GetNumberButtons().at(i); }

  Vec2 ScreenOf(platform::SceneObject& o) {
    // Needs the camera tagged in SetUp. The depth is dropped, since the pointer works in screen
    // coordinates only.
    Vec3 p = platform::Camera::Main()->WorldToScreenPoint(o.GetTransform().Position());
    return Vec2(p.x, p.y);
  }
  // A tap: the press counts in the next frame; one more frame takes the release.
  void PressAt(Vec2 screen) {
    platform::Pointer::Scripted()->Tap(screen);
    Step();
    Step();
  }
  void Press(platform::SceneObject& o) { PressAt(ScreenOf(o)); }
  // Frames until `seconds` of game time have passed.
  void Wait(double seconds) { Steps(static_cast<int>(seconds / kFrame + 0.5)); }
  void WaitUntilShown(UI_NumberSelection& pad) {
    // The limit of 1000 frames keeps a pad that never finishes from hanging the test. The loop
    // then ends without a failure, so the caller has to check the state it needs.
    for (int i = 0; i < 1000 && pad.IsAnimatingButtonsIn(); ++i) Step();
  }

  std::shared_ptr<AudioRecord> audio;
};

}  // namespace answertest
