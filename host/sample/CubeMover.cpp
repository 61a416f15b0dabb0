/*
 * Moves and colours a sample cube in one of three modes, with OnUpdate handing each frame to the
 * step of the current mode. The visual and system steps spin the transform and pass their colours
 * through ApplyColors. The physics step feeds position and velocity to the pure Bounce rule, keeps
 * the returned velocity in _vel and moves the rigid body to the returned position. PreparePhysics
 * has to supply that body first, so it is called on start, on a mode change and again from the
 * step if no body is held. Pausing clears the velocities and disables the component, while the
 * mode and the animation clock stay as they are.
 */
#include "host/sample/CubeMover.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "host/bridge/FlutterBridge.h"
#include "host/bridge/MarshalledMessage.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Mirelo::Tamsel {

using platform::Color;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Alpha is scaled along with the colour channels.
Color Scaled(const Color& c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a * k}; }

// One axis against its two walls: true when the cube reached one of them in this step.
bool BounceAxis(float& position, float& velocity, float half) {
  // The cube is put back just inside the wall, so the same contact is not counted again on the
  // next step. Taking the absolute value first makes the velocity point inwards whatever its sign
  // was. With half 3, position 3.2 and velocity 2 become 2.9995 and -1.88.
  if (position <= -half) {
    position = -half + CubeMover::kWallInset;
    velocity = std::abs(velocity) * CubeMover::kWallBounce;
    return true;
  }
  if (position >= half) {
    position = half - CubeMover::kWallInset;
    velocity = -std::abs(velocity) * CubeMover::kWallBounce;
    return true;
  }
  return false;
}

Vec2 LimitSpeed(Vec2 v) {
  const float magnitude = glm::length(v);
  if (magnitude < CubeMover::kMinSpeed) {
    // A vector this short has no usable direction and dividing by its length could give NaN, so a
    // fixed diagonal is used.
    if (magnitude <= 0.000001f) return glm::normalize(Vec2(1, 1)) * CubeMover::kMinSpeed;
    return v / magnitude * CubeMover::kMinSpeed;
  }
  if (magnitude > CubeMover::kMaxSpeed) return v / magnitude * CubeMover::kMaxSpeed;
  return v;
}

}  // namespace

void CubeMover::Register() {
  platform::ComponentRegistry::RegisterEnum<Mode>({{"Visual", Mode::Visual}, {"System", Mode::System}, {"Physics", Mode::Physics}});
  platform::ComponentRegistry::Instance()
      .Register<CubeMover>("CubeMover")
      .Field("mode", &CubeMover::mode)
      .Field("speed", &CubeMover::speed)
      .Field("bounds", &CubeMover::bounds)
      .Field("scalePulse", &CubeMover::scalePulse)
      .Field("hueSpeed", &CubeMover::hueSpeed)
      .Field("physicsVelocity", &CubeMover::physicsVelocity)
      .Field("flutterBridge", &CubeMover::flutterBridge)
      .Method("CycleMode", &CubeMover::CycleMode)
      .Method("Pause", &CubeMover::Pause)
      .Method("Resume", &CubeMover::Resume);
}

void CubeMover::OnCreate() {
  *_r = Object().GetComponent<platform::Renderer>();
  *_mpb = platform::MaterialPropertyBlock{};
  if (auto* bridge = flutterBridge.Get()) {
    *_messages = bridge->MessageReceived().Subscribe(
        [](const FlutterUtilities::MarshalledMessage& message) {
          platform::Log::Info("{0}: {1}", "OnFlutterMessageReceived",
                              message.Payload ? "Mirelo.FlutterUtilities.MessagePayload" : "");
        },
        Life());
  }
}

void CubeMover::OnStart() {
  if (auto* bridge = flutterBridge.Get()) {
    FlutterUtilities::MarshalledMessage greeting;
    greeting.Action = "game-loaded";
    bridge->SendMessage(greeting);
  }
  if (mode == Mode::Physics) PreparePhysics();
}

void CubeMover::OnUpdate() {
  const float dt = static_cast<float>(platform::Time::DeltaTime());
  _t += dt;
  switch (mode) {
    case Mode::Visual: StepVisual(dt); break;
    case Mode::System: StepSystem(dt); break;
    case Mode::Physics: StepPhysics(dt); break;
  }
}

void CubeMover::StepVisual(float dt) {
  GetTransform().RotateAroundWorldUp(speed * dt);
  // One pulse per second; a scalePulse of 0.25 swings the size between 0.75 and 1.25.
  const float size = 1 + scalePulse * std::sin(kTwoPi * _t);
  GetTransform().SetLocalScale(Vec3(size, size, size));
  // Subtracting the floor wraps the hue into one cycle, so 1.3 cycles reads as hue 0.3.
  const float hue = _t * hueSpeed - std::floor(_t * hueSpeed);
  const Color color = platform::HSVToRGB(hue, 0.8f, 1.0f);
  ApplyColors(color, Scaled(color, 1.5f + 0.5f * std::sin(6 * _t)));
}

