/*
 * Builds the two things a prop test needs, a trigger box carrying the prop and loose bodies for it
 * to act on, in the world supplied by the base fixture.
 */
#pragma once

#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

namespace propstest {

using platform::Vec3;

// A world without gravity on the bodies it makes, so a prop's push is all that moves them.
class PropsFixture : public testsupport::WorldFixture {
 protected:
  template <class Prop>
  Prop& TriggerVolume(Vec3 center, Vec3 size) {
    auto& object = world->CreateObject("volume");
    object.GetTransform().SetPosition(center);
    auto& box = object.AddComponent<platform::BoxCollider>();
    box.size = size;
    // Set before the prop is added, so the prop finds a trigger from the start.
    box.SetTrigger(true);
    return object.AddComponent<Prop>();
  }

  // Drag is zero so that a body keeps the velocity a prop gave it, even after leaving the volume.
  platform::RigidBody& Body(Vec3 at, int layer = 0) {
    auto& object = world->CreateObject("body");
    object.SetLayer(layer);
    object.GetTransform().SetPosition(at);
    object.AddComponent<platform::SphereCollider>().radius = 0.25f;
    auto& body = object.AddComponent<platform::RigidBody>();
    body.SetUseGravity(false);
    body.SetDrag(0);
    body.SetAngularDrag(0);
    return body;
  }

  testsupport::LogCapture logs;
};

}  // namespace propstest
