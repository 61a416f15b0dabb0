#include <gtest/gtest.h>

#include <filesystem>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/quorvel/StartDocument.h"
#include "apps/quorvel/WindowPlayer.h"
#include "core/engine/GameEngine.h"
#include "core/engine/RoundEvents.h"
#include "host/autoplay/DevelopmentLevelList.h"
#include "host/autoplay/HostSession.h"
#include "platform/base/Development.h"
#include "presentation/ui/debug/DebugLevelSelectUI.h"
#include "playspace/DraggableObject.h"
#include "playspace/DropZone.h"
#include "presentation/ui/UI_NumberSelection.h"
#include "platform/audio/AudioMixer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "presentation/camera/CameraTransitionController.h"
#include "tests/support/SystemLeaks.h"

using namespace platform;
using quorvel_app::WindowPlayer;

namespace {

constexpr double kFrame = Quorvel::Autoplay::HostSession::kFrame;
constexpr double kRealBound = 60.0;

std::string ReadExample(const std::string& name) {
  std::string text, reason;
  EXPECT_TRUE(quorvel_app::ReadStartDocument(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name, text, reason))
      << reason;
  return text;
}

Vec3 Hue(Vec3 rgb) { return glm::length(rgb) > 0 ? glm::normalize(rgb) : rgb; }

class WindowPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test starts a virtual one)";
  }
  void TearDown() override {
    player.reset();
    Screen::ResetSize();
  }

  void Open(const std::string& document, bool autoplay, bool sound = false,
            WindowPlayer::Opening opening = WindowPlayer::Opening::Level, const std::string& framesDir = "") {
    WindowPlayer::Options o;
    o.framesDir = framesDir;
    o.opening = opening;
    o.startDocument = document;
    o.autoplay = autoplay;
    o.visible = false;
    o.vsync = false;
    o.sound = sound;
    o.width = 640;
    o.height = 360;
    std::string error;
    player = WindowPlayer::Open(std::move(o), error);
    ASSERT_NE(player, nullptr) << error;
  }
  // Frames of kFrame until `done`; the content loads on worker threads in real time meanwhile.
  template <class F>
  bool FramesUntil(F&& done, double maxGameSeconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRealBound);
    for (double t = 0; !done(); t += kFrame) {
      if (t > maxGameSeconds && std::chrono::steady_clock::now() > deadline) return false;
      if (!player->Frame(kFrame, false)) return done();
      if (player->LevelStartSeconds() < 0) SDL_Delay(1);
    }
    return true;
  }
  Quorvel::Engine::GameEngine* Engine() { return World::Current()->FindFirst<Quorvel::Engine::GameEngine>(); }
  // The round's objects have all landed and may be picked up.
  bool ReadyToDrag() {
    auto* engine = Engine();
    if (!engine || DraggableObject::AreDraggableObjectsFrozen() || engine->GetActiveDropZones().empty()) return false;
    if (engine->GetSpawnedDraggableObjects().empty()) return false;
    // The level opens on the mascot; the play space is in view once the camera is back.
    const auto* moves = World::Current()->FindFirst<CameraTransitionController>();
    if (moves && moves->IsTransitionActive()) return false;
    return player->GameSeconds() - player->LevelStartSeconds() > 3.0;
  }
  // The first spawned object the camera sees unhidden: its centre's ray meets it before anything
  // else (objects land on and behind one another).
  DraggableObject* UnhiddenItem() {
    const Camera* camera = Camera::Main();
    for (DraggableObject* item : Engine()->GetSpawnedDraggableObjects()) {
      if (!item || !camera) continue;
      const auto ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(item->GetTransform().Position()));
      const auto hit = platform::Physics::Raycast(ray, 1000.0f);
      if (hit && hit->collider && hit->collider->Object().IsDescendantOf(item->Object())) return item;
      if (hit && hit->collider && &hit->collider->Object() == &item->Object()) return item;
    }
    return nullptr;
  }
  RgbaImage Frame(const std::string& name) {
    const std::string path = ::testing::TempDir() + "/" + name + "-" + std::to_string(getpid()) + ".png";
    std::string error;
    EXPECT_TRUE(player->SaveFrame(path, error)) << error;
    RgbaImage image;
    EXPECT_TRUE(ReadPng(path, image, error)) << error;
    return image;
  }
  // Checks the picture shows `color` where the main camera puts `world`.
  static void ExpectSeen(const RgbaImage& image, Vec3 world, Color color, const std::string& what) {
    const Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    const Vec3 s = camera->WorldToScreenPoint(world);
    ASSERT_GT(s.z, 0) << what << " is behind the camera";
    ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x < image.width && s.y < image.height) << what << " is off screen at " << s.x << ", " << s.y << " world " << world.x << ", " << world.y << ", " << world.z;
    const RgbaImage::Pixel p = image.At(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
    const Vec3 seen = Vec3(p.r, p.g, p.b) / 255.0f;
    EXPECT_LT(glm::distance(Hue(seen), Hue(Vec3(color.r, color.g, color.b))), 0.08f)
        << what << " at (" << s.x << ", " << s.y << ") drew (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b)
        << "), its colour is (" << color.r << ", " << color.g << ", " << color.b << ")";
  }
  static Color ColorOf(const SceneObject& o) {
    const auto* r = o.GetComponent<MeshRenderer>();
    return r && r->SharedMaterial() ? r->SharedMaterial()->GetColor() : Color::kClear;
  }
  // A window pixel (top-left origin) for a screen point (bottom-left origin).
  SDL_Event Mouse(Uint32 type, Vec2 screen) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(screen.x), y = Screen::Height() - 1 - static_cast<int>(screen.y);
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = player->GetWindow().Id();
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.windowID = player->GetWindow().Id();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }
  void Push(SDL_Event e, int framesAfter = 1) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    for (int i = 0; i < framesAfter; ++i) player->Frame(kFrame, false);
  }
  void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = player->GetWindow().Id();
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    Push(e);
  }

  std::unique_ptr<WindowPlayer> player;
};

