// Frames of a busy round drawn offscreen at 1280x720 with vsync off, from the game's camera:
// the floor, three zones, 30 manipulatives, the number pad up with its digits, three particle
// effects and one light. "fps" counts whole frames, each waited for until the driver finished
// it (under LIBGL_ALWAYS_SOFTWARE=1 that is llvmpipe's rasterising); "cpu_ms" is the
// renderer's own CPU time per frame outside the GL driver (gathering and batching the scene).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/TextMesh.h"

using namespace platform;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

SceneObject& Shape(World& world, const char* name, Primitive p, Vec3 position, Vec3 scale, Color color,
                   SceneObject* parent = nullptr) {
  auto& o = world.CreateObject(name, parent);
  o.GetTransform().SetPosition(position);
  o.GetTransform().SetLocalScale(scale);
  auto& r = o.AddComponent<MeshRenderer>(p);
  r.SetMaterial(Material::Create(name));
  r.SharedMaterial()->SetColor(color);
  return o;
}

TextMesh& Label(World& world, SceneObject& parent, Vec3 position, std::string text, float size) {
  auto& o = world.CreateObject("Label", &parent);
  o.GetTransform().SetPosition(position);
  auto& t = o.AddComponent<TextMesh>();
  t.SetText(std::move(text));
  t.SetFontSize(size);
  t.alignment = TextAlignment::Center;
  t.verticalAlignment = VerticalAlignment::Middle;
  return t;
}

void BuildBusyRound(World& world) {
  auto& camera = world.CreateObject("Main Camera");
  camera.SetTag(Camera::kMainCameraTag);
  camera.GetTransform().SetPosition(Vec3(0, 20.5f, -16.8f));
  camera.GetTransform().SetRotation(Euler(Vec3(68, 0, 0)));
  camera.AddComponent<Camera>();
  auto& sun = world.CreateObject("Sun");
  sun.GetTransform().SetRotation(Euler(Vec3(50, -30, 0)));
  sun.AddComponent<Light>();
  RenderSettings::SetAmbientLight(Color{0.835f, 0.835f, 0.835f, 1});

  Shape(world, "FloorMesh", Primitive::Cube, Vec3(0, -0.05f, 0), Vec3(40, 0.1f, 40), Color{0.7f, 0.72f, 0.75f, 1});
  for (int z = 0; z < 3; ++z) {
    auto& base = Shape(world, "Base", Primitive::Cylinder, Vec3(-4.5f + 4.5f * z, 0.05f, 2.5f), Vec3(3.2f, 0.1f, 3.2f),
                       Color{0.35f, 0.7f, 0.95f, 1});
    Label(world, base, Vec3(-4.5f + 4.5f * z, 0.2f, 1.0f), "0", 6);
  }
  const Primitive kinds[] = {Primitive::Sphere, Primitive::Cube, Primitive::Cylinder};
  const Color colors[] = {{0.85f, 0.12f, 0.1f, 1}, {0.2f, 0.45f, 0.9f, 1}, {1.0f, 0.8f, 0.1f, 1}};
  for (int i = 0; i < 30; ++i) {
    // Rows of ten, 1.3 apart in x and 1.5 in z: i = 23 lands at x = -2.1, z = -1.
    const Vec3 at(-6.0f + 1.3f * (i % 10), 0.4f, -4.0f + 1.5f * (i / 10));
    // The shared index i % 3 ties colour to form: spheres are red, cubes blue and cylinders
    // yellow, ten of each.
    auto& item = Shape(world, "Manipulative", kinds[i % 3], at, Vec3(0.7f), colors[i % 3]);
    item.GetTransform().SetRotation(Euler(Vec3(0, 17.0f * i, 0)));
    // The highlight every manipulative carries, switched off until it is picked up.
    Shape(world, "Highlight", kinds[i % 3], at, Vec3(0.95f), Color{1, 0.95f, 0.4f, 0.45f}, &item).SetActive(i == 0);
  }
  auto& pad = world.CreateObject("NumberPad");
  Label(world, pad, Vec3(0, 12.6f, -12.3f), "How many?", 9);
  for (int n = 0; n < 10; ++n) {
    // Two rows of five: n = 7 lands at x = 0, y = 8.8.
    const Vec3 at(-4.0f + 2.0f * (n % 5), 10.8f - 2.0f * (n / 5), -12.2f);
    auto& tile = Shape(world, "Body", Primitive::Cube, at, Vec3(1.7f, 1.7f, 0.35f), Color{0.98f, 0.82f, 0.26f, 1}, &pad);
    // The same 68 degree pitch as the camera, so that the tiles and the digits on them face it
    // squarely.
    tile.GetTransform().SetRotation(Euler(Vec3(68, 0, 0)));
    Label(world, tile, at + Vec3(0, 0, -0.25f), std::to_string(n), 12).GetTransform().SetRotation(Euler(Vec3(68, 0, 0)));
  }
  // The effects stand over the three zones, at the same x = -4.5, 0 and 4.5 and z = 2.5.
  for (int e = 0; e < 3; ++e) {
    auto& fx = world.CreateObject("Sparkles");
    fx.GetTransform().SetPosition(Vec3(-4.5f + 4.5f * e, 1.0f, 2.5f));
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.main.loop = true;
    ps.main.startLifetime = 1.0f;
    ps.main.startSpeed = 2.0f;
    ps.main.startSize = 0.2f;
    ps.main.maxParticles = 64;
    // With a lifetime of 1 s, a rate of 60 per second settles at about 60 live particles, just
    // under the limit of 64.
    ps.emission.rateOverTime = 60;
    ps.shape.shape = EmitShape::Sphere;
    ps.shape.radius = 0.5f;
    ps.Play();
  }
}

