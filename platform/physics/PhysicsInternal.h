#pragma once

// Bullet-side bookkeeping of the physics world. Only the physics sources include this.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Layers.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/RigidBody.h"

namespace platform::physics_detail {

class Simulation;
struct BodyEntry;

// A collider's shape in world units, after the object's scale.
struct ScaledShape {
  ColliderShape::Kind kind = ColliderShape::Kind::Box;
  Vec3 center{0, 0, 0};       // offset from the object's origin along its axes, scaled
  Vec3 halfExtents{0, 0, 0};  // box
  float radius = 0;           // sphere, capsule
  float halfLength = 0;       // capsule: half the straight part between the caps
  int axis = 1;               // capsule
  bool operator==(const ScaledShape&) const = default;
};
ScaledShape ScaleShape(const ColliderShape& shape, Vec3 lossyScale);

// What a Bullet object's user index says its user pointer is.
enum OwnerKind : int { kOwnerNone = 0, kOwnerCollider = 1, kOwnerBody = 2 };

struct ColliderEntry {
  Simulation* sim = nullptr;
  Collider* collider = nullptr;
  std::uint64_t serial = 0;  // registration order; names the collider in pair records
  std::size_t index = 0;     // slot in the simulation's list

  std::unique_ptr<btCollisionShape> shape;  // centred; the offset lives in the pose
  ScaledShape dims;
  // Own Bullet object, for triggers and for colliders without a body. Solid colliders of a body
  // live inside the body's shape instead.
  std::unique_ptr<btCollisionObject> object;
  BodyEntry* body = nullptr;  // the body it moves with, if any
  bool part = false;          // one of the body's solid shapes
  bool trigger = false;
  bool placed = false;
  std::size_t lineage = 0;        // ancestors when placed, to notice a new parent
  std::uint64_t bodyEpoch = 0;    // body registrations when placed, to notice a new body
  Vec3 posePosition{0, 0, 0};     // last pose given to Bullet: world (own object) or body-local (part)
  Quat poseRotation{1, 0, 0, 0};
};

struct BodyEntry {
  Simulation* sim = nullptr;
  RigidBody* body = nullptr;
  std::size_t index = 0;

  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;  // when the body has several parts or offset ones
  std::unique_ptr<btEmptyShape> empty;        // stands in while the body has no solid part
  std::vector<ColliderEntry*> parts;     // its solid colliders, by serial
  std::vector<ColliderEntry*> children;  // the parts as built into the Bullet shape, in child order
  bool shapeDirty = false;
  bool posesDirty = false;
  bool kinematic = false;  // as set up in Bullet
  float minHalfExtent = 0.5f;

  // The transform's pose after our last write or read: a different pose is a write by code.
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  bool wasActive = true;
  bool moved = false;  // a MovePosition/MoveRotation landed: a move, not a teleport

  // Inputs for the next step.
  Vec3 force{0, 0, 0};
  Vec3 torque{0, 0, 0};
  std::optional<Vec3> movePosition;
  std::optional<Quat> moveRotation;
  Vec3 velocityBeforeStep{0, 0, 0};
};

// A pair of colliders touching (solid) or overlapping (trigger), by serial, lower first.
struct PairRecord {
  std::uint64_t a = 0, b = 0;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 1, 0};  // from b towards a
  bool operator<(const PairRecord& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool SameKey(const PairRecord& o) const { return a == o.a && b == o.b; }
};

class Simulation {
 public:
  Simulation();
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b);
  void ApplySettings(BodyEntry& b);
  void TeleportBody(BodyEntry& b);

  void Sync();
  void MarkDirty() { dirty_ = true; }
  void Step(double dt);
  std::vector<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers,
                                  bool all);

  Vec3 Gravity() const { return gravity_; }
  void SetGravity(Vec3 g);
  std::uint64_t StepCount() const { return steps_; }

  // The collider a Bullet object stands for; child is the compound child index, if known.
  static ColliderEntry* EntryOf(const btCollisionObject* object, int child);
  static BodyEntry* OwningBody(const btCollisionObject* object);
  // Registered, enabled and active.
  static bool IsIn(const Collider& c);

 private:
  void Place(ColliderEntry& e);
  void Unplace(ColliderEntry& e);
  void RebuildBody(BodyEntry& b);
  void SyncBodyPose(BodyEntry& b);
  void SetUpKind(BodyEntry& b, bool switched);
  void ActivateKind(BodyEntry& b);
  void ApplyMinor(BodyEntry& b);
  void WriteBack();
  void CollectAndNotify();
  enum class Kind { Exit, Enter, Touch };
  struct SideOrder {
    std::uint64_t first = 0, second = 0;  // serials, in the order they hear of it
    std::array<std::uint64_t, 4> key{};
  };
  SideOrder OrderOf(const PairRecord& r) const;
  void Deliver(const PairRecord& r, const SideOrder& order, Kind kind);
  void WakeTouching(const btCollisionObject* object);
  void DestroyObject(std::unique_ptr<btCollisionObject>& object);
  void DropPairs(std::uint64_t serial);
  void DropPairsOfBody(const BodyEntry& b);
  BodyEntry* FindBody(const Collider& c) const;
  void ComputeWorldPose(const ColliderEntry& e, Vec3& p, Quat& q) const;
  void ComputePartPose(const ColliderEntry& e, const BodyEntry& b, Vec3& p, Quat& q) const;
  ColliderEntry* Lookup(std::uint64_t serial) const;

  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  // Bullet's world; members are destroyed in reverse order, the world first.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  PairFilter filter_;

  std::vector<std::unique_ptr<ColliderEntry>> colliders_;
  std::vector<std::unique_ptr<BodyEntry>> bodies_;
  std::unordered_map<std::uint64_t, ColliderEntry*> bySerial_;
  std::unordered_set<const btCollisionObject*> live_;  // every Bullet object we made and still own
  std::uint64_t nextSerial_ = 1;
  std::uint64_t bodyEpoch_ = 1;

  std::vector<PairRecord> triggerPairs_;  // overlapping after the last step, sorted
  std::vector<PairRecord> contactPairs_;  // touching after the last step, sorted
  std::vector<PairRecord> scratchTriggers_, scratchContacts_;

  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::uint64_t steps_ = 0;
  bool dirty_ = false;       // colliders or bodies came or went since the last sync
  bool aabbsStale_ = false;  // bodies moved by a step since the broadphase boxes were refreshed
};

}  // namespace platform::physics_detail