// The first round as the child sees it in each theme: the floor, the zones and the round's
// objects are drawn in their colours where the scene's camera puts them.
TEST_F(WindowPlayerTest, TheFirstRoundShowsTheFloorTheZonesAndTheObjectsWhereTheCameraPutsThem) {
  for (const char* level : {"counting_k_tubes.json", "counting_pk_factory.json", "counting_ps_market.json"}) {
    SCOPED_TRACE(level);
    Open(ReadExample(level), false);
    ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); })) << "the round did not start";
    const RgbaImage image = Frame("first-round");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 360);

    SceneObject* floor = nullptr;
    World::Current()->VisitObjects(false, [&](const SceneObject& o) {
      if (o.Name() == "FloorMesh") floor = const_cast<SceneObject*>(&o);
      return floor == nullptr;
    });
    ASSERT_NE(floor, nullptr);
    ExpectSeen(image, Vec3(-3.5f, 0, 0), ColorOf(*floor), "the floor");  // between the objects and the zones
    for (DropZone* zone : Engine()->GetActiveDropZones()) {
      const auto* base = zone->Object().GetComponentInChildren<MeshRenderer>();
      ASSERT_NE(base, nullptr);
      const Bounds b = base->WorldBounds();
      ExpectSeen(image, b.center + Vec3(b.Extents().x * 0.6f, b.Extents().y, 0), ColorOf(base->Object()), "a zone");
    }
    for (DraggableObject* item : Engine()->GetSpawnedDraggableObjects()) {
      const auto* body = item->Object().GetComponentInChildren<MeshRenderer>();
      ASSERT_NE(body, nullptr);
      ExpectSeen(image, body->WorldBounds().center, ColorOf(body->Object()), item->Object().Name());
    }
    EXPECT_EQ(player->Finish(), 0);
    player.reset();
  }
}

TEST_F(WindowPlayerTest, TheNumberPadsTilesAreDrawnWhenTheQuestionIsAsked) {
  Open(ReadExample("counting_pk_factory.json"), true);
  bool asked = false;
  auto shown = Quorvel::Engine::RoundEvents::OnNumberInputShown.Subscribe([&](const auto&) { asked = true; });
  ASSERT_TRUE(FramesUntil([&] { return asked; })) << "the question never came";
  // The pad's tiles grow in one after another; the shown ones (the level's numbers) then stand
  // at full size until the child answers.
  UI_NumberSelection* pad = nullptr;
  // In the pad's own units: the scene scales the answer input to the camera's view.
  const auto tileSizes = [&] {
    std::vector<float> sizes;
    if (pad = World::Current()->FindFirst<UI_NumberSelection>(); !pad) return sizes;
    const SceneObject* holder = pad->Object().Parent();
    const float scale = holder ? holder->GetTransform().LossyScale().x : 1.0f;
    pad->Object().VisitDepthFirst(false, [&](const SceneObject& o) {
      if (o.Name() == "Body" && o.GetComponent<MeshRenderer>())
        sizes.push_back(o.GetComponent<MeshRenderer>()->WorldBounds().size.x / scale);
      return true;
    });
    return sizes;
  };
  ASSERT_TRUE(FramesUntil([&] {
    const std::vector<float> sizes = tileSizes();
    int shown = 0;
    for (float s : sizes) shown += s > 0.05f;
    for (float s : sizes)
      if (s > 0.05f && s < 1.69f) return false;
    return shown >= 2;
  }, 10)) << "the pad's tiles never stood at full size";
  const RgbaImage image = Frame("number-pad");
  int tiles = 0;
  pad->Object().VisitDepthFirst(false, [&](const SceneObject& o) {
    if (o.Name() != "Body" || !o.GetComponent<MeshRenderer>()) return true;
    const Bounds b = o.GetComponent<MeshRenderer>()->WorldBounds();
    if (b.size.x < 0.05f) return true;  // a number this level does not offer
    // A corner of the tile's front face (the unit cube's -z side), clear of its digit.
    const Vec3 corner(o.GetTransform().LocalToWorldMatrix() * Vec4(0.36f, 0.36f, -0.5f, 1.0f));
    ExpectSeen(image, corner, ColorOf(o), "tile " + std::to_string(tiles));
    ++tiles;
    return true;
  });
  EXPECT_GT(tiles, 0);
}

