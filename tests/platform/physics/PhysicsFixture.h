/*
 * Gives physics tests a world, a clock of fixed steps and a shared record of contacts. StaticBox
 * and Ball attach a ContactLog to the objects they build; while a step runs, those listeners
 * append lines to one static list, and Take hands the list to the test and leaves it empty. The
 * list outlives a test, so SetUp clears it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/WorldFixture.h"

namespace physicstest {

using namespace platform;

// Function-local static of an inline function: files that include this header share one list, so
// entries from different objects keep the order in which the callbacks ran.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Writes "object:enter:other", "object:exit:other" and "object:hit:other" for what it hears.
class ContactLog : public Component {
  QV_COMPONENT(ContactLog)
 public:
  void OnTriggerEnter(Collider& other) override { Write("enter", other); }
  void OnTriggerExit(Collider& other) override { Write("exit", other); }
  void OnCollisionEnter(const Collision& c) override {
    Write("hit", *c.collider);
    // Overwrites the previous value, so a test sees the latest collision only.
    last = c;
  }
  Collision last;

 private:
  void Write(const char* what, Collider& other) {
    Events().push_back(Object().Name() + ":" + what + ":" + other.Object().Name());
  }
};

class PhysicsFixture : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterPhysicsComponents();
    Events().clear();
  }
  void TearDown() override {
    WorldFixture::TearDown();
    // Layer names belong to no world; a name defined in one test would otherwise still be taken in
    // the next.
    Layers::ResetToBuiltIn();
  }


 public:
  World& W() { return *world; }
  PhysicsWorld& Sim() { return world->Service<PhysicsWorld>(); }

  // Frames of exactly one fixed step each.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Step(PhysicsWorld::kFixedStep);
  }

  // Returns what was logged since the previous call, because the exchange leaves an empty list
  // behind.
  std::vector<std::string> Take() { return std::exchange(Events(), {}); }

  // A box collider without a body, listening for contacts.
  SceneObject& StaticBox(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    SceneObject& o = world->CreateObject(name);
    o.GetTransform().SetPosition(at);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.SetTrigger(trigger);
    o.AddComponent<ContactLog>();
    return o;
  }

  // A dynamic sphere, floating unless gravity is asked for.
  SceneObject& Ball(const std::string& name, Vec3 at, float radius = 0.25f, bool gravity = false) {
    SceneObject& o = world->CreateObject(name);
    o.GetTransform().SetPosition(at);
    auto& s = o.AddComponent<SphereCollider>();
    s.radius = radius;
    auto& rb = o.AddComponent<RigidBody>();
    rb.SetUseGravity(gravity);
    o.AddComponent<ContactLog>();
    return o;
  }

  // The result is not checked for null, so pass only objects that carry a RigidBody, such as those
  // from Ball.
  static RigidBody& BodyOf(SceneObject& o) { return *o.GetComponent<RigidBody>(); }
  static float Y(SceneObject& o) { return o.GetTransform().Position().y; }
  static Vec3 Pos(SceneObject& o) { return o.GetTransform().Position(); }
};

}  // namespace physicstest