void CubeMover::StepSystem(float dt) {
  GetTransform().RotateAroundWorldUp(speed * dt);
  // Each frame moves the average a tenth of the way to the new frame time, which keeps single slow
  // frames from making the colour flicker. Unscaled time keeps the reading independent of the time
  // scale.
  _smoothedDt += (static_cast<float>(platform::Time::UnscaledDeltaTime()) - _smoothedDt) * 0.1f;
  // The fraction of 60 frames per second that is reached, capped at 1. At 30 it is 0.5, which
  // gives the colour (0.5, 0.5, 0).
  const float f = std::clamp(1.0f / std::max(_smoothedDt, 0.000001f) / 60.0f, 0.0f, 1.0f);
  ApplyColors(Color{1 - f, f, 0, 1}, Color{2 - 2 * f, 2.5f * f, 0, 2 + 0.5f * f});
}

void CubeMover::ApplyColors(const Color& color, const Color& emission) {
  _mpb->SetColor("_Color", color);
  _mpb->SetColor("_EmissionColor", emission);
  if (platform::Renderer* renderer = _r->Get()) renderer->SetPropertyBlock(*_mpb);
}

CubeMover::BounceStep CubeMover::Bounce(Vec2 p, Vec2 v, float dt, float speed, int physicsVelocity, Vec2 box) {
  // At the origin there is no outward direction to normalise, so the x axis stands in.
  const Vec2 d = glm::dot(p, p) < 1e-8f ? Vec2(1, 0) : glm::normalize(p);
  // A slight downward pull plus a push along the circle around the origin.
  const Vec2 a = Vec2(0, -0.2f) + 0.5f * Vec2(-d.y, d.x);
  // With speed 120 and physicsVelocity 100 the factor is 120, so a step of 1/60 s adds twice the
  // push vector to the velocity.
  v += a * dt * speed * static_cast<float>(physicsVelocity) * 0.01f;
  BounceStep step;
  step.position = p + v * dt;
  step.hitX = BounceAxis(step.position.x, v.x, box.x / 2);
  step.hitY = BounceAxis(step.position.y, v.y, box.y / 2);
  // Runs after both axes have been corrected, so the push starts from a position inside the box
  // and points to its centre.
  if (step.hitX && step.hitY) v += glm::normalize(-step.position) * kCornerPush;
  v = LimitSpeed(v);
  // Damping comes after the limit, so a free step at minimum speed returns slightly less than
  // kMinSpeed, and the next step lifts it again.
  if (!step.hitX && !step.hitY) v *= kFreeFlightDamping;
  step.velocity = v;
  return step;
}

void CubeMover::StepPhysics(float dt) {
  if (!*_rb) PreparePhysics();
  const Vec3 position = GetTransform().Position();
  const BounceStep step = Bounce(Vec2(position.x, position.y), Vec2(_vel.x, _vel.y), dt, speed, physicsVelocity,
                                 Vec2(bounds.x, bounds.y));
  // The motion is flat: the z part of the start velocity is dropped on the first step.
  _vel = Vec3(step.velocity.x, step.velocity.y, 0);
  if (platform::RigidBody* body = _rb->Get()) body->MovePosition(Vec3(step.position.x, step.position.y, 0));
  GetTransform().RotateAroundLocalUp(speed * dt);
}

void CubeMover::PreparePhysics() {
  auto& body = Object().GetOrAddComponent<platform::RigidBody>();
  body.SetUseGravity(false);
  body.SetKinematic(false);
  body.SetDrag(0.05f);
  body.SetAngularDrag(0.05f);
  *_rb = &body;
  // A velocity left from earlier physics motion is kept; only a cube at rest gets the start
  // velocity.
  if (_vel == Vec3(0, 0, 0)) _vel = kStartVelocity;
}

void CubeMover::SetMode(Mode next) {
  if (next == mode) return;
  mode = next;
  if (mode == Mode::Physics) PreparePhysics();
}

void CubeMover::CycleMode() {
  switch (mode) {
    case Mode::Visual: SetMode(Mode::System); break;
    case Mode::System: SetMode(Mode::Physics); break;
    case Mode::Physics: SetMode(Mode::Visual); break;
  }
}

void CubeMover::Pause() {
  if (platform::RigidBody* body = _rb->Get()) {
    body->SetVelocity(Vec3(0, 0, 0));
    body->SetAngularVelocity(Vec3(0, 0, 0));
  }
  // The body stays held, so a resumed physics mode starts from zero plus the push, raised to at
  // least kMinSpeed.
  _vel = Vec3(0, 0, 0);
  SetEnabled(false);
}

void CubeMover::Resume() { SetEnabled(true); }

}  // namespace Mirelo::Tamsel