// The level opens on the mascot; the first round's picture shows the play space, so it is
// taken once the camera is back at the framing.
TEST_F(WindowPlayerTest, TheFirstRoundsPictureWaitsForTheOpeningCameraMove) {
  const std::string dir = ::testing::TempDir() + "/frames-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Open(ReadExample("counting_k_tubes.json"), true, false, WindowPlayer::Opening::Level, dir);
  bool movedWhileWritten = false, moved = false;
  ASSERT_TRUE(FramesUntil([&] {
    const auto* moves = World::Current()->FindFirst<CameraTransitionController>();
    const bool moving = moves && moves->IsTransitionActive();
    moved = moved || moving;
    const bool written = std::filesystem::exists(dir + "/round-1.png");
    if (written && moving) movedWhileWritten = true;
    return written;
  })) << "no picture of the first round";
  EXPECT_TRUE(moved) << "the level opened with the camera move";
  EXPECT_FALSE(movedWhileWritten);
  const Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetTransform().Position(), Vec3(0, 20.5f, -16.8f)) << "framed for 16:9 when it was taken";
  std::filesystem::remove_all(dir);
}

// A person's drag arrives as SDL mouse events in the window and moves an object into a zone,
// through the same pointer path the scripted child uses.
TEST_F(WindowPlayerTest, AMouseDragInTheWindowMovesAnObjectIntoAZone) {
  Open(ReadExample("counting_pk_factory.json"), false);
  ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); })) << "the round did not start";
  DropZone* zone = Engine()->GetActiveDropZones().front();
  DraggableObject* item = UnhiddenItem();
  ASSERT_NE(item, nullptr) << "every object is hidden behind another";
  ASSERT_EQ(zone->GetDroppedItemCount(), 0);
  const Camera& camera = *Camera::Main();
  const Vec3 from = item->GetTransform().Position();
  const Vec3 to = zone->GetVolumeBounds().center;
  Push(Mouse(SDL_MOUSEBUTTONDOWN, Vec2(camera.WorldToScreenPoint(from))), 2);
  ASSERT_TRUE(item->IsBeingDragged()) << "the press did not pick the object up";
  for (int i = 1; i <= 30; ++i) {
    const Vec3 p = glm::mix(from, to, i / 30.0f);
    const float y = item->GetTransform().Position().y;  // aim on the plane it is carried on
    Push(Mouse(SDL_MOUSEMOTION, Vec2(camera.WorldToScreenPoint(Vec3(p.x, y, p.z)))));
  }
  Push(Mouse(SDL_MOUSEMOTION, Vec2(camera.WorldToScreenPoint(Vec3(to.x, item->GetTransform().Position().y, to.z)))), 10);
  Push(Mouse(SDL_MOUSEBUTTONUP, Vec2(camera.WorldToScreenPoint(Vec3(to.x, item->GetTransform().Position().y, to.z)))));
  ASSERT_TRUE(FramesUntil([&] { return zone->GetDroppedItemCount() == 1; }, 5)) << "the object did not land in the zone";
  EXPECT_TRUE(item->IsInDropZone());
}

