/*
 * Draws the particles of a ParticleSystem on the same object as quads in a UI mesh. Initialize
 * turns off the system's own renderer and sizes the particle buffer. Once per frame Advance steps
 * the simulation and marks the graphic dirty; OnPopulateMesh then copies the live particles and
 * DrawParticle turns each into a quad. TextureRect chooses the part of the texture, using
 * SheetProgress when a texture sheet is animated. The sheet's frame count and tile size are stored
 * at creation and not updated when the tile counts change later.
 */
#include "presentation/effects/UI_ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace Quorvel::Engine {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
}

void UI_ParticleSystem::Register() {
  platform::ComponentRegistry::Instance()
      .Register<UI_ParticleSystem>("UI_ParticleSystem")
      .Field<platform::Color>("color", &UI_ParticleSystem::color)
      .Field<bool>("raycastTarget", &UI_ParticleSystem::raycastTarget)
      .Field<std::string>("material", &UI_ParticleSystem::material)
      .Field<std::string>("mainTexture", &UI_ParticleSystem::mainTexture)
      .Field("fixedTime", &UI_ParticleSystem::fixedTime)
      .Method("StartParticleEmission", &UI_ParticleSystem::StartParticleEmission)
      .Method("StopParticleEmission", &UI_ParticleSystem::StopParticleEmission)
      .Method("PauseParticleEmission", &UI_ParticleSystem::PauseParticleEmission);
}

void UI_ParticleSystem::OnCreate() {
  // Without a ParticleSystem there is nothing to draw, so the component switches itself off.
  if (!Initialize()) SetEnabled(false);
}

bool UI_ParticleSystem::Initialize() {
  platform::ParticleSystem* system = GetComponent<platform::ParticleSystem>();
  _particleSystem = platform::Ref<platform::ParticleSystem>(system);
  if (!system) return false;
  // The particles appear through the UI mesh, and the system's own renderer would show them a
  // second time.
  system->SetRendererEnabled(false);
  // The renderer knows no shaders by name, so the additive fallback is never found and a
  // missing material stays unset (drawn with the default UI material and a white texture).
  particles->assign(static_cast<std::size_t>(std::max(system->main.maxParticles, 0)), platform::Particle{});
  imageUV = {0, 0, 1, 1};
  const platform::TextureSheetModule& sheet = system->textureSheetAnimation;
  if (sheet.enabled) {
    // A sheet of 4 by 2 tiles gives 8 frames of size 0.25 by 0.5 in texture coordinates. A tile
    // count of zero gives size 0 instead of a division by zero.
    textureSheetAnimationFrames = sheet.numTilesX * sheet.numTilesY;
    textureSheetAnimationFrameSize = {sheet.numTilesX != 0 ? 1.0f / static_cast<float>(sheet.numTilesX) : 0.0f,
                                      sheet.numTilesY != 0 ? 1.0f / static_cast<float>(sheet.numTilesY) : 0.0f};
  } else {
    textureSheetAnimationFrames = 0;
    textureSheetAnimationFrameSize = {0, 0};
  }
  return true;
}

// A texture counts only together with a material; if either name is empty the white texture is
// used.
std::string UI_ParticleSystem::MainTextureName() const {
  return material.empty() || mainTexture.empty() ? kWhiteTexture : mainTexture;
}

// Uses unscaled time, so the particles keep moving when game time is slowed or stopped.
void UI_ParticleSystem::Advance() {
  if (platform::ParticleSystem* system = _particleSystem.Get())
    system->Simulate(static_cast<float>(platform::Time::UnscaledDeltaTime()), false, false, true);
  SetAllDirty();
}

// The game build always plays; there is no editing mode to refresh the mesh for.
void UI_ParticleSystem::OnUpdate() {
  // `fixedTime` only chooses the phase: off advances here, on advances in OnLateUpdate. The time
  // step is the same, and just one of the two runs Advance in a frame.
  if (!fixedTime) Advance();
}

void UI_ParticleSystem::OnLateUpdate() {
  if (fixedTime) Advance();
}

void UI_ParticleSystem::OnPopulateMesh(platform::VertexHelper& vh) {
  vh.Clear();
  platform::ParticleSystem* system = _particleSystem.Get();
  if (!system || !Object().ActiveInHierarchy()) return;
  // For a system that should not play on awake, the first mesh build stops it and clears its
  // particles. The flag makes this happen once; otherwise every rebuild would wipe out what
  // StartParticleEmission began.
  if (!isInitialized && !system->main.playOnAwake) {
    system->Stop(false, platform::StopBehavior::StopEmittingAndClear);
    isInitialized = true;
  }
  const std::vector<platform::Particle>& live = system->GetParticles();
  // The buffer keeps the size it got at creation, so live particles beyond it are not drawn: with
  // 80 live and room for 50, the first 50 appear.
  const std::size_t count = std::min(live.size(), particles->size());
  std::copy_n(live.begin(), count, particles->begin());
  for (std::size_t i = 0; i < count; ++i) DrawParticle((*particles)[i], vh);
}

