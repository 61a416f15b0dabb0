/*
 * Converts points between world, viewport and screen space for a perspective camera, and finds the
 * cameras of the current world. The screen versions go through the viewport ones, which share
 * TanHalfFov and Aspect, so both directions agree. Nothing is cached: results follow the
 * transform, fields and screen size at the time of the call.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace platform {

namespace {
// A field of view of 0 or 180 degrees has no finite projection.
constexpr float kMinFov = 0.01f;
constexpr float kMaxFov = 179.0f;
// Points on the camera plane would divide by zero; they project as if just in front or behind.
constexpr float kMinDepth = 1e-6f;
}  // namespace

Camera* Camera::Main() {
  World* w = World::Current();
  if (!w) return nullptr;
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  // Walks the components in place: the renderer asks every frame.
  w->VisitObjects(false, [&](const SceneObject& o) {
    for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
      auto* c = dynamic_cast<Camera*>(o.ComponentAt(i));
      if (!c || !c->IsAlive()) continue;
      // The fallback is taken before the enabled test, so a disabled camera can come back;
      // DrawList checks Enabled() itself.
      if (!first) first = c;
      if (c->Enabled() && o.CompareTag(kMainCameraTag)) {
        tagged = c;
        return false;
      }
    }
    return true;
  });
  return tagged ? tagged : first;
}

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  if (World* w = World::Current())
    for (Camera* c : w->FindAll<Camera>())
      if (c->Enabled()) out.push_back(c);
  return out;
}

float Camera::Aspect() const {
  const int w = Screen::Width(), h = Screen::Height();
  return (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

float Camera::TanHalfFov() const {
  // NaN would spread into every projected point, so a non-finite angle counts as 60 degrees, which
  // gives tan(30), about 0.577.
  const float fov = std::isfinite(fieldOfView) ? Clamp(fieldOfView, kMinFov, kMaxFov) : 60.0f;
  return std::tan(glm::radians(fov * 0.5f));
}

Vec2 Camera::ScreenToViewportPoint(Vec2 p) const {
  const float w = static_cast<float>(std::max(Screen::Width(), 1));
  const float h = static_cast<float>(std::max(Screen::Height(), 1));
  return Vec2(p.x / w, p.y / h);
}

Vec2 Camera::ViewportToScreenPoint(Vec2 v) const {
  return Vec2(v.x * static_cast<float>(Screen::Width()), v.y * static_cast<float>(Screen::Height()));
}

Vec3 Camera::DirectionAtDepthOne(Vec2 v) const {
  const float th = TanHalfFov();
  // Maps 0..1 onto -1..1. At 60 degrees and aspect 2, the corner (1, 1) gives about (1.155, 0.577,
  // 1).
  return Vec3((2.0f * v.x - 1.0f) * th * Aspect(), (2.0f * v.y - 1.0f) * th, 1.0f);
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const {
  const Transform& t = GetTransform();
  const Quat q = t.Rotation();
  const Vec3 local = DirectionAtDepthOne(viewport);
  const float nearPlane = std::max(nearClipPlane, 0.0f);
  // The depth-1 vector is scaled before it is normalised, so the origin lies on the flat near
  // plane.
  return Ray{t.Position() + q * (local * nearPlane), glm::normalize(q * local)};
}

Ray Camera::ScreenPointToRay(Vec2 pixels) const { return ViewportPointToRay(ScreenToViewportPoint(pixels)); }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Transform& t = GetTransform();
  const Vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  const float depth = local.z;
  // Only the divisor is nudged; the returned depth stays exact.
  const float d = std::abs(depth) < kMinDepth ? std::copysign(kMinDepth, depth) : depth;
  const float th = TanHalfFov();
  const float x = local.x / (d * th * Aspect());
  const float y = local.y / (d * th);
  // Behind the camera the negative depth mirrors x and y, so such a point can still land within
  // 0..1; check z.
  return Vec3((x + 1.0f) * 0.5f, (y + 1.0f) * 0.5f, depth);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return Vec3(ViewportToScreenPoint(Vec2(v)), v.z);
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  const Transform& t = GetTransform();
  // z is depth along the forward axis, not distance along the ray.
  return t.Position() + t.Rotation() * (DirectionAtDepthOne(Vec2(v)) * v.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const {
  return ViewportToWorldPoint(Vec3(ScreenToViewportPoint(Vec2(p)), p.z));
}

void Camera::Register() {
  ComponentRegistry::Instance()
      .Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace platform
