/*
 * Runs rigid body physics on Bullet for one world and reports collisions and trigger overlaps to
 * components. PhysicsWorld turns frame time into fixed steps and forwards the rest to Simulation,
 * which keeps an entry per registered collider and body. A step syncs transforms into Bullet,
 * simulates, writes dynamic poses back and then compares the touching pairs with those of the step
 * before to notify listeners. A collider that joins a body enters Bullet only when Sync rebuilds
 * that body's shape, so Step and, after registrations, Raycast sync first.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "platform/base/Failure.h"
#include "platform/base/Time.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace platform {

// ---------------------------------------------------------------- frame service

PhysicsWorld::PhysicsWorld(World&) : sim_(std::make_unique<physics_detail::Simulation>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnPhase(FramePhase phase, World&) {
  if (phase != FramePhase::Physics) return;
  // Slack for deltas like 0.05 that are not exact in binary: 0.05 - 0.02 - 0.02 must still
  // leave a step's worth for the frame that brings the total to 0.06.
  constexpr double kSlack = 1e-9;
  // Time is banked across frames: with a 0.02 step, a 0.05 frame runs two steps and carries 0.01
  // into the next.
  pending_ += Time::DeltaTime();
  int steps = 0;
  while (pending_ + kSlack >= kFixedStep) {
    // A frame that needs more than kMaxStepsPerFrame steps drops the time still owed, so the
    // simulation falls behind the clock instead of making the next frames slower still.
    if (steps == kMaxStepsPerFrame) {
      pending_ = 0;
      break;
    }
    sim_->Step(kFixedStep);
    pending_ -= kFixedStep;
    ++steps;
  }
  // The slack lets the last step take slightly more than was banked, which leaves a tiny negative
  // rest.
  if (pending_ < 0) pending_ = 0;
}

void PhysicsWorld::FixedStep() { sim_->Step(kFixedStep); }
void PhysicsWorld::SyncTransforms() { sim_->Sync(); }

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
  auto hits = sim_->Raycast(ray, maxDistance, mask, triggers, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
  // Hits come in the order Bullet visits the objects, not by distance; a caller that needs the
  // nearest first has to sort.
  return sim_->Raycast(ray, maxDistance, mask, triggers, true);
}

Vec3 PhysicsWorld::Gravity() const { return sim_->Gravity(); }
void PhysicsWorld::SetGravity(Vec3 gravity) { sim_->SetGravity(gravity); }
std::uint64_t PhysicsWorld::StepCount() const { return sim_->StepCount(); }
double PhysicsWorld::PendingTime() const { return pending_; }

// ---------------------------------------------------------------- simulation

namespace physics_detail {
namespace {

// Solid pairs count as touching within this gap, so resting contacts do not flicker.
constexpr float kContactSkin = 0.01f;
// Bullet's own sleep thresholds (0.8 m/s) would put slowly rolling objects to sleep.
constexpr float kLinearSleep = 0.2f;
constexpr float kAngularSleep = 0.25f;
// These let everything through: PairFilter and RayCollector replace Bullet's own group test for
// overlap pairs and rays, so the real filtering happens there.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 ToVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

// Linear damping per second as Bullet takes it: (1 - d)^dt = 1 / (1 + drag·dt).
btScalar DampingFor(float drag, double dt) {
  // Written as !(drag > 0) so that NaN gives no damping, as zero and negative drag do. For drag 1
  // and dt 0.02, 1.02^-50 is about 0.372 and d about 0.628; Bullet then scales velocity by
  // 0.372^0.02 each step, about 0.98, which is 1 / 1.02.
  if (!(drag > 0)) return 0;
  const double d = 1.0 - std::pow(1.0 + static_cast<double>(drag) * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(d, 0.0, 1.0));
}

// Folds the addresses of all ancestors, nearest first, into one number; a root object gives the
// bare seed. Sync compares it with the value kept at placement, and a difference makes it search
// for the body again, even when the new parent is further up the chain.
std::size_t Lineage(const SceneObject& o) {
  std::size_t h = 1469598103934665603ull;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent())
    h = (h ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull;
  return h;
}

std::unique_ptr<btCollisionShape> MakeShape(const ScaledShape& d) {
  switch (d.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(d.halfExtents));
      // The margin lies inside the box; keep it well inside thin boxes.
      const float smallest = std::min({d.halfExtents.x, d.halfExtents.y, d.halfExtents.z});
      box->setMargin(std::min(0.04f, smallest * 0.5f));
      return box;
    }
    case ColliderShape::Kind::Sphere: return std::make_unique<btSphereShape>(d.radius);
    case ColliderShape::Kind::Capsule:
      // Bullet's capsule height is the straight part alone, without the caps, hence halfLength *
      // 2.
      if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(d.radius, d.halfLength * 2);
      if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(d.radius, d.halfLength * 2);
      return std::make_unique<btCapsuleShape>(d.radius, d.halfLength * 2);
  }
  return std::make_unique<btSphereShape>(d.radius);
}

// Asks the component and not the entry, so a collider disabled or moved to another layer since the
// last sync is judged by its present state.
bool Accepts(const ColliderEntry& e, LayerMask mask, bool triggers) {
  const Collider& c = *e.collider;
  return c.IsActiveAndEnabled() && mask.Contains(c.Object().Layer()) && (triggers || !c.IsTrigger());
}

// Gathers what a ray crosses, filtered by layer, trigger flag and liveness.
struct RayCollector : btCollisionWorld::RayResultCallback {
  struct Found {
    ColliderEntry* entry;
    btScalar fraction;
    btVector3 normal;
  };
  LayerMask mask;
  bool triggers;
  bool all;
  std::vector<Found> found;

  RayCollector(LayerMask m, bool t, bool a) : mask(m), triggers(t), all(a) {}

  // Runs before the exact test. A body's parts may lie on different layers, so a body passes here
  // and addSingleResult judges the part that was hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kOwnerCollider) return Accepts(*static_cast<ColliderEntry*>(o->getUserPointer()), mask, triggers);
    return o->getUserIndex() == kOwnerBody;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound Bullet puts the child index into m_triangleIndex. A plain shape has no local
    // info and gets -1, which EntryOf accepts when the body has no compound.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Simulation::EntryOf(r.m_collisionObject, child);
    // Returning the unchanged fraction keeps the ray at its length, so a rejected collider does
    // not hide what lies behind it.
    if (!e || !Accepts(*e, mask, triggers)) return m_closestHitFraction;
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Here the fraction stays at its start value of 1, which keeps Bullet from shortening the ray
    // and skipping farther objects.
    if (all) {
      found.push_back(Found{e, r.m_hitFraction, n});
      return m_closestHitFraction;
    }
    if (found.empty() || r.m_hitFraction < found.front().fraction) {
      found.assign(1, Found{e, r.m_hitFraction, n});
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
    }
    return m_closestHitFraction;
  }
};

}  // namespace

// Dimensions use the size of the scale but the centre uses its sign, so a mirrored object keeps
// positive extents while its offset flips. Box extents and radii are held to at least kMin, so a
// zero scale still gives a shape with volume.
ScaledShape ScaleShape(const ColliderShape& shape, Vec3 lossyScale) {
  constexpr float kMin = 1e-4f;
  const Vec3 s = glm::abs(lossyScale);
  ScaledShape d;
  d.kind = shape.kind;
  d.center = shape.center * lossyScale;
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      d.halfExtents = glm::max(glm::abs(shape.size) * s * 0.5f, Vec3(kMin));
      break;
    case ColliderShape::Kind::Sphere:
      d.radius = std::max(std::abs(shape.radius) * std::max({s.x, s.y, s.z}), kMin);
      break;
    case ColliderShape::Kind::Capsule: {
      d.axis = std::clamp(shape.axis, 0, 2);
      const float along = s[d.axis];
      // The shape's height includes the caps. Radius 0.5 and height 2 along y under scale (2, 3,
      // 1) give along 3 and across 2, so the radius is 1 and halfLength is 2 * 3 * 0.5 - 1 = 2. A
      // height below the diameter clamps halfLength to 0, leaving a sphere.
      const float across = std::max(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
      d.radius = std::max(std::abs(shape.radius) * across, kMin);
      d.halfLength = std::max(std::abs(shape.height) * along * 0.5f - d.radius, 0.0f);
      break;
    }
  }
  return d;
}

Simulation::Simulation()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get())) {
  world_->setGravity(ToBt(gravity_));
  // Sleeping and static objects keep their boxes; whatever we move, we update ourselves.
  world_->setForceUpdateAllAabbs(false);
  world_->getPairCache()->setOverlapFilterCallback(&filter_);
}

Simulation::~Simulation() {
  // Normally every component has left already (objects go before services); detach the rest so
  // their destructors find nothing to undo.
  for (auto& e : colliders_) {
    if (e->object) DestroyObject(e->object);
    e->collider->entry_.value = nullptr;
  }
  for (auto& b : bodies_) {
    world_->removeRigidBody(b->rb.get());
    b->body->entry_.value = nullptr;
  }
  // Bodies go first: their compounds still point at shapes the collider entries own.
  bodies_.clear();
  colliders_.clear();
}

void Simulation::DestroyObject(std::unique_ptr<btCollisionObject>& object) {
  // The object must leave the world before it is freed, and leave live_ as well, since
  // WakeTouching relies on that set to tell freed objects apart.
  world_->removeCollisionObject(object.get());
  live_.erase(object.get());
  object.reset();
}

bool Simulation::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Pairs need a body on at least one side, and the colliders of one body never meet.
  const BodyEntry* b0 = OwningBody(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const BodyEntry* b1 = OwningBody(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!b0 && !b1) return false;
  return b0 != b1;
}

// The index refers to children, not parts: children mirrors the shape Bullet holds now, while
// parts may already have changed and wait for RebuildBody. Without a compound there is a single
// child and the index is ignored; with one, an index outside the list gives null and callers skip
// the hit.
ColliderEntry* Simulation::EntryOf(const btCollisionObject* object, int child) {
  if (!object) return nullptr;
  switch (object->getUserIndex()) {
    case kOwnerCollider: return static_cast<ColliderEntry*>(object->getUserPointer());
    case kOwnerBody: {
      auto* b = static_cast<BodyEntry*>(object->getUserPointer());
      if (b->children.empty()) return nullptr;
      if (!b->compound) return b->children.front();
      if (child < 0 || child >= static_cast<int>(b->children.size())) return nullptr;
      return b->children[static_cast<std::size_t>(child)];
    }
    default: return nullptr;
  }
}

BodyEntry* Simulation::OwningBody(const btCollisionObject* object) {
  if (!object) return nullptr;
  switch (object->getUserIndex()) {
    case kOwnerCollider: return static_cast<ColliderEntry*>(object->getUserPointer())->body;
    case kOwnerBody: return static_cast<BodyEntry*>(object->getUserPointer());
    default: return nullptr;
  }
}

bool Simulation::IsIn(const Collider& c) { return c.entry_.value != nullptr && c.IsActiveAndEnabled(); }

ColliderEntry* Simulation::Lookup(std::uint64_t serial) const {
  auto it = bySerial_.find(serial);
  return it == bySerial_.end() ? nullptr : it->second;
}

// A body not registered with this simulation counts as none, so the collider stands alone until
// that body registers.
BodyEntry* Simulation::FindBody(const Collider& c) const {
  RigidBody* rb = c.Object().GetComponentInParent<RigidBody>();
  if (!rb) return nullptr;
  BodyEntry* b = rb->entry_.value;
  return b && b->sim == this ? b : nullptr;
}

void Simulation::ComputeWorldPose(const ColliderEntry& e, Vec3& p, Quat& q) const {
  const Transform& t = e.collider->Object().GetTransform();
  q = t.Rotation();
  p = t.Position() + q * e.dims.center;
}

void Simulation::ComputePartPose(const ColliderEntry& e, const BodyEntry& b, Vec3& p, Quat& q) const {
  // Composed from the local values between the collider's object and the body's, so the result
  // does not wobble as the body moves.
  const SceneObject* bodyObject = &b.body->Object();
  // The unscaled centre is used because each object on the way up applies its own scale. With
  // centre (0.5, 0, 0) on an unrotated child at (1, 0, 0) with scale 2, p becomes (2, 0, 0); a
  // body scale of 3 then makes it (6, 0, 0). The body's own position and rotation are left out, as
  // Bullet adds those.
  p = e.collider->Shape().center;
  q = Quat(1, 0, 0, 0);
  for (const SceneObject* o = &e.collider->Object(); o && o != bodyObject; o = o->Parent()) {
    const Transform& t = o->GetTransform();
    p = t.LocalRotation() * (t.LocalScale() * p) + t.LocalPosition();
    q = t.LocalRotation() * q;
  }
  p = bodyObject->GetTransform().LossyScale() * p;
}

// ---------------------------------------------------------------- registration

void Simulation::AddCollider(Collider& c) {
  // A second registration is ignored, so a collider has one entry and one serial. Serials only
  // grow and are not reused, which keeps an old pair record from naming a newer collider.
  if (c.entry_.value) return;
  auto e = std::make_unique<ColliderEntry>();
  e->sim = this;
  e->collider = &c;
  e->serial = nextSerial_++;
  e->index = colliders_.size();
  ColliderEntry& ref = *e;
  c.entry_.value = &ref;
  bySerial_[ref.serial] = &ref;
  colliders_.push_back(std::move(e));
  Place(ref);
  dirty_ = true;
}

// Unplace comes first, while the entry can still take its shape out of Bullet. With its pairs
// dropped, the other side gets no exit event for a removed collider. The last entry then fills the
// gap, so the list changes order and index has to follow.
void Simulation::RemoveCollider(Collider& c) {
  ColliderEntry* e = c.entry_.value;
  if (!e || e->sim != this) return;
  Unplace(*e);
  DropPairs(e->serial);
  bySerial_.erase(e->serial);
  c.entry_.value = nullptr;
  const std::size_t i = e->index;
  if (i + 1 != colliders_.size()) {
    std::swap(colliders_[i], colliders_.back());
    colliders_[i]->index = i;
  }
  colliders_.pop_back();
}

// Expects an unplaced entry: replacing e.shape frees the old one, and nothing in Bullet may still
// point at it. A solid collider under a body only queues itself for RebuildBody. Others get a
// Bullet object of their own: static without a body, kinematic for a trigger that follows one.
void Simulation::Place(ColliderEntry& e) {
  Collider& c = *e.collider;
  SceneObject& o = c.Object();
  const ScaledShape dims = ScaleShape(c.Shape(), o.GetTransform().LossyScale());
  if (!e.shape || !(dims == e.dims)) {
    e.shape = MakeShape(dims);
    e.dims = dims;
  }
  e.trigger = c.IsTrigger();
  e.body = FindBody(c);
  e.part = e.body && !e.trigger;
  e.lineage = Lineage(o);
  e.bodyEpoch = bodyEpoch_;
  e.placed = true;
  if (e.part) {
    ComputePartPose(e, *e.body, e.posePosition, e.poseRotation);
    e.body->parts.push_back(&e);
    e.body->shapeDirty = true;
    return;
  }
  ComputeWorldPose(e, e.posePosition, e.poseRotation);
  e.object = std::make_unique<btCollisionObject>();
  btCollisionObject& obj = *e.object;
  obj.setCollisionShape(e.shape.get());
  int flags = e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj.setCollisionFlags(flags);
  obj.setUserPointer(&e);
  obj.setUserIndex(kOwnerCollider);
  obj.setWorldTransform(Pose(e.posePosition, e.poseRotation));
  obj.setInterpolationWorldTransform(obj.getWorldTransform());
  world_->addCollisionObject(&obj, kGroup, kMask);
  live_.insert(&obj);
  if (e.body)
    obj.forceActivationState(DISABLE_DEACTIVATION);  // follows a body that may sleep
  else if (e.trigger)
    obj.forceActivationState(ACTIVE_TAG);  // keeps testing bodies that sleep inside it
  else
    obj.forceActivationState(ISLAND_SLEEPING);  // sleeping bodies resting on it stay asleep
}

void Simulation::Unplace(ColliderEntry& e) {
  if (!e.placed) return;
  if (e.part && e.body) {
    auto& parts = e.body->parts;
    parts.erase(std::remove(parts.begin(), parts.end(), &e), parts.end());
    RebuildBody(*e.body);  // now, so no compound keeps pointing at this shape
  }
  if (e.object) {
    // Neighbours are woken while the contacts still exist; destroying the object removes the
    // records WakeTouching searches.
    if (!e.trigger) WakeTouching(e.object.get());
    DestroyObject(e.object);
  }
  e.part = false;
  e.body = nullptr;
  e.placed = false;
}

// The body starts with an empty shape; its colliders join through Sync, which rebuilds it with the
// real shape and inertia. There is no motion state, so poses are set and read directly on the
// Bullet body.
void Simulation::AddBody(RigidBody& b) {
  if (b.entry_.value) return;
  auto e = std::make_unique<BodyEntry>();
  e->sim = this;
  e->body = &b;
  e->index = bodies_.size();
  e->empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(b.Mass(), nullptr, e->empty.get(), btVector3(0, 0, 0));
  e->rb = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *e->rb;
  rb.setUserPointer(e.get());
  rb.setUserIndex(kOwnerBody);
  const Transform& t = b.GetTransform();
  e->position = t.Position();
  e->rotation = t.Rotation();
  rb.setWorldTransform(Pose(e->position, e->rotation));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.setSleepingThresholds(kLinearSleep, kAngularSleep);
  BodyEntry& ref = *e;
  b.entry_.value = &ref;
  live_.insert(&rb);
  bodies_.push_back(std::move(e));

  ref.kinematic = b.isKinematic_;
  SetUpKind(ref, false);
  ApplyMinor(ref);
  world_->addRigidBody(&rb, kGroup, kMask);
  ActivateKind(ref);
  if (!ref.kinematic) {
    rb.setLinearVelocity(ToBt(*b.velocity_) * rb.getLinearFactor());
    rb.setAngularVelocity(ToBt(*b.angularVelocity_) * rb.getAngularFactor());
  }
  ++bodyEpoch_;  // colliders below join it at the next sync
  dirty_ = true;
}

void Simulation::RemoveBody(RigidBody& b) {
  BodyEntry* e = b.entry_.value;
  if (!e || e->sim != this) return;
  btRigidBody& rb = *e->rb;
  if (!e->kinematic) {
    *b.velocity_ = ToVec(rb.getLinearVelocity());
    *b.angularVelocity_ = ToVec(rb.getAngularVelocity());
  }
  WakeTouching(&rb);
  world_->removeRigidBody(&rb);
  live_.erase(&rb);
  // Its colliders stay registered and are placed again, without it, at the next sync.
  for (auto& c : colliders_) {
    if (c->body != e) continue;
    // A trigger's own object was set up as kinematic to follow this body, so Place has to make a
    // new one of the right kind.
    if (c->object) DestroyObject(c->object);
    c->body = nullptr;
    c->part = false;
    c->placed = false;
  }
  e->parts.clear();
  e->children.clear();
  ++bodyEpoch_;
  dirty_ = true;
  b.entry_.value = nullptr;
  const std::size_t i = e->index;
  if (i + 1 != bodies_.size()) {
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
  }
  bodies_.pop_back();
}

// Mass, inertia and the kinematic flag. The body must be out of Bullet's world.
void Simulation::SetUpKind(BodyEntry& e, bool switched) {
  RigidBody& b = *e.body;
  btRigidBody& rb = *e.rb;
  const int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  e.kinematic = b.isKinematic_;
  if (e.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    // setMassProps(0) marks the body static; a kinematic one must stay in the moving set.
    rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    btCollisionShape* shape = rb.getCollisionShape();
    // Asking btEmptyShape for inertia asserts in debug builds. With zero inertia Bullet gives no
    // angular response, so a body without solid parts moves but torque does not turn it.
    if (shape && shape != e.empty.get()) shape->calculateLocalInertia(b.Mass(), inertia);
    rb.setCollisionFlags(flags);
    rb.setMassProps(b.Mass(), inertia);
    // A kinematic body's velocity is only what Bullet derived from its moves, so it is cleared
    // rather than carried into free motion.
    if (switched) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  rb.updateInertiaTensor();
}

// Forcing is needed because setActivationState will not leave DISABLE_DEACTIVATION, the state of a
// body that was kinematic. activate(true) also resets the sleep timer, and wasActive makes the
// next WriteBack copy the pose even if the body sleeps at once.
void Simulation::ActivateKind(BodyEntry& e) {
  if (e.kinematic) {
    e.rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    e.rb->forceActivationState(ACTIVE_TAG);
    e.rb->activate(true);
  }
  e.wasActive = true;
}

// Settings that need no re-insertion into Bullet's world.
void Simulation::ApplyMinor(BodyEntry& e) {
  RigidBody& b = *e.body;
  btRigidBody& rb = *e.rb;
  // The flag stops Bullet from handing the body the world's gravity on insertion or on setGravity;
  // without it, useGravity_ off would not survive a rebuild.
  if (b.useGravity_ && !e.kinematic) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(ToBt(gravity_));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  const double dt = PhysicsWorld::kFixedStep;
  rb.setDamping(DampingFor(b.drag_, dt), DampingFor(b.angularDrag_, dt));
  const auto c = b.constraints_;
  const btVector3 lf(HasFlag(c, RigidBodyConstraints::FreezePositionX) ? 0 : 1,
                     HasFlag(c, RigidBodyConstraints::FreezePositionY) ? 0 : 1,
                     HasFlag(c, RigidBodyConstraints::FreezePositionZ) ? 0 : 1);
  const btVector3 af(HasFlag(c, RigidBodyConstraints::FreezeRotationX) ? 0 : 1,
                     HasFlag(c, RigidBodyConstraints::FreezeRotationY) ? 0 : 1,
                     HasFlag(c, RigidBodyConstraints::FreezeRotationZ) ? 0 : 1);
  rb.setLinearFactor(lf);
  rb.setAngularFactor(af);
  if (!e.kinematic) {
    // The factors limit only what forces and impulses add, so speed already present on a newly
    // frozen axis has to be removed here.
    rb.setLinearVelocity(rb.getLinearVelocity() * lf);
    rb.setAngularVelocity(rb.getAngularVelocity() * af);
  }
  if (b.detection_ == CollisionDetectionMode::Discrete) {
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
  } else {
    // A minHalfExtent of 0.5 gives a threshold of 0.25 and a swept sphere of radius 0.4: a body
    // moving more than 0.25 in one step is swept, slower ones are not. The threshold of 0 above
    // turns sweeping off.
    rb.setCcdMotionThreshold(0.5f * e.minHalfExtent);
    rb.setCcdSweptSphereRadius(0.8f * e.minHalfExtent);
  }
}

void Simulation::ApplySettings(BodyEntry& e) {
  RigidBody& b = *e.body;
  btRigidBody& rb = *e.rb;
  if (b.isKinematic_ != e.kinematic) {
    WakeTouching(&rb);
    world_->removeRigidBody(&rb);
    SetUpKind(e, true);
    ApplyMinor(e);
    world_->addRigidBody(&rb, kGroup, kMask);
    ActivateKind(e);
    // The pose as it is now is where the body stands in either role.
    const Transform& t = b.GetTransform();
    e.position = t.Position();
    e.rotation = t.Rotation();
    rb.setWorldTransform(Pose(e.position, e.rotation));
    // With both poses equal, Bullet derives no velocity from the switch for a body that has just
    // become kinematic.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    world_->updateSingleAabb(&rb);
    return;
  }
  if (!e.kinematic) {
    btVector3 inertia(0, 0, 0);
    btCollisionShape* shape = rb.getCollisionShape();
    if (shape && shape != e.empty.get()) shape->calculateLocalInertia(b.Mass(), inertia);
    rb.setMassProps(b.Mass(), inertia);
    rb.updateInertiaTensor();
  }
  ApplyMinor(e);
}

// Swaps the Bullet shape for one made of the current parts. Leaving the world for this also
// discards cached contacts, whose child indices belong to the old shape. The centre of mass stays
// at the object's origin however the parts are offset, because the Bullet body's pose is the
// object's pose.
void Simulation::RebuildBody(BodyEntry& b) {
  btRigidBody& rb = *b.rb;
  const bool inWorld = rb.isInWorld();
  if (inWorld) {
    WakeTouching(&rb);
    world_->removeRigidBody(&rb);
  }
  // Parts that are placed again are appended, so sorting by serial keeps the child order
  // independent of that history.
  std::sort(b.parts.begin(), b.parts.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = b.empty.get();
  // A single part without offset or rotation is used directly; anything else needs a compound to
  // hold the poses. With more than four parts the compound also gets a bounding tree over its
  // children.
  if (b.parts.size() == 1 && b.parts[0]->posePosition == Vec3(0) && b.parts[0]->poseRotation == Quat(1, 0, 0, 0)) {
    shape = b.parts[0]->shape.get();
  } else if (!b.parts.empty()) {
    compound = std::make_unique<btCompoundShape>(b.parts.size() > 4, static_cast<int>(b.parts.size()));
    for (ColliderEntry* p : b.parts) compound->addChildShape(Pose(p->posePosition, p->poseRotation), p->shape.get());
    shape = compound.get();
  }
  rb.setCollisionShape(shape);
  b.compound = std::move(compound);  // the old one is no longer referenced
  b.children = b.parts;
  b.minHalfExtent = 0.5f;
  if (!b.parts.empty()) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    // The floor keeps ApplyMinor's sweep settings above zero for very flat bodies. A centred box
    // with halves 1, 0.1 and 2 gives 0.1.
    b.minHalfExtent = std::max(1e-3f, std::min({half.x(), half.y(), half.z()}));
  }
  if (!b.kinematic) {
    btVector3 inertia(0, 0, 0);
    if (shape != b.empty.get()) shape->calculateLocalInertia(b.body->Mass(), inertia);
    rb.setMassProps(b.body->Mass(), inertia);
    rb.updateInertiaTensor();
  }
  ApplyMinor(b);
  world_->addRigidBody(&rb, kGroup, kMask);
  ActivateKind(b);
  b.shapeDirty = false;
  b.posesDirty = false;
}

// Pending moves are dropped, so the next sync cannot pull the body away again, and both Bullet
// poses are set equal so the jump creates no velocity; the velocity it had stays. Forgetting its
// pairs means no exits for what it left, and an enter for whatever it overlaps after the next
// step, even if it did so before.
void Simulation::TeleportBody(BodyEntry& b) {
  const Transform& t = b.body->GetTransform();
  b.position = t.Position();
  b.rotation = t.Rotation();
  b.movePosition.reset();
  b.moveRotation.reset();
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(Pose(b.position, b.rotation));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  if (!b.kinematic) rb.activate(true);
  world_->updateSingleAabb(&rb);
  DropPairsOfBody(b);
}

void Simulation::SetGravity(Vec3 g) {
  gravity_ = g;
  world_->setGravity(ToBt(g));
  // Bullet only hands the new gravity to awake bodies.
  for (auto& b : bodies_) {
    ApplyMinor(*b);
    if (!b->kinematic) b->rb->activate(true);
  }
}

// ---------------------------------------------------------------- sync

void Simulation::Sync() {
  // The order matters: dead entries go first, pending moves reach the transforms next, then
  // colliders are compared with those transforms and mark their bodies, and last the bodies
  // rebuild shapes and take their poses.
  dirty_ = false;
  // Objects asked to be destroyed are gone for physics at once, ahead of their notifications.
  for (std::size_t i = colliders_.size(); i-- > 0;)
    if (i < colliders_.size() && !colliders_[i]->collider->IsActiveAndEnabled()) RemoveCollider(*colliders_[i]->collider);
  // Both loops run backwards because removal moves the last entry into the freed slot, and that
  // one has been checked already.
  for (std::size_t i = bodies_.size(); i-- > 0;)
    if (i < bodies_.size() && !bodies_[i]->body->IsActiveAndEnabled()) RemoveBody(*bodies_[i]->body);

  // Pending moves land in the transforms first, so the colliders below them follow.
  for (auto& b : bodies_) {
    if (!b->movePosition && !b->moveRotation) continue;
    Transform& t = b->body->GetTransform();
    if (b->movePosition) t.SetPosition(*b->movePosition);
    if (b->moveRotation) t.SetRotation(*b->moveRotation);
    b->movePosition.reset();
    b->moveRotation.reset();
    b->moved = true;
  }

  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    ColliderEntry& e = *colliders_[i];
    Collider& c = *e.collider;
    const SceneObject& o = c.Object();
    bool replace = !e.placed || e.trigger != c.IsTrigger() ||
                   !(ScaleShape(c.Shape(), o.GetTransform().LossyScale()) == e.dims);
    // The body search runs only if some body came or went or the ancestors changed. Even then the
    // collider is placed again only when the answer differs.
    if (!replace && (e.bodyEpoch != bodyEpoch_ || e.lineage != Lineage(o))) {
      replace = FindBody(c) != e.body;
      e.bodyEpoch = bodyEpoch_;
      e.lineage = Lineage(o);
    }
    if (replace) {
      Unplace(e);
      Place(e);
      continue;
    }
    Vec3 p;
    Quat q;
    if (e.part) {
      ComputePartPose(e, *e.body, p, q);
      if (p != e.posePosition || q != e.poseRotation) {
        e.posePosition = p;
        e.poseRotation = q;
        e.body->posesDirty = true;
      }
      continue;
    }
    ComputeWorldPose(e, p, q);
    if (p == e.posePosition && q == e.poseRotation) continue;
    e.posePosition = p;
    e.poseRotation = q;
    e.object->setWorldTransform(Pose(p, q));
    world_->updateSingleAabb(e.object.get());
    if (!e.trigger && !e.body) WakeTouching(e.object.get());  // a moved floor lets sleepers fall
  }

  for (auto& b : bodies_) {
    if (b->shapeDirty) {
      RebuildBody(*b);
    } else if (b->posesDirty) {
      // Moved children can be updated in place; the flag passed with the last child makes Bullet
      // recompute the compound's bounds once instead of per child. A lone part used directly has
      // no compound to carry an offset, so it goes through RebuildBody.
      if (b->compound && b->compound->getNumChildShapes() == static_cast<int>(b->children.size())) {
        for (std::size_t i = 0; i < b->children.size(); ++i)
          b->compound->updateChildTransform(static_cast<int>(i),
                                            Pose(b->children[i]->posePosition, b->children[i]->poseRotation),
                                            i + 1 == b->children.size());
        world_->updateSingleAabb(b->rb.get());
        b->posesDirty = false;
      } else {
        RebuildBody(*b);
      }
    }
    SyncBodyPose(*b);
  }
}

void Simulation::SyncBodyPose(BodyEntry& b) {
  const Transform& t = b.body->GetTransform();
  const Vec3 p = t.Position();
  const Quat q = t.Rotation();
  const bool moved = b.moved;
  b.moved = false;
  if (!moved && p == b.position && q == b.rotation) return;
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(Pose(p, q));
  if (!b.kinematic) {
    // A kinematic body keeps its last step's pose as the start of the move, so the step
    // derives its velocity; a dynamic one lands there.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.activate(true);
    // Pairs survive a MovePosition or MoveRotation, so a body moved within a trigger does not
    // enter it twice.
    if (!moved) DropPairsOfBody(b);  // a write by code is a teleport
  }
  world_->updateSingleAabb(&rb);
  b.position = p;
  b.rotation = q;
}

// ---------------------------------------------------------------- step

void Simulation::Step(double dt) {
  Sync();
  for (auto& b : bodies_) {
    btRigidBody& rb = *b->rb;
    if (!b->kinematic) {
      if (b->force != Vec3(0)) rb.applyCentralForce(ToBt(b->force));
      if (b->torque != Vec3(0)) rb.applyTorque(ToBt(b->torque));
    }
    b->force = Vec3(0);
    b->torque = Vec3(0);
    b->velocityBeforeStep = ToVec(rb.getLinearVelocity());
  }
  // Zero substeps makes Bullet take one step of exactly dt without a clock of its own; OnPhase
  // already keeps the clock.
  world_->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  // Bullet refreshes its boxes before it moves the bodies, so they now trail the poses until
  // Raycast refreshes them.
  aabbsStale_ = true;
  WriteBack();
  ++steps_;
  CollectAndNotify();
}

void Simulation::WriteBack() {
  for (auto& up : bodies_) {
    BodyEntry& b = *up;
    if (b.kinematic) continue;
    const bool active = b.rb->isActive();
    // One more write after falling asleep: the last step still moved it.
    if (!active && !b.wasActive) continue;
    b.wasActive = active;
    const btTransform& pose = b.rb->getWorldTransform();
    Transform& t = b.body->GetTransform();
    t.SetPosition(ToVec(pose.getOrigin()));
    t.SetRotation(ToQuat(pose.getRotation()));
    // Read back from the transform, not from Bullet: conversion through a parent can round, and
    // SyncBodyPose would take the difference for a write by code.
    b.position = t.Position();
    b.rotation = t.Rotation();
  }
}

// Contact points become one record per collider pair, the sorted lists are compared with the last
// step's, and the differences go to listeners. Solid pairs report only the start of a touch, so no
// list of ended contacts is made.
void Simulation::CollectAndNotify() {
  scratchTriggers_.clear();
  scratchContacts_.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const ColliderEntry* last0 = nullptr;
    const ColliderEntry* last1 = nullptr;
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderEntry* e0 = EntryOf(o0, pt.m_index0);
      ColliderEntry* e1 = EntryOf(o1, pt.m_index1);
      if (!e0 || !e1 || e0 == e1) continue;
      if (e0 == last0 && e1 == last1) continue;  // one record per collider pair is enough
      const bool trigger = e0->trigger || e1->trigger;
      // Bullet keeps points that are still a small gap apart, with a positive distance. A trigger
      // needs a distance of 0 or less; a solid pair at 0.008 already counts.
      if (pt.getDistance() > (trigger ? 0.0f : kContactSkin)) continue;
      // Set only for an accepted point, so a later, closer point of the same pair still gets its
      // chance.
      last0 = e0;
      last1 = e1;
      PairRecord r;
      r.point = ToVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points towards body 0, the record's towards the lower serial. With serials
      // 7 and 3 for bodies 0 and 1, the record is a = 3, b = 7 and the normal is negated.
      const Vec3 towards0 = ToVec(pt.m_normalWorldOnB);
      if (e0->serial < e1->serial) {
        r.a = e0->serial;
        r.b = e1->serial;
        r.normal = towards0;
      } else {
        r.a = e1->serial;
        r.b = e0->serial;
        r.normal = -towards0;
      }
      (trigger ? scratchTriggers_ : scratchContacts_).push_back(r);
    }
  }
  auto settle = [](std::vector<PairRecord>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](const PairRecord& x, const PairRecord& y) { return x.SameKey(y); }),
            v.end());
  };
  settle(scratchTriggers_);
  settle(scratchContacts_);

  std::vector<PairRecord> exits, enters, touches;
  // With (1,2) and (1,3) before and (1,3) and (2,4) now, exits holds (1,2) and enters holds (2,4);
  // (1,3) goes on in silence.
  std::set_difference(triggerPairs_.begin(), triggerPairs_.end(), scratchTriggers_.begin(), scratchTriggers_.end(),
                      std::back_inserter(exits));
  std::set_difference(scratchTriggers_.begin(), scratchTriggers_.end(), triggerPairs_.begin(), triggerPairs_.end(),
                      std::back_inserter(enters));
  std::set_difference(scratchContacts_.begin(), scratchContacts_.end(), contactPairs_.begin(), contactPairs_.end(),
                      std::back_inserter(touches));
  // The new lists are stored before anyone is told: listeners may remove or teleport colliders,
  // which edits these members, while the loops below walk local copies.
  triggerPairs_.swap(scratchTriggers_);
  contactPairs_.swap(scratchContacts_);

  // Pairs are told in the order of their objects' creation; within a pair the trigger side
  // hears first, else the older object.
  auto byOrder = [this](std::vector<PairRecord>& v) {
    std::vector<std::pair<SideOrder, PairRecord>> keyed;
    keyed.reserve(v.size());
    for (const PairRecord& r : v) keyed.emplace_back(OrderOf(r), r);
    std::sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first.key < y.first.key; });
    std::vector<std::pair<SideOrder, PairRecord>> out = std::move(keyed);
    return out;
  };
  // A body that passes from one trigger to another in a single step leaves the first before it
  // enters the second.
  for (auto& [order, r] : byOrder(exits)) Deliver(r, order, Kind::Exit);
  for (auto& [order, r] : byOrder(enters)) Deliver(r, order, Kind::Enter);
  for (auto& [order, r] : byOrder(touches)) Deliver(r, order, Kind::Touch);
}

Simulation::SideOrder Simulation::OrderOf(const PairRecord& r) const {
  SideOrder o;
  const ColliderEntry* a = Lookup(r.a);
  const ColliderEntry* b = Lookup(r.b);
  // The zero serials returned here match no entry, as numbering starts at 1, so Deliver drops the
  // pair.
  if (!a || !b) return o;
  const std::uint64_t ca = a->collider->Object().CreationOrder();
  const std::uint64_t cb = b->collider->Object().CreationOrder();
  bool aFirst = ca < cb || (ca == cb && r.a < r.b);
  // Overrides age: a trigger whose object has creation order 7 hears before a solid one with 3,
  // and the key starts 7, 3.
  if (a->trigger != b->trigger) aFirst = a->trigger;
  o.first = aFirst ? r.a : r.b;
  o.second = aFirst ? r.b : r.a;
  o.key = aFirst ? std::array<std::uint64_t, 4>{ca, cb, r.a, r.b} : std::array<std::uint64_t, 4>{cb, ca, r.b, r.a};
  return o;
}

namespace {

// This object and, when it lies elsewhere, the object of the body the collider moves with.
int Targets(const ColliderEntry& e, SceneObject* out[2]) {
  out[0] = &e.collider->Object();
  out[1] = e.body ? &e.body->body->Object() : nullptr;
  if (out[1] == out[0]) out[1] = nullptr;
  return out[1] ? 2 : 1;
}

template <class F>
void NotifyObjects(SceneObject* const* targets, int count, const Collider& self, const Collider& other, F&& call) {
  for (int t = 0; t < count; ++t) {
    SceneObject& o = *targets[t];
    // The count is read again each turn because a listener may add or remove components of this
    // object.
    for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
      // A listener may switch either collider off; the pair then says nothing more.
      if (!Simulation::IsIn(self) || !Simulation::IsIn(other)) return;
      Component* c = o.ComponentAt(i);
      if (!c || !c->IsActiveAndEnabled()) continue;
      RunGuarded([&] { call(*c); });
    }
  }
}

}  // namespace

// Entries are looked up by serial for each side, because the first side's listeners may have
// removed either collider; the second side then hears nothing.
void Simulation::Deliver(const PairRecord& r, const SideOrder& order, Kind kind) {
  for (int side = 0; side < 2; ++side) {
    const std::uint64_t selfSerial = side == 0 ? order.first : order.second;
    ColliderEntry* self = Lookup(selfSerial);
    ColliderEntry* other = Lookup(side == 0 ? order.second : order.first);
    if (!self || !other) return;
    SceneObject* targets[2];
    const int count = Targets(*self, targets);
    Collider& s = *self->collider;
    Collider& o = *other->collider;
    if (kind == Kind::Enter) {
      NotifyObjects(targets, count, s, o, [&](Component& c) { c.OnTriggerEnter(o); });
    } else if (kind == Kind::Exit) {
      NotifyObjects(targets, count, s, o, [&](Component& c) { c.OnTriggerExit(o); });
    } else {
      const Vec3 selfVelocity = self->body ? self->body->velocityBeforeStep : Vec3(0);
      const Vec3 otherVelocity = other->body ? other->body->velocityBeforeStep : Vec3(0);
      Collision info;
      info.collider = &o;
      info.object = &o.Object();
      info.body = other->body ? other->body->body : nullptr;
      info.point = r.point;
      info.normal = selfSerial == r.a ? r.normal : -r.normal;
      // Seen from self: a ball falling at (0, -5, 0) onto a floor without a body gets (0, -5, 0),
      // and the floor's side gets (0, 5, 0).
      info.relativeVelocity = selfVelocity - otherVelocity;
      NotifyObjects(targets, count, s, o, [&](Component& c) { c.OnCollisionEnter(info); });
    }
  }
}

void Simulation::WakeTouching(const btCollisionObject* object) {
  // The sweeps of fast bodies leave contact records behind until the next step, and those may
  // name objects already freed: only objects still known here are touched.
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* other = m->getBody0() == object ? m->getBody1()
                                     : m->getBody1() == object ? m->getBody0()
                                                               : nullptr;
    // Without the force argument, activate() leaves static and kinematic objects alone, so only
    // dynamic neighbours wake.
    if (other && live_.count(other)) const_cast<btCollisionObject*>(other)->activate();
  }
}

void Simulation::DropPairs(std::uint64_t serial) {
  auto involves = [serial](const PairRecord& r) { return r.a == serial || r.b == serial; };
  std::erase_if(triggerPairs_, involves);
  std::erase_if(contactPairs_, involves);
}

void Simulation::DropPairsOfBody(const BodyEntry& b) {
  for (auto& c : colliders_)
    if (c->body == &b) DropPairs(c->serial);
}

// ---------------------------------------------------------------- queries

std::vector<RaycastHit> Simulation::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                            QueryTriggers triggers, bool all) {
  std::vector<RaycastHit> out;
  // Only registration changes sync here; a plain transform write stays unseen by rays until
  // SyncTransforms or the next step.
  if (dirty_) Sync();
  if (colliders_.empty()) return out;
  const float length = glm::length(ray.direction);
  // The negated comparisons also reject NaN. An infinite maxDistance passes and is cut by reach
  // below.
  if (!(length > 1e-12f) || !std::isfinite(length) || IsNaN(ray.origin) || !(maxDistance > 0)) return out;
  const Vec3 dir = ray.direction / length;
  if (aabbsStale_) {
    world_->updateAabbs();  // bodies moved by the last step
    aabbsStale_ = false;
  }
  // An unlimited ray ends just past the farthest corner of everything there is, which keeps
  // Bullet's fractions precise.
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  // Takes the farther side on each axis. From the origin with bounds (-10, -1, -10) to (10, 1,
  // 10), far is (10, 1, 10), about 14.2 long, so an unlimited ray gets a reach of about 15.2.
  const Vec3 far = glm::max(glm::abs(ray.origin - ToVec(lo)), glm::abs(ray.origin - ToVec(hi)));
  const float reach = std::min(maxDistance, glm::length(far) + 1.0f);
  RayCollector cb(mask, triggers == QueryTriggers::Collide, all);
  world_->rayTest(ToBt(ray.origin), ToBt(ray.origin + dir * reach), cb);
  out.reserve(cb.found.size());
  for (const auto& f : cb.found) {
    RaycastHit h;
    h.collider = f.entry->collider;
    h.body = f.entry->body ? f.entry->body->body : nullptr;
    h.object = &h.collider->Object();
    h.distance = static_cast<float>(f.fraction) * reach;
    h.point = ray.origin + dir * h.distance;
    h.normal = NormalizeSafe(ToVec(f.normal));
    out.push_back(h);
  }
  return out;
}

}  // namespace physics_detail
}  // namespace platform
