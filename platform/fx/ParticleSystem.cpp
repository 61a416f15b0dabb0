/*
 * Emits particles and moves them through their lives, one time step at a time. The service calls
 * Advance in the animation phase; Advance first ages and moves the live particles, then walks the
 * emission cycle in segments, and each segment hands its due particles to EmitOne. Control methods
 * such as Play, Stop and Simulate only change the shared run-time state in run_ or call Advance
 * themselves. Random draws come from a stream that StartCycle seeds, so the order and number of
 * draws decide what an effect looks like. MinMaxCurve turns those draws and the cycle position
 * into rates, lifetimes, speeds, sizes and rotations.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/base/Failure.h"
#include "platform/base/Time.h"
#include "platform/fx/ParticleFields.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kGravity = 9.81f;
// A zero-length cycle would make a looping system wrap without end.
constexpr double kMinDuration = 0.01;

// Seeds for systems that take a fresh one at each start; a sequence of its own, so the shared
// gameplay generator is never drawn from.
std::uint32_t NextAutoSeed() {
  // The counter starts at 0 in each process, so systems started in the same order get the same
  // seeds on the next run.
  static std::uint32_t counter = 0;
  std::uint32_t z = (counter++) * 0x9E3779B9u + 0x7F4A7C15u;
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  return z ^ (z >> 16);
}

// The first key replaces the initial 0, so a curve with only negative keys gives its negative
// maximum; a curve without keys gives 0.
float MaxKey(const AnimationCurve& c) {
  float m = 0;
  bool any = false;
  for (const auto& k : c.Keys()) {
    m = any ? std::max(m, k.value) : k.value;
    any = true;
  }
  return m;
}

Color Multiply(const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// ---------------------------------------------------------------- MinMaxCurve

MinMaxCurve MinMaxCurve::Range(float min, float max) {
  MinMaxCurve c;
  c.mode = Mode::TwoConstants;
  c.constantMin = min;
  c.constantMax = max;
  return c;
}

MinMaxCurve MinMaxCurve::FromCurve(AnimationCurve curve, float multiplier) {
  MinMaxCurve c;
  c.mode = Mode::Curve;
  c.curve = std::move(curve);
  c.curveMultiplier = multiplier;
  return c;
}

MinMaxCurve MinMaxCurve::Between(AnimationCurve lower, AnimationCurve upper, float multiplier) {
  MinMaxCurve c;
  c.mode = Mode::TwoCurves;
  c.curveMin = std::move(lower);
  c.curve = std::move(upper);
  c.curveMultiplier = multiplier;
  return c;
}

float MinMaxCurve::Evaluate(float t, float lerp) const {
  switch (mode) {
    case Mode::Constant: return constant;
    // Range(2, 6) with lerp 0.25 gives 3; t plays no part here.
    case Mode::TwoConstants: return LerpUnclamped(constantMin, constantMax, lerp);
    case Mode::Curve: return curve.Evaluate(t) * curveMultiplier;
    case Mode::TwoCurves: return LerpUnclamped(curveMin.Evaluate(t), curve.Evaluate(t), lerp) * curveMultiplier;
  }
  // Reached only when mode holds a value outside the enum.
  return constant;
}

float MinMaxCurve::ConstantMax() const {
  switch (mode) {
    case Mode::Constant: return constant;
    case Mode::TwoConstants: return std::max(constantMin, constantMax);
    case Mode::Curve: return MaxKey(curve) * curveMultiplier;
    case Mode::TwoCurves: return std::max(MaxKey(curveMin), MaxKey(curve)) * curveMultiplier;
  }
  return constant;
}

// ---------------------------------------------------------------- control

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) const {
  // The cast lets const callers such as IsEffectAlive share this lookup with the methods that
  // change state.
  auto* self = const_cast<ParticleSystem*>(this);
  if (!withChildren) return {self};
  std::vector<ParticleSystem*> all = Object().GetComponentsInChildren<ParticleSystem>(true);
  if (std::find(all.begin(), all.end(), self) == all.end()) all.insert(all.begin(), self);
  return all;
}

// Live particles are kept, so those of an earlier run go on ageing beside the new ones. Callers
// that want an empty start clear them first, as Simulate does.
void ParticleSystem::StartCycle() {
  Runtime& r = *run_;
  r.playing = true;
  r.paused = false;
  r.time = 0;
  r.rateCarry = 0;
  r.cycleStart = true;
  r.random.InitState(useAutoRandomSeed ? NextAutoSeed() : randomSeed);
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* s : Family(withChildren)) {
    Runtime& r = *s->run_;
    r.steered = true;
    // A paused system still has playing set and so resumes at its old time. One paused after Stop,
    // with only leftover particles, begins a new cycle instead.
    if (!r.playing) {
      s->StartCycle();
    } else {
      r.paused = false;
    }
  }
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
  for (ParticleSystem* s : Family(withChildren)) {
    Runtime& r = *s->run_;
    r.steered = true;
    r.playing = false;
    // Lifting the pause lets the particles that remain go on ageing; otherwise the service would
    // keep skipping them.
    r.paused = false;
    r.time = 0;
    r.rateCarry = 0;
    r.cycleStart = false;
    if (behavior == StopBehavior::StopEmittingAndClear) r.particles.clear();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* s : Family(withChildren)) s->run_->particles.clear();
}

void ParticleSystem::Pause(bool withChildren) {
  for (ParticleSystem* s : Family(withChildren)) {
    Runtime& r = *s->run_;
    // A stopped system can still be paused to freeze its leftover particles; with none left there
    // is nothing to hold.
    if (r.playing || !r.particles.empty()) r.paused = true;
  }
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
  for (ParticleSystem* s : Family(withChildren)) {
    Runtime& r = *s->run_;
    r.steered = true;
    if (restart) {
      r.particles.clear();
      s->StartCycle();
    }
    r.paused = false;  // Advance only skips emission for a paused system
    if (t > 0) {
      if (fixedTimeStep) {
        float left = t;
        // A t of 0.05 runs steps of 0.02, 0.02 and 0.01; the last step takes exactly what is left,
        // so the loop ends at 0. The count limits a call to 2000 seconds and also ends it when t
        // is so large that subtracting a step no longer changes it.
        for (int n = 0; left > 0 && n < 100000; ++n) {
          const float step = std::min(left, kFixedStep);
          s->Advance(step);
          left -= step;
        }
      } else {
        s->Advance(t);
      }
    }
    r.paused = r.playing || !r.particles.empty();
  }
}

void ParticleSystem::Emit(int count) {
  const double d = std::max(static_cast<double>(main.duration), kMinDuration);
  // The particles start with age 0 at the current cycle position, and neither the cycle time nor
  // the emission switch matters to whether they appear. On a stopped system the service still ages
  // them, because it looks at the particle count too.
  for (int i = 0; i < count; ++i) EmitOne(0, static_cast<float>(run_->time / d));
}

bool ParticleSystem::IsEmitting() const {
  const Runtime& r = *run_;
  const double d = std::max(static_cast<double>(main.duration), kMinDuration);
  // A one-shot system stays playing past its duration until its last particle dies, hence the
  // separate time check.
  return r.playing && !r.paused && emission.enabled && (main.loop || r.time < d);
}

bool ParticleSystem::IsEffectAlive(bool withChildren) const {
  for (const ParticleSystem* s : Family(withChildren))
    if (s->run_->playing || !s->run_->particles.empty()) return true;
  return false;
}

// ---------------------------------------------------------------- simulation

Vec3 ParticleSystem::Gravity() const {
  const Vec3 g{0, -kGravity * main.gravityModifier, 0};
  if (main.simulationSpace == SimulationSpace::World) return g;
  // Local particles live in the object's rotated frame, so world down is turned back into it. With
  // the object rotated 90 degrees about z, gravity points along local -x.
  return glm::inverse(Object().GetTransform().Rotation()) * g;
}

// Reads remainingLifetime for the colour, so callers lower it before calling. Velocity changes
// before position, which makes the path depend on the step size: from rest under full gravity, one
// step of 1 second falls 9.81, fifty steps of 0.02 about 5.0.
void ParticleSystem::Move(Particle& p, float seconds) const {
  if (main.gravityModifier != 0) p.velocity += Gravity() * seconds;
  p.position += p.velocity * seconds;
  if (colorOverLifetime.enabled && p.startLifetime > 0) {
    const float age = 1 - std::max(0.0f, p.remainingLifetime) / p.startLifetime;
    p.color = Multiply(p.startColor, Lerp(colorOverLifetime.from, colorOverLifetime.to, age));
  } else {
    p.color = p.startColor;
  }
}

void ParticleSystem::Advance(float seconds) {
  // Written as a negation so that NaN is turned away as well.
  if (!(seconds > 0)) return;
  Runtime& r = *run_;

  // Age the particles there are, before this step's emission.
  std::erase_if(r.particles, [&](Particle& p) {
    p.remainingLifetime -= seconds;
    if (p.remainingLifetime <= 0) return true;
    Move(p, seconds);
    return false;
  });

  const double d = std::max(static_cast<double>(main.duration), kMinDuration);
  if (r.playing && !r.paused) {
    double local = r.time;
    double elapsed = 0;
    double left = seconds;
    // One segment per cycle the step touches; the guard bounds a huge step on a short cycle.
    for (int guard = 0; guard < 1000; ++guard) {
      // With a duration of 5, a step of 0.3 from time 4.9 becomes the segments 4.9 to 5 and 0 to
      // 0.2, the second with elapsed at 0.1.
      const double end = std::min(local + left, d);
      if (emission.enabled) EmitSegment(local, end, elapsed, seconds);
      // Must follow EmitSegment, which reads the flag to let bursts at the segment's start
      // through.
      r.cycleStart = false;
      elapsed += end - local;
      left -= end - local;
      local = end;
      if (local >= d) {
        // The rest of the step is dropped and time stays at the duration, so later steps get an
        // empty segment and emit nothing.
        if (!main.loop) break;
        local = 0;
        r.cycleStart = true;
      }
      if (left <= 0) break;
    }
    r.time = local;
  }
  // A one-shot system ends once its cycle is over and its last particle is gone.
  if (r.playing && !main.loop && r.time >= d && r.particles.empty()) r.playing = false;
}

void ParticleSystem::EmitSegment(double fromLocal, double toLocal, double segmentStart, double stepLength) {
  Runtime& r = *run_;
  const double d = std::max(static_cast<double>(main.duration), kMinDuration);
  for (const Burst& b : emission.bursts) {
    const double bt = b.time;
    // The window leaves out its start and includes its end, so a burst on the border of two steps
    // fires once. The first segment of a cycle includes its start too, or a burst at time 0 would
    // be missed.
    const bool inWindow = (r.cycleStart ? bt >= fromLocal : bt > fromLocal) && bt <= toLocal;
    const bool inCycle = bt < d || (!main.loop && bt <= d);
    if (!inWindow || !inCycle) continue;
    // In a step of 0.3 whose second segment starts at 0.1, a burst at cycle time 0.1 is due 0.2
    // into the step and ends it 0.1 old.
    const auto age = static_cast<float>(stepLength - (segmentStart + (bt - fromLocal)));
    for (int i = 0; i < b.count; ++i) EmitOne(age, static_cast<float>(bt / d));
  }

  const double span = toLocal - fromLocal;
  if (span <= 0) return;
  const auto frac = static_cast<float>(fromLocal / d);
  const bool ranged = emission.rateOverTime.mode == MinMaxCurve::Mode::TwoConstants ||
                      emission.rateOverTime.mode == MinMaxCurve::Mode::TwoCurves;
  // The rate is sampled once, at the segment's start. Only ranged modes take a draw, so with them
  // the number of draws, and thus the replay of a seed, also depends on how time is cut into
  // steps.
  const double rate = emission.rateOverTime.Evaluate(frac, ranged ? r.random.Value() : 0.0f);
  if (!(rate > 0)) return;
  const double carry0 = r.rateCarry;
  // At rate 10 over 0.25 seconds with 0.7 carried, the total is 3.2: three particles, due 0.03,
  // 0.13 and 0.23 into the segment, and 0.2 carried on.
  const double total = carry0 + rate * span;
  const double whole = std::floor(total);
  r.rateCarry = total - whole;
  // Clamping before the cast keeps a huge rate within int; the surplus is dropped, not carried.
  const int n = static_cast<int>(std::min(whole, static_cast<double>(std::max(0, main.maxParticles))));
  for (int m = 1; m <= n; ++m) {
    const double at = fromLocal + (m - carry0) / rate;  // cycle time the m-th particle is due
    const auto age = static_cast<float>(stepLength - (segmentStart + (at - fromLocal)));
    EmitOne(std::max(0.0f, age), static_cast<float>(at / d));
  }
}

void ParticleSystem::EmitOne(float age, float cycleFraction) {
  Runtime& r = *run_;
  // A full system returns before drawing, so refused particles do not advance the random stream.
  if (static_cast<int>(r.particles.size()) >= main.maxParticles) return;
  // A fixed number of draws per particle, so a seed replays the same effect.
  float u[7];
  // Slots 0 to 3 serve lifetime, speed, size and rotation, and 4 to 6 the shape; all are drawn
  // even when a mode or shape ignores them.
  for (float& x : u) x = r.random.Value();

  const float lifetime = main.startLifetime.Evaluate(cycleFraction, u[0]);
  // A particle that would be born and die within the same step is never stored and takes no room
  // under maxParticles.
  if (!(lifetime > 0) || age >= lifetime) return;

  Vec3 pos{0, 0, 0};
  Vec3 dir{0, 0, 1};
  if (shape.enabled) {
    // A uniform z with a uniform angle spreads directions evenly over the sphere instead of
    // crowding the poles.
    const float z = 2 * u[4] - 1;
    const float phi = 2 * kPi * u[5];
    const float rr = std::sqrt(std::max(0.0f, 1 - z * z));
    const Vec3 onSphere{rr * std::cos(phi), rr * std::sin(phi), z};
    switch (shape.shape) {
      case EmitShape::Point: dir = onSphere; break;
      case EmitShape::Sphere:
        dir = onSphere;
        // The cube root spreads points evenly through the volume: half the radius encloses an
        // eighth of it, and a draw of 0.125 gives 0.5.
        pos = onSphere * (shape.radius * std::cbrt(u[6]));
        break;
      case EmitShape::Box:
        pos = Vec3{u[4] - 0.5f, u[5] - 0.5f, u[6] - 0.5f} * shape.boxSize;
        break;
    }
    pos += shape.position;
  }

  Particle p;
  p.startLifetime = lifetime;
  p.remainingLifetime = lifetime;
  p.size = main.startSize.Evaluate(cycleFraction, u[2]);
  p.rotation = main.startRotation.Evaluate(cycleFraction, u[3]);
  p.startColor = main.startColor;
  p.color = main.startColor;
  p.velocity = dir * main.startSpeed.Evaluate(cycleFraction, u[1]);
  if (main.simulationSpace == SimulationSpace::World) {
    const Transform& t = Object().GetTransform();
    // Hierarchy and Shape both take the whole chain's scale. It stretches the start position,
    // including the shape's offset, but not the velocity.
    const Vec3 scale = main.scalingMode == ScalingMode::Local ? t.LocalScale() : t.LossyScale();
    p.position = t.Position() + t.Rotation() * (pos * scale);
    p.velocity = t.Rotation() * p.velocity;
  } else {
    p.position = pos;
  }
  p.remainingLifetime -= age;
  // Runs for age 0 too, where it moves nothing but sets the colour at birth.
  Move(p, age);
  r.particles.push_back(p);
}

// ---------------------------------------------------------------- life

void ParticleSystem::OnCreate() {
  if (World* w = GetWorld()) w->Service<ParticleSystemService>().Add(*this);
}

void ParticleSystem::OnEnable() {
  // Play(false) starts this system alone, since those on child objects have an OnEnable of their
  // own.
  if (main.playOnAwake && !run_->steered) Play(false);
}

void ParticleSystem::OnDisable() {
  Stop(false, StopBehavior::StopEmittingAndClear);
  // Has to come after Stop, which sets the flag; left set, it would keep playOnAwake from working
  // at the next enable.
  run_->steered = false;
}

void ParticleSystemService::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Animation) return;
  std::erase_if(systems_, [](const Ref<ParticleSystem>& s) { return !s; });
  const double dt = Time::DeltaTime();
  // The count is fixed up front, so a system added during the loop waits for the next frame, and
  // indexing stays valid if the vector grows.
  const std::size_t n = systems_.size();
  for (std::size_t i = 0; i < n; ++i) {
    ParticleSystem* s = systems_[i].Get();
    if (!s || !s->IsActiveAndEnabled() || s->IsPaused()) continue;
    if (!s->IsPlaying() && s->ParticleCount() == 0) continue;
    // A simulationSpeed of 0 or less gives a step that Advance returns from at once, so the system
    // stands still without being paused.
    RunGuarded([&] { s->Advance(static_cast<float>(dt * s->main.simulationSpeed)); });
  }
}

void ParticleSystem::Register() {
  ComponentRegistry::RegisterEnum<SimulationSpace>(
      {{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}});
  ComponentRegistry::RegisterEnum<ScalingMode>(
      {{"Hierarchy", ScalingMode::Hierarchy}, {"Local", ScalingMode::Local}, {"Shape", ScalingMode::Shape}});
  ComponentRegistry::RegisterEnum<EmitShape>(
      {{"Point", EmitShape::Point}, {"Sphere", EmitShape::Sphere}, {"Box", EmitShape::Box}});
  ComponentRegistry::RegisterEnum<SheetAnimation>(
      {{"WholeSheet", SheetAnimation::WholeSheet}, {"SingleRow", SheetAnimation::SingleRow}});
  ComponentRegistry::RegisterEnum<MinMaxCurve::Mode>({{"Constant", MinMaxCurve::Mode::Constant},
                                                      {"TwoConstants", MinMaxCurve::Mode::TwoConstants},
                                                      {"Curve", MinMaxCurve::Mode::Curve},
                                                      {"TwoCurves", MinMaxCurve::Mode::TwoCurves}});
  // The registered fields are settings; the run-time state in run_ is not among them.
  ComponentRegistry::Instance()
      .Register<ParticleSystem>("ParticleSystem")
      .Field("main", &ParticleSystem::main)
      .Field("emission", &ParticleSystem::emission)
      .Field("shape", &ParticleSystem::shape)
      .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Field("textureSheetAnimation", &ParticleSystem::textureSheetAnimation)
      .Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed)
      .Field("randomSeed", &ParticleSystem::randomSeed)
      .Field("rendererEnabled", &ParticleSystem::rendererEnabled);
}

}  // namespace platform
