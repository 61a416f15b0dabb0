#pragma once

#include <memory>
#include <vector>

#include "core/config/GameTuningConfig.h"
#include "core/content/AddressableContent.h"
#include "core/content/ContentRegistry.h"
#include "core/content/VfxService.h"
#include "platform/anim/AnimComponents.h"
#include "platform/fx/FxComponents.h"
#include "platform/input/Pointer.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "playspace/DraggableObject.h"
#include "playspace/PlayspaceComponents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace playspacetest {

using platform::Vec2;
using platform::Vec3;

// A play space seen from above: a camera looking down at a floor, a tuning record, and helpers
// that spawn manipulatives and drive the scripted pointer at world points.
class DraggableObjectFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    platform::RegisterPhysicsComponents();
    platform::RegisterRenderComponents();
    platform::RegisterAnimComponents();
    platform::RegisterFxComponents();
    RegisterPlayspaceComponents();
    DraggableObject::ResetGlobalDragState();
    DraggableObject::SetBasicOperationMode(Quorvel::Config::BasicOperationMode::AutoFromDelta);
    tuning = std::make_unique<Quorvel::Config::GameTuningConfig>();
    Quorvel::Content::ContentRegistry::SetGameTuningConfig(platform::Ref<Quorvel::Config::GameTuningConfig>(tuning.get()));

    auto& cameraObject = world->CreateObject("Main Camera");
    cameraObject.SetTag(platform::Camera::kMainCameraTag);
    cameraObject.GetTransform().SetPosition({0, 12, -12});
    cameraObject.GetTransform().SetRotation(platform::Euler(45, 0, 0));
    camera = &cameraObject.AddComponent<platform::Camera>();

    auto& floor = world->CreateObject("Floor");
    floor.SetTag(DraggableObject::kFloorTag);
    floor.GetTransform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<platform::BoxCollider>().size = Vec3(100, 1, 100);
  }
  void TearDown() override {
    DraggableObject::ResetGlobalDragState();
    world.reset();
    Quorvel::Content::ContentRegistry::SetGameTuningConfig({});
    Quorvel::Content::ContentRegistry::SetInitialized(false);
    Quorvel::Content::AddressableContent::Vfx.reset();
    Quorvel::Content::AddressableContent::Audio.reset();
    VfxService::Cleanup();
    WorldFixture::TearDown();
  }

  // A ball of diameter 1 resting on the floor, with a square drag region of the given half size.
  DraggableObject& SpawnBall(Vec3 position = {0, 0.5f, 0}, const char* name = "apple", float regionHalf = 4) {
    auto& object = world->CreateObject(name);
    object.GetTransform().SetPosition(position);
    object.AddComponent<platform::SphereCollider>().radius = 0.5f;
    object.AddComponent<platform::RigidBody>();
    auto& manipulative = object.AddComponent<DraggableObject>();
    const std::vector<Vec3> region{{-regionHalf, 0, -regionHalf},
                                   {regionHalf, 0, -regionHalf},
                                   {regionHalf, 0, regionHalf},
                                   {-regionHalf, 0, regionHalf}};
    manipulative.SetVisibleArea(region, 0.5f, 3.0f);
    return manipulative;
  }

  platform::ScriptedPointer& Pointer() { return *platform::Pointer::Scripted(); }
  Vec2 ScreenOf(Vec3 world) const { return Vec2(camera->WorldToScreenPoint(world)); }
  // Where the pointer ray through a screen point meets the horizontal plane at height y.
  Vec3 PlanePoint(Vec2 screen, float y) const {
    const platform::Ray ray = camera->ScreenPointToRay(screen);
    const float t = (y - ray.origin.y) / ray.direction.y;
    return ray.GetPoint(t);
  }

  // Presses on the object; it is held from the next frame on.
  void PressOn(const DraggableObject& object) {
    pointerScreen = ScreenOf(object.GetTransform().Position());
    Pointer().Press(pointerScreen);
    Step();
  }
  // Moves the pressed pointer so that its hit on the plane at planeY moves by delta in x and z,
  // and runs one frame.
  void DragBy(Vec3 delta, float planeY) {
    const Vec3 from = PlanePoint(pointerScreen, planeY);
    pointerScreen = ScreenOf(Vec3(from.x + delta.x, planeY, from.z + delta.z));
    Pointer().MoveTo(pointerScreen);
    Step();
  }
  void ReleasePointer() {
    Pointer().Release();
    Step();
  }

  std::unique_ptr<Quorvel::Config::GameTuningConfig> tuning;
  platform::Camera* camera = nullptr;
  Vec2 pointerScreen{0, 0};
  testsupport::LogCapture logs;
};

}  // namespace playspacetest