// The window is opened first because the renderer needs its GL context; if either fails, the
// benchmark is skipped with the error text.
void BM_BusyRoundFrame(benchmark::State& state) {
  Log::SetConsoleOutput(false);
  std::string error;
  Window::Options options;
  options.width = kWidth;
  options.height = kHeight;
  options.visible = false;
  // With vsync on, presenting would wait for the display and cap the frame rate being measured.
  options.vsync = false;
  options.resizable = false;
  auto window = Window::Open(options, error);
  if (!window) return state.SkipWithError(("no window: " + error).c_str());
  auto renderer = FrameRenderer::Create(error);
  if (!renderer) return state.SkipWithError(error.c_str());
  Time::UseManualSource();
  {
    // The inner scope ends the world while the window is still open and before the screen size is
    // reset.
    World world;
    Screen::SetSize(kWidth, kHeight);
    BuildBusyRound(world);
    // Sixty steps of 1/60 s make one second, the lifetime of a particle, so timing starts with the
    // effects at their steady count.
    world.RunFrames(60, 1.0 / 60);  // the effects fill up; the text is laid out
    std::vector<std::uint8_t> pixel;
    double cpuMs = 0;
    for (auto _ : state) {
      // Each frame advances the scene by the same 1/60 s, however long the last one took to draw.
      world.Step(1.0 / 60);
      renderer->Render(world, kWidth, kHeight);
      FrameRenderer::ReadPixels(1, 1, pixel);  // waits for the frame to be finished
      window->Present();
      // The CPU time is summed frame by frame and averaged below, whereas the draw calls and quads
      // reported are read once, after the last frame.
      cpuMs += renderer->Stats().collectMs;
    }
    const double frames = static_cast<double>(state.iterations());
    // kIsRate divides by the elapsed time: 180 frames in 3 s read as 60.
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpuMs / frames;
    state.counters["draw_calls"] = renderer->Stats().drawCalls;
    state.counters["quads"] = renderer->Stats().quads;
    state.SetLabel(FrameRenderer::ContextDescription());
    // Released by hand so that the renderer goes before the world it drew, with the window still
    // open.
    renderer.reset();
  }
  // The early returns above need no reset, since they leave before the size is set.
  Screen::ResetSize();
}
// Wall time is used because a frame also waits for work done outside this thread, which its CPU
// time would miss.
BENCHMARK(BM_BusyRoundFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
