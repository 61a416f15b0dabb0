#pragma once

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Mirelo::FlutterUtilities {
class FlutterBridge;
}
namespace platform {
class Renderer;
class RigidBody;
}  // namespace platform

namespace Mirelo::Tamsel {

// The sample activity's cube: greets the host with "game-loaded" through the bridge, logs the
// host messages the bridge passes on, and moves in one of three modes: spinning with a pulsing
// size and cycling colour, coloured by the frame rate, or bouncing in a box on the x-y plane.
class CubeMover : public platform::Component {
  QV_COMPONENT(CubeMover)
 public:
  enum class Mode { Visual = 0, System = 1, Physics = 2 };

  // One step of the bounce: the cube's x-y position and velocity before and after.
  struct BounceStep {
    platform::Vec2 position;
    platform::Vec2 velocity;
    bool hitX = false;
    bool hitY = false;
  };

  Mode mode = Mode::Visual;
  float speed = 120;  // spin in degrees per second; also scales the physics push
  platform::Vec3 bounds{6, 4, 6};  // the box of the physics mode (x and y used)
  float scalePulse = 0.25f;
  float hueSpeed = 0.2f;  // colour cycles per second
  int physicsVelocity = 100;
  platform::Ref<Mirelo::FlutterUtilities::FlutterBridge> flutterBridge;  // may be missing

  static constexpr platform::Vec3 kStartVelocity{1.5f, 0.8f, 1.2f};
  static constexpr float kMinSpeed = 0.75f;
  static constexpr float kMaxSpeed = 12.0f;
  static constexpr float kWallBounce = 0.94f;
  static constexpr float kCornerPush = 1.25f;
  static constexpr float kFreeFlightDamping = 0.9995f;
  static constexpr float kWallInset = 0.0005f;

  static void Register();

  void SetMode(Mode next);
  void CycleMode();
  // Stops the motion and the per-frame step; the mode is kept.
  void Pause();
  void Resume();

  // The bounce's rule on its own: push, move, bounce off the walls, corner push, speed limits.
  static BounceStep Bounce(platform::Vec2 position, platform::Vec2 velocity, float dt, float speed,
                           int physicsVelocity, platform::Vec2 box);

  Mode CurrentMode() const { return mode; }
  platform::Vec3 Velocity() const { return _vel; }
  float Time() const { return _t; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void StepVisual(float dt);
  void StepSystem(float dt);
  void StepPhysics(float dt);
  void PreparePhysics();
  void ApplyColors(const platform::Color& color, const platform::Color& emission);

  platform::Transient<platform::MaterialPropertyBlock> _mpb;
  platform::Transient<platform::Ref<platform::Renderer>> _r;
  platform::Transient<platform::Ref<platform::RigidBody>> _rb;
  platform::Transient<platform::Subscription> _messages;
  float _t = 0;
  float _smoothedDt = 1.0f / 60.0f;
  platform::Vec3 _vel{0, 0, 0};
};

}  // namespace Mirelo::Tamsel