TEST_F(WindowPlayerTest, AResizeReachesTheScreenTheCamerasAndTheNextFrame) {
  Open(ReadExample("counting_pk_factory.json"), true);
  ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); }));
  player->GetWindow().Resize(480, 400);
  ASSERT_TRUE(FramesUntil([&] { return Screen::Width() == 480; }, 5)) << "no resize event arrived";
  EXPECT_EQ(Screen::Height(), 400);
  EXPECT_NEAR(Camera::Main()->Aspect(), 480.0f / 400.0f, 1e-4f);
  const RgbaImage image = Frame("resized");
  EXPECT_EQ(image.width, 480);
  EXPECT_EQ(image.height, 400);
  DraggableObject* item = UnhiddenItem();
  ASSERT_NE(item, nullptr) << "every object is hidden behind another";
  const auto* body = item->Object().GetComponentInChildren<MeshRenderer>();
  ExpectSeen(image, body->WorldBounds().center, ColorOf(body->Object()), "an object after the resize");
}

TEST_F(WindowPlayerTest, AMinimisedWindowKeepsTheGameRunningAndComesBackWhole) {
  // Nobody plays, so no object is mid-drag or highlighted when the restored frame is checked.
  Open(ReadExample("counting_pk_factory.json"), false);
  ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); }));
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(player->GetWindow().Minimised());
  EXPECT_EQ(Screen::Height(), 0) << "a minimised window has no height";
  const double before = player->GameSeconds();
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(player->Frame(kFrame));  // drawing is skipped, not the game
  EXPECT_NEAR(player->GameSeconds() - before, 120 * kFrame, 1e-6);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(player->GetWindow().Minimised());
  EXPECT_EQ(Screen::Height(), 360);
  const RgbaImage image = Frame("restored");
  DraggableObject* item = UnhiddenItem();
  ASSERT_NE(item, nullptr) << "every object is hidden behind another";
  const auto* body = item->Object().GetComponentInChildren<MeshRenderer>();
  ExpectSeen(image, body->WorldBounds().center, ColorOf(body->Object()), "an object after the restore");
}

// The level's voice lines go out through the sound device (SDL's dummy device here, which pulls
// samples on its own thread as a real one does).
TEST_F(WindowPlayerTest, TheLevelsVoiceLinesPlayOnTheSoundDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Open(ReadExample("counting_pk_factory.json"), true, true);
  unsetenv("SDL_AUDIODRIVER");
  auto& mixer = World::Current()->Service<AudioMixer>();
  ASSERT_TRUE(mixer.HasDevice());
  EXPECT_EQ(mixer.Output().Name(), "sdl");
  EXPECT_EQ(mixer.Silent(), nullptr);
  EXPECT_TRUE(FramesUntil([&] { return mixer.VoiceCount() > 0; })) << "no voice line started";
}

TEST_F(WindowPlayerTest, ClosingTheWindowMidLevelCleansTheActivityUpAndEndsWell) {
  Open(ReadExample("counting_pk_factory.json"), true);
  ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); }));
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(player->Run(), 0);
  EXPECT_TRUE(player->CleanedUp());
  EXPECT_GE(player->Session().IndexOf("flutter-bridge-activity-cleaned-up"), 0);
  EXPECT_LT(player->Session().IndexOf("flutter-bridge-activity-completed"), 0) << "the level had not ended";
}

// `play --levels`: the window opens on the development level list, filled and shown, and a
// picked row's level plays in the window.
TEST_F(WindowPlayerTest, TheLevelListOpensInTheWindowAndAPickedLevelPlays) {
  Open("", false, false, WindowPlayer::Opening::LevelList);
  auto* list = World::Current()->FindFirst<Quorvel::Engine::UI::DebugLevelSelectUI>();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->levelSelectWindow->ActiveInHierarchy()) << "the list's window is shown";
  const auto rows = Quorvel::Autoplay::DevelopmentLevelList::RowTexts(*list);
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(player->LevelStartSeconds(), 0) << "no level plays before a pick";
  std::string error;
  ASSERT_TRUE(Quorvel::Autoplay::DevelopmentLevelList::Pick(*list, "counting_pk_factory", error)) << error;
  ASSERT_TRUE(FramesUntil([&] { return ReadyToDrag(); })) << "the picked level did not start";
  platform::Development::SetEnabled(false);
}

// `play --sample`: the launch scaffold starts an activity and the sample cube greets the host
// through the bridge, after the bridge's own ready.
TEST_F(WindowPlayerTest, TheSampleActivityRunsInTheWindow) {
  Open("", false, false, WindowPlayer::Opening::Sample);
  ASSERT_TRUE(FramesUntil([&] { return player->Session().IndexOf("game-loaded") >= 0; }, 10));
  EXPECT_LT(player->Session().IndexOf("flutter-bridge-ready"), player->Session().IndexOf("game-loaded"));
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(player->Run(), 0);
  EXPECT_TRUE(player->CleanedUp());
  platform::Development::SetEnabled(false);
}

}  // namespace