// Relies on the caller having checked that the system exists, as it is used here without a test.
void UI_ParticleSystem::DrawParticle(const platform::Particle& particle, platform::VertexHelper& vh) const {
  const platform::ParticleSystem& system = *_particleSystem;
  platform::Vec3 at = particle.position;
  // The mesh is built in this object's local space, so positions simulated in another space are
  // converted first.
  if (system.main.simulationSpace != platform::SimulationSpace::Local)
    at = GetTransform().InverseTransformPoint(at);
  platform::Vec2 p(at.x, at.y);
  // Particle rotation is in degrees and turns clockwise when positive, while sine and cosine turn
  // the other way, hence the minus sign.
  const float angle = -particle.rotation * kDegreesToRadians;
  const float h = 0.5f * particle.size;
  // In Shape scaling the position is divided by the canvas scale: at factor 2, (100, 40) becomes
  // (50, 20). The particle's size is left as it is.
  if (system.main.scalingMode == platform::ScalingMode::Shape)
    if (const platform::Canvas* canvas = GetCanvas()) p /= canvas->ScaleFactor();
  const auto [x0, y0, x1, y1] = TextureRect(particle);

  std::array<platform::UiVertex, 4> quad;
  // Texture and corner points share one order: bottom left, top left, top right, bottom right.
  // Changing one without the other would twist or mirror the image.
  const platform::Vec2 uv[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  platform::Vec2 corner[4];
  if (angle == 0) {
    corner[0] = {p.x - h, p.y - h};
    corner[1] = {p.x - h, p.y + h};
    corner[2] = {p.x + h, p.y + h};
    corner[3] = {p.x + h, p.y - h};
  } else {
    // `up` is `right` turned by a quarter circle. For a rotation of 90 the angle is -90 degrees,
    // so right is (0, -h) and up is (h, 0); the first corner moves from bottom left to top left.
    const platform::Vec2 right = h * platform::Vec2(std::cos(angle), std::sin(angle));
    const platform::Vec2 up = h * platform::Vec2(std::cos(angle + 1.5707963f), std::sin(angle + 1.5707963f));
    corner[0] = p - right - up;
    corner[1] = p - right + up;
    corner[2] = p + right + up;
    corner[3] = p + right - up;
  }
  for (int i = 0; i < 4; ++i) quad[static_cast<std::size_t>(i)] = {{corner[i].x, corner[i].y, 0}, particle.color, uv[i]};
  vh.AddQuad(quad);
}

// Gives the position in the animation before cycles are applied. The minimum curve takes
// precedence over the main curve, and a constant is used without curves. With constant 1 and 1.5 s
// left of 2 s, `left` is 0.75 and the result 0.25, the same as the age. Smaller constants can give
// negative values, which TextureRect wraps.
float UI_ParticleSystem::SheetProgress(const platform::Particle& particle) const {
  const platform::MinMaxCurve& overTime = _particleSystem->textureSheetAnimation.frameOverTime;
  // A particle born without a lifetime counts as at its end, so nothing divides by zero.
  const float left = particle.startLifetime > 0 ? particle.remainingLifetime / particle.startLifetime : 0.0f;
  const float age = 1 - left;
  if (overTime.HasCurveMin()) return overTime.curveMin.Evaluate(age);
  if (overTime.HasCurve()) return overTime.curve.Evaluate(age);
  return overTime.constant > 0 ? overTime.constant - left : age;
}

std::array<float, 4> UI_ParticleSystem::TextureRect(const platform::Particle& particle) const {
  const platform::ParticleSystem* system = _particleSystem.Get();
  if (!system || !system->textureSheetAnimation.enabled) return imageUV;
  const platform::TextureSheetModule& sheet = system->textureSheetAnimation;
  const int frames = textureSheetAnimationFrames;
  if (frames <= 0 || sheet.numTilesX <= 0 || sheet.numTilesY <= 0) return imageUV;

  // Keeps only the fraction, so each cycle starts again at the first frame. Progress 0.4 over 2
  // cycles gives 0.8; on a 4 by 2 whole sheet that is floor(6.4) = frame 6, column 2, row 1, and
  // the rectangle runs from (0.5, 0) to (0.75, 0.5). A value that is not finite becomes 0, as it
  // could not be converted to an integer.
  float f = SheetProgress(particle) * sheet.cycleCount;
  f = std::isfinite(f) ? std::clamp(f - std::floor(f), 0.0f, 1.0f) : 0.0f;
  long long frame = 0;
  if (sheet.animation == platform::SheetAnimation::WholeSheet)
    frame = static_cast<long long>(std::floor(f * static_cast<float>(frames)));
  else if (sheet.animation == platform::SheetAnimation::SingleRow)
    frame = static_cast<long long>(std::floor(f * static_cast<float>(sheet.numTilesX))) +
            static_cast<long long>(sheet.rowIndex) * sheet.numTilesX;
  // Wraps the frame into the sheet, also for a row index out of range. Adding `frames` handles
  // negative remainders: with 8 frames, -1 becomes 7.
  frame = ((frame % frames) + frames) % frames;

  const long long column = frame % sheet.numTilesX;
  const long long row = frame / sheet.numTilesX;
  const float width = textureSheetAnimationFrameSize.x;
  const float height = textureSheetAnimationFrameSize.y;
  const float x0 = static_cast<float>(column) * width;
  // Rows count from the top of the texture while its vertical coordinate grows upward, so row 0
  // ends at 1.
  const float y1 = 1 - static_cast<float>(row) * height;
  return {x0, y1 - height, x0 + width, y1};
}

void UI_ParticleSystem::StartParticleEmission() {
  if (platform::ParticleSystem* system = _particleSystem.Get()) system->Play();
}

// Ends emission and removes the particles already on screen at once.
void UI_ParticleSystem::StopParticleEmission() {
  if (platform::ParticleSystem* system = _particleSystem.Get())
    system->Stop(false, platform::StopBehavior::StopEmittingAndClear);
}

// Ends emission only. Particles already alive are not cleared and go on moving, since Advance
// keeps stepping the simulation.
void UI_ParticleSystem::PauseParticleEmission() {
  if (platform::ParticleSystem* system = _particleSystem.Get())
    system->Stop(false, platform::StopBehavior::StopEmitting);
}

}  // namespace Quorvel::Engine
