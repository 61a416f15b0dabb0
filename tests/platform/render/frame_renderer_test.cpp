/*
 * Draws small scenes with a real OpenGL context and judges the pixels read back. The fixture opens
 * a hidden window, makes the renderer and puts a camera at z = -10 looking along +z. Tests add
 * objects, call Draw, which steps the world, renders and reads the frame, and find the pixel to
 * check through the camera's own projection. The GL objects need the window's context, so the
 * renderer goes before the window. The last test does the same by hand in an OpenGL ES 3 context.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PngFile.h"
#include "platform/render/Screen.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextMesh.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

constexpr int kWidth = 320, kHeight = 240;
// ExpectBackground only measures how bright a pixel is, so the background has to stay black.
constexpr Color kBackground{0, 0, 0, 1};

// The colour's direction, so a shaded face still matches its material.
Vec3 Hue(Vec3 rgb) { return glm::length(rgb) > 0 ? glm::normalize(rgb) : rgb; }
// Bytes of 0 to 255 become 0 to 1; alpha is dropped.
Vec3 Rgb(RgbaImage::Pixel p) { return Vec3(p.r, p.g, p.b) / 255.0f; }

// Holds the window, the renderer and the main camera that the tests share, with helpers to add
// shapes and to compare pixels.
class FrameRendererTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    std::string why;
    window = testsupport::OpenHiddenGlWindow(kWidth, kHeight, why);
    // Without a usable GL window the test is skipped, not failed. This leaves SetUp early, so
    // TearDown has to cope with a null window and renderer.
    if (!window) GTEST_SKIP() << why;
    renderer = FrameRenderer::Create(why);
    ASSERT_NE(renderer, nullptr) << why;
    // The camera takes its aspect from Screen, so this has to match the size that is drawn.
    Screen::SetSize(kWidth, kHeight);
    auto& o = world->CreateObject("Main Camera");
    o.SetTag(Camera::kMainCameraTag);
    o.GetTransform().SetPosition(Vec3(0, 0, -10));
    camera = &o.AddComponent<Camera>();
    camera->backgroundColor = kBackground;
  }
  // The renderer is released while its context still exists, and the window goes only after the
  // world.
  void TearDown() override {
    renderer.reset();
    WorldFixture::TearDown();
    window.reset();
    Screen::ResetSize();
  }

  // Steps the world before rendering, so changes made by a test are in place. A test that passes
  // another size must give Screen the same one first, or the projection and the picture no longer
  // agree.
  RgbaImage Draw(int width = kWidth, int height = kHeight) {
    Step();
    RgbaImage image;
    image.width = width;
    image.height = height;
    renderer->Render(*world, width, height);
    FrameRenderer::ReadPixels(width, height, image.pixels);
    return image;
  }
  // The pixel where the camera puts a world point (screen pixels count from the bottom left).
  static RgbaImage::Pixel Seen(const RgbaImage& image, const Camera& cam, Vec3 world) {
    // Image rows count from the top and screen y from the bottom, hence the flip: at height 240, y
    // = 0 is row 239. The point must be in view, since nothing here clamps the result to the
    // image.
    const Vec3 s = cam.WorldToScreenPoint(world);
    return image.At(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
  }
  MeshRenderer& Shape(Primitive p, Vec3 position, Color color, Vec3 scale = Vec3(1)) {
    auto& o = world->CreateObject("shape");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalScale(scale);
    auto& r = o.AddComponent<MeshRenderer>(p);
    // Each shape gets a material of its own, so colouring one leaves the others alone.
    r.SetMaterial(Material::Create("m"));
    r.SharedMaterial()->SetColor(color);
    return r;
  }
  // Compares the direction of the colour, because lighting changes its brightness. A distance of
  // 0.12 between unit vectors is an angle of about 7 degrees.
  static void ExpectHue(RgbaImage::Pixel p, Color expected, const char* what) {
    const Vec3 seen = Rgb(p);
    // Black has no hue, so an empty pixel gets its own message here.
    EXPECT_GT(glm::length(seen), 0.15f) << what << ": nothing drawn";
    EXPECT_LT(glm::distance(Hue(seen), Hue(Vec3(expected.r, expected.g, expected.b))), 0.12f)
        << what << ": drew (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
  }
  static void ExpectBackground(RgbaImage::Pixel p, const char* what) {
    // 0.02 is about 5 of the 255 levels, which leaves room for rounding.
    EXPECT_LT(glm::length(Rgb(p)), 0.02f) << what << ": (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
  }

  // Declared before the renderer: members are destroyed in reverse order, so the context outlives
  // the renderer here too.
  std::unique_ptr<Window> window;
  std::unique_ptr<FrameRenderer> renderer;
  // Owned by the world, not by the fixture.
  Camera* camera = nullptr;
};

TEST_F(FrameRendererTest, EveryShapeAppearsWhereTheCameraProjectsItInItsColour) {
  struct Case {
    Primitive primitive;
    Vec3 position;
    Color color;
  };
  const Case cases[] = {
      {Primitive::Cube, {-3, 1.5f, 0}, {0.9f, 0.2f, 0.1f, 1}},
      {Primitive::Sphere, {0, 1.5f, 0}, {0.1f, 0.8f, 0.2f, 1}},
      {Primitive::Cylinder, {3, 1.5f, 0}, {0.2f, 0.3f, 0.9f, 1}},
      {Primitive::Capsule, {-3, -2, 0}, {0.9f, 0.8f, 0.1f, 1}},
      {Primitive::Quad, {0, -2, 0}, {0.8f, 0.1f, 0.8f, 1}},
  };
  // The shapes stand in rows at y = 1.5 and y = -2, far enough apart that the centre of each shows
  // that shape alone.
  for (const Case& c : cases) Shape(c.primitive, c.position, c.color);
  // A plane lies flat: tilted towards the camera it shows its top.
  auto& plane = Shape(Primitive::Plane, {3, -2, 0}, {0.1f, 0.8f, 0.8f, 1}, Vec3(0.12f));
  plane.GetTransform().SetRotation(Euler(Vec3(-90, 0, 0)));

  const RgbaImage image = Draw();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.primitive));
    ExpectHue(Seen(image, *camera, c.position), c.color, "centre");
  }
  ExpectHue(Seen(image, *camera, {3, -2, 0}), {0.1f, 0.8f, 0.8f, 1}, "plane");
  // Midway between the columns at x = -3 and x = 0, and between the two rows.
  ExpectBackground(Seen(image, *camera, {-1.5f, 0, 0}), "between the shapes");
}

// The near cube is made first, so painting in the order of creation would cover it with the far
// one. Only a comparison of depths keeps it in front.
TEST_F(FrameRendererTest, NearerShapesHideFartherOnesWhateverTheDrawingOrder) {
  Shape(Primitive::Cube, {0, 0, -5}, {0.9f, 0.1f, 0.1f, 1});               // near, made first
  Shape(Primitive::Cube, {0, 0, 5}, {0.1f, 0.1f, 0.9f, 1}, Vec3(4));       // far and big
  Shape(Primitive::Sphere, {0, 0, 4}, {0.1f, 0.9f, 0.1f, 1}, Vec3(1.5f));  // inside the far cube
  const RgbaImage image = Draw();
  ExpectHue(Seen(image, *camera, {0, 0, -5}), {0.9f, 0.1f, 0.1f, 1}, "near cube");
  // A point on the far cube's front face, at z = 3. Its line of sight crosses the near cube's
  // front plane at 1.6 × 4.5 / 13 = 0.55, just past that cube's half width of 0.5.
  ExpectHue(Seen(image, *camera, {1.6f, 1.6f, 3}), {0.1f, 0.1f, 0.9f, 1}, "far cube beside it");
}

TEST_F(FrameRendererTest, FacesTurnedToTheLightAreBrighterThanFacesTurnedAway) {
  auto& lightObject = world->CreateObject("Sun");
  lightObject.GetTransform().SetRotation(Euler(Vec3(0, 90, 0)));  // shining along +x
  lightObject.AddComponent<Light>();
  auto& cube = Shape(Primitive::Cube, {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, Vec3(3));
  // Turned by 45 degrees, the cube shows the camera one edge with a face on either side, one
  // turned towards the light and one away from it.
  cube.GetTransform().SetRotation(Euler(Vec3(0, 45, 0)));
  const RgbaImage image = Draw();
  // The left face looks towards -x, where the light comes from.
  const Vec3 left = Rgb(Seen(image, *camera, {-0.9f, 0, -1.2f}));
  // Mirrors the left sample. With a side of 3, these faces meet at z = -2.12, and x = 0.9, z =
  // -1.2 lies on the right one.
  const Vec3 right = Rgb(Seen(image, *camera, {0.9f, 0, -1.2f}));
  EXPECT_GT(left.x, right.x + 0.2f) << left.x << " vs " << right.x;
}

// The red cube's front face is at z = 1, one unit behind the half-transparent blue quad, so the
// shared pixel must hold some of both.
TEST_F(FrameRendererTest, TransparentColoursBlendOverWhatIsBehind) {
  Shape(Primitive::Cube, {0, 0, 3}, {1, 0, 0, 1}, Vec3(4));
  Shape(Primitive::Quad, {0, 0, 0}, {0, 0, 1, 0.5f}, Vec3(2));
  const RgbaImage image = Draw();
  const Vec3 mixed = Rgb(Seen(image, *camera, {0, 0, 0}));
  // Set low, because red is halved by the blend and dimmed by shading as well.
  EXPECT_GT(mixed.x, 0.15f);
  EXPECT_GT(mixed.z, 0.35f);
  // The quad reaches 1 unit from its centre, so at 1.5 only the red cube is seen and there must be
  // no blue.
  EXPECT_NEAR(Rgb(Seen(image, *camera, {1.5f, 1.5f, 0})).z, 0.0f, 0.02f) << "beside the quad";
}

TEST_F(FrameRendererTest, TheCanvasDrawsOverTheSceneAtItsScaleWithItsFadeGroupsAlpha) {
  Shape(Primitive::Cube, {0, 0, 0}, {0, 1, 0, 1}, Vec3(10));  // fills the view
  auto& canvasObject = world->CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>().scaleFactor = 2;
  auto& panel = world->CreateObject("Panel", &canvasObject);
  auto& image = panel.AddComponent<Image>();
  image.color = Color{1, 0, 0, 1};
  auto& rect = panel.AddComponent<RectTransform>();
  // With anchors and pivot at the bottom left, the position is simply the offset of the panel's
  // lower left corner.
  rect.anchorMin = rect.anchorMax = Vec2(0, 0);
  rect.pivot = Vec2(0, 0);
  rect.anchoredPosition = Vec2(10, 10);  // canvas units: 20 pixels at scale 2
  rect.sizeDelta = Vec2(30, 20);         // 60 x 40 pixels
  auto& faded = world->CreateObject("Faded", &canvasObject);
  // The alpha sits on the parent, while the image below it is fully opaque. The blend in the
  // picture can only come from the group.
  faded.AddComponent<FadeGroup>().alpha = 0.5f;
  auto& half = world->CreateObject("Half", &faded);
  half.AddComponent<Image>().color = Color{0, 0, 1, 1};
  auto& halfRect = half.AddComponent<RectTransform>();
  // Anchored and pivoted at the top right, so negative offsets lead inwards. At scale 2 the square
  // covers x 260 to 300 and y 180 to 220 of the 320 x 240 frame.
  halfRect.anchorMin = halfRect.anchorMax = halfRect.pivot = Vec2(1, 1);
  halfRect.anchoredPosition = Vec2(-10, -10);
  halfRect.sizeDelta = Vec2(20, 20);

  const RgbaImage frame = Draw();
  // Takes pixels counted from the bottom left, as the canvas does, and flips them to image rows.
  const auto at = [&](int x, int y) { return Rgb(frame.At(x, frame.height - 1 - y)); };
  EXPECT_GT(at(25, 25).x, 0.9f);  // inside 20..80 x 20..60
  EXPECT_LT(at(25, 25).y, 0.1f);
  // Close to the far corner. Without the scale the panel would end at 40 x 30 and leave this pixel
  // to the scene.
  EXPECT_GT(at(75, 55).x, 0.9f);
  EXPECT_GT(at(85, 30).y, 0.5f) << "right of the panel: the scene";
  EXPECT_GT(at(25, 65).y, 0.5f) << "above the panel: the scene";
  // Half blue over the green scene, at the top-right corner.
  const Vec3 blend = at(kWidth - 40, kHeight - 40);
  // The sample at (280, 200) is the middle of the blue square; half alpha leaves half of its full
  // blue.
  EXPECT_NEAR(blend.z, 0.5f, 0.08f);
  EXPECT_GT(blend.y, 0.2f);
}

// A T has ink across the top and down the middle and none at the lower sides. A solid box in place
// of the glyph would light up all three samples.
TEST_F(FrameRendererTest, TextMeshesDrawTheirGlyphsNotBoxes) {
  auto& o = world->CreateObject("Label");
  auto& text = o.AddComponent<TextMesh>();
  text.SetText("T");
  text.SetFontSize(40);  // 4 units tall
  text.alignment = TextAlignment::Center;
  text.verticalAlignment = VerticalAlignment::Middle;
  const RgbaImage image = Draw();
  const TextInfo& info = text.TextInfo();
  ASSERT_EQ(info.characterCount, 1);
  // The corners are used below as world points, which works because the label sits unrotated at
  // the origin.
  const CharacterInfo& t = info.characterInfo[0];
  // The bar of the T is drawn across the top; below it, beside the stem, is empty.
  const Vec3 barLeft = t.topLeft + (t.topRight - t.topLeft) * 0.15f - Vec3(0, (t.topLeft.y - t.bottomLeft.y) * 0.05f, 0);
  // The mean of two opposite corners is the middle of the character, where the stem runs.
  const Vec3 stem = (t.bottomLeft + t.topRight) * 0.5f;
  const Vec3 besideStem = t.bottomLeft + (t.bottomRight - t.bottomLeft) * 0.15f + Vec3(0, 0.3f, 0);
  EXPECT_GT(Rgb(Seen(image, *camera, barLeft)).x, 0.6f) << "the bar";
  EXPECT_GT(Rgb(Seen(image, *camera, stem)).x, 0.6f) << "the stem";
  ExpectBackground(Seen(image, *camera, besideStem), "beside the stem");
}

TEST_F(FrameRendererTest, ParticlesDrawAsDotsFacingTheCamera) {
  auto& o = world->CreateObject("Sparks");
  o.GetTransform().SetPosition(Vec3(2, 1, 0));
  // Turned by 90 degrees, a dot that followed its object would be seen edge on and all but vanish.
  o.GetTransform().SetRotation(Euler(Vec3(0, 90, 0)));  // the dots face the camera anyway
  auto& ps = o.AddComponent<ParticleSystem>();
  // With no speed and a point emitter, the particle stays where the object is.
  ps.main.startSpeed = 0;
  ps.main.startSize = 1.5f;
  ps.main.startColor = Color{1, 0.5f, 0, 1};
  // Keeps the system from starting by itself, so the one particle from Emit is what gets drawn.
  ps.main.playOnAwake = false;
  ps.shape.shape = EmitShape::Point;
  ps.Emit(1);
  const RgbaImage image = Draw();
  ExpectHue(Seen(image, *camera, {2, 1, 0}), {1, 0.5f, 0, 1}, "the dot's centre");
  // The dot has a radius of 0.75. This sample is off by 0.7 both ways, inside the square, yet 0.99
  // from the centre and so outside the circle.
  ExpectBackground(Seen(image, *camera, {2.7f, 1.7f, 0}), "outside the round dot, inside its square");
}

// The picture and the pointer's rays share one projection at any window shape.
TEST_F(FrameRendererTest, AResizedScreenKeepsDrawnPointsUnderTheCameraRays) {
  const Vec3 point(3, 2, 0);
  Shape(Primitive::Sphere, point, {1, 1, 0, 1}, Vec3(0.6f));
  // One tall and one wide shape, both within the 320 x 240 window that is drawn to.
  for (const auto& size : {Vec2(160, 240), Vec2(320, 120)}) {
    SCOPED_TRACE(size.x);
    // Before Draw, so that the camera's aspect fits the picture about to be rendered.
    Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    const RgbaImage image = Draw(static_cast<int>(size.x), static_cast<int>(size.y));
    ExpectHue(Seen(image, *camera, point), {1, 1, 0, 1}, "sphere");
    const Ray ray = camera->ScreenPointToRay(Vec2(camera->WorldToScreenPoint(point)));
    // For unit vectors the length of the cross product is the sine of the angle between them, so
    // this asks that the ray points at the sphere's centre.
    EXPECT_LT(glm::length(glm::cross(ray.direction, glm::normalize(point - ray.origin))), 1e-3f);
  }
}

TEST_F(FrameRendererTest, PicturesSurviveAPngRoundTrip) {
  Shape(Primitive::Cube, {0, 0, 0}, {0.2f, 0.6f, 0.9f, 1}, Vec3(2));
  const RgbaImage image = Draw();
  // The process id keeps test runs going on side by side from writing the same file.
  const std::string path = ::testing::TempDir() + "/frame-" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(WritePng(path, image, error)) << error;
  RgbaImage back;
  ASSERT_TRUE(ReadPng(path, back, error)) << error;
  EXPECT_EQ(back.width, kWidth);
  EXPECT_EQ(back.height, kHeight);
  // PNG is lossless, so the bytes must match exactly, without a tolerance.
  EXPECT_EQ(back.pixels, image.pixels);
  RgbaImage none;
  // A file that does not exist is reported through the return value.
  EXPECT_FALSE(ReadPng(path + ".missing", none, error));
}

}  // namespace

namespace {

// The same renderer on OpenGL ES 3.0, as a phone runs it: the shaders compile as GLSL ES 3.00
// with only their version line changed, and the frame shows the scene.
TEST(FrameRendererOnGlEs, DrawsTheSceneInAnEs3Context) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test starts a virtual one)";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // SDL reads these attributes when it creates the window and the context, so they have to come
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* w = SDL_CreateWindow("es", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  SDL_GLContext context = SDL_GL_CreateContext(w);
  // A machine without ES 3 skips the test. The window is destroyed here because the skip returns
  // before the cleanup at the end.
  if (!context) {
    SDL_DestroyWindow(w);
    GTEST_SKIP() << "no OpenGL ES 3 here: " << SDL_GetError();
  }
  // Makes sure the driver really gave an ES context, since a desktop one would prove nothing here.
  EXPECT_NE(FrameRenderer::ContextDescription().find("OpenGL ES"), std::string::npos)
      << FrameRenderer::ContextDescription();
  {
    // There is no fixture here, so the clock, world and screen are set up by hand. They live in an
    // inner block that ends before the context is deleted; the renderer, declared after the world,
    // is destroyed first.
    Time::UseManualSource();
    World world;
    Screen::SetSize(kWidth, kHeight);
    auto& cameraObject = world.CreateObject("Main Camera");
    cameraObject.GetTransform().SetPosition(Vec3(0, 0, -10));
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.backgroundColor = kBackground;
    auto& cube = world.CreateObject("cube").AddComponent<MeshRenderer>(Primitive::Cube);
    cube.SetMaterial(Material::Create("m"));
    cube.SharedMaterial()->SetColor(Color{0.9f, 0.2f, 0.1f, 1});
    auto& label = world.CreateObject("label");
    label.GetTransform().SetPosition(Vec3(3, 2, 0));
    auto& text = label.AddComponent<TextMesh>();
    text.SetText("ES");
    text.SetFontSize(10);
    // Plays the part of the step in Draw, bringing the scene up to date before it is rendered.
    world.Step(0.02);
    std::string error;
    auto renderer = FrameRenderer::Create(error);
    ASSERT_NE(renderer, nullptr) << error;
    renderer->Render(world, kWidth, kHeight);
    RgbaImage image;
    image.width = kWidth;
    image.height = kHeight;
    FrameRenderer::ReadPixels(kWidth, kHeight, image.pixels);
    const RgbaImage::Pixel centre = image.At(kWidth / 2 + 2, kHeight / 2 + 2);
    // The cube's colour has far more red than green, so a clear gap between the two holds under
    // shading, where a fixed value might not.
    EXPECT_GT(centre.r, centre.g + 60) << int(centre.r) << ", " << int(centre.g);
    EXPECT_LT(image.At(5, 5).r, 5);
    // The glyphs sit up and to the right of the cube.
    const Vec3 at = camera.WorldToScreenPoint(Vec3(3.5f, 2.4f, 0));
    bool glyph = false;
    // Searches a square of 31 x 31 pixels, because a single pixel could fall in a gap of the
    // letters. The cube's green is only 0.2 and the background is black, so a green above 200
    // means text.
    for (int dy = -15; dy <= 15 && !glyph; ++dy)
      for (int dx = -15; dx <= 15 && !glyph; ++dx)
        glyph = image.At(static_cast<int>(at.x) + dx, kHeight - 1 - static_cast<int>(at.y) + dy).g > 200;
    EXPECT_TRUE(glyph) << "no text drawn";
  }
  Screen::ResetSize();
  // The context goes before the window it was made for.
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(w);
  // SDL keeps its attributes for the whole process, so a window opened later would otherwise ask
  // for an ES profile.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

}  // namespace
