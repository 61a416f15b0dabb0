#pragma once

#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace platform {

// A perspective camera. It looks along its object's +z with +x to the right and +y up on the
// screen; only the object's world position and rotation count (scale is ignored). The aspect
// ratio follows the screen. Screen points are pixels with (0, 0) at the bottom left; viewport
// points run 0..1 over the same area.
class Camera final : public Component {
  QV_COMPONENT(Camera)
 public:
  static void Register();

  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // What the renderer clears the screen to before drawing this camera's view.
  Color backgroundColor{0.56f, 0.76f, 0.93f, 1.0f};

  // The first enabled camera on an active object tagged "MainCamera", in find order; else the
  // first camera on an active object, enabled or not; null when there is none (or no world).
  static Camera* Main();
  // Every enabled camera on an active object, in find order.
  static std::vector<Camera*> AllCameras();

  // Screen width / height; 1 when either is 0, so a minimised or headless screen divides by
  // nothing.
  float Aspect() const;

  // Ray from the near plane through the point (z of a 3-vector is ignored); the direction is
  // unit length.
  Ray ScreenPointToRay(Vec2 pixels) const;
  Ray ScreenPointToRay(Vec3 pixels) const { return ScreenPointToRay(Vec2(pixels)); }
  Ray ViewportPointToRay(Vec2 viewport) const;

  // x, y on the screen (pixels) or viewport (0..1); z is the depth in world units along the
  // camera's forward axis, negative behind the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // Inverses of the above: z is the depth in front of the camera.
  Vec3 ScreenToWorldPoint(Vec3 pixelsAndDepth) const;
  Vec3 ViewportToWorldPoint(Vec3 viewportAndDepth) const;

  Vec2 ScreenToViewportPoint(Vec2 pixels) const;
  Vec2 ViewportToScreenPoint(Vec2 viewport) const;

 private:
  // Camera-space point at depth 1 through the viewport point.
  Vec3 DirectionAtDepthOne(Vec2 viewport) const;
  float TanHalfFov() const;
};

}  // namespace platform
