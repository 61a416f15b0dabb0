// Trigger enter and exit, collision enter, and what switching colliders off does to them.
#include <functional>

#include "tests/platform/physics/PhysicsFixture.h"
#include "tests/support/LogCapture.h"

using namespace platform;
using physicstest::ContactLog;
using physicstest::PhysicsFixture;
using V = std::vector<std::string>;

namespace {

class ContactsTest : public PhysicsFixture {
 protected:
  // Rolls `mover` from x = -3 along +x at 5 m/s for two seconds.
  void RollThrough(SceneObject& mover) {
    // Only x is replaced. A mover placed at z = 20 keeps that z and passes far from anything at
    // the origin.
    const Vec3 p = Pos(mover);
    mover.GetTransform().SetPosition(Vec3(-3, p.y, p.z));
    BodyOf(mover).SetVelocity(Vec3(5, 0, 0));
    // At 5 m/s for two seconds an unhindered mover ends near x = 7, well past a box of size 2 at
    // the origin, so enter and exit both fall within the run.
    Ticks(100);
  }
};

TEST_F(ContactsTest, ABodyPassingThroughATriggerEntersAndExitsOnceOnBothSides) {
  StaticBox("zone", Vec3(0), Vec3(2), true);
  // The ball's front is at x = -2.75 and the zone begins at x = -1, so nothing overlaps at the
  // start and the events come from the motion alone.
  SceneObject& ball = Ball("ball", Vec3(-3, 0, 0));
  RollThrough(ball);
  EXPECT_EQ(Take(), (V{"zone:enter:ball", "ball:enter:zone", "zone:exit:ball", "ball:exit:zone"}));
}

// The trigger's side hears first; a collider on a child of a body reports on its own object and
// then on the body's.
TEST_F(ContactsTest, TriggerNotificationsReachTheTriggerObjectAndTheBodyObject) {
  struct Case {
    const char* name;
    std::function<SceneObject&(ContactsTest&)> build;  // returns the object that moves
    V events;
  };
  const Case cases[] = {
      {"a trigger carried by the moving body meets a solid box",
       [](ContactsTest& t) -> SceneObject& {
         t.StaticBox("box", Vec3(0), Vec3(1));
         SceneObject& b = t.Ball("ball", Vec3(-3, 0, 0));
         // This makes the ball the trigger side of the pair, so its line comes first both on
         // entering and on leaving, although it is also the one that moves.
         b.GetComponent<SphereCollider>()->SetTrigger(true);
         return b;
       },
       {"ball:enter:box", "box:enter:ball", "ball:exit:box", "box:exit:ball"}},
      {"a trigger on a child of the moving body: child and body object both hear it",
       [](ContactsTest& t) -> SceneObject& {
         t.StaticBox("box", Vec3(0), Vec3(1));
         SceneObject& b = t.Ball("ball", Vec3(-3, 0, 0));
         SceneObject& sensor = b.CreateChild("sensor");
         sensor.GetTransform().SetLocalPosition(Vec3(0, 0, 0));
         sensor.AddComponent<SphereCollider>().SetTrigger(true);
         sensor.AddComponent<ContactLog>();
         // With the ball's own sphere off, the sensor is the only collider that can meet the box.
         // The ball's ContactLog stays on and hears the sensor's contacts because the ball holds
         // the body.
         b.GetComponent<SphereCollider>()->SetEnabled(false);
         return b;
       },
       {"sensor:enter:box", "ball:enter:box", "box:enter:sensor", "sensor:exit:box", "ball:exit:box",
        "box:exit:sensor"}},
      {"a zone made of a child trigger: the child hears it, its parent does not",
       [](ContactsTest& t) -> SceneObject& {
         SceneObject& zone = t.W().CreateObject("zone");
         // This listener is expected to stay silent: the zone has no RigidBody, and being the
         // parent of the trigger is not enough to be told.
         zone.AddComponent<ContactLog>();
         SceneObject& volume = zone.CreateChild("volume");
         volume.AddComponent<BoxCollider>().SetTrigger(true);
         volume.AddComponent<ContactLog>();
         return t.Ball("ball", Vec3(-3, 0, 0));
       },
       {"volume:enter:ball", "ball:enter:volume", "volume:exit:ball", "ball:exit:volume"}},
      {"a solid collider in a trigger without any body: nothing",
       [](ContactsTest& t) -> SceneObject& {
         t.StaticBox("zone", Vec3(0), Vec3(2), true);
         // The rock lies inside the zone from the start, yet neither of them has a body, so the
         // pair reports nothing.
         t.StaticBox("rock", Vec3(0), Vec3(0.5f));
         // RollThrough needs something to move. At z = 20 this ball touches neither zone nor rock,
         // so the empty list speaks for those two alone.
         return t.Ball("ball", Vec3(-3, 0, 20));
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // The list does not belong to the world, so it is emptied after the reset; otherwise leftovers
    // of the previous case could be compared with this one.
    Take();
    RollThrough(c.build(*this));
    EXPECT_EQ(Take(), c.events);
  }
}

TEST_F(ContactsTest, KinematicBodyMovedThroughItsTransformEntersAndLeavesAZone) {
  StaticBox("zone", Vec3(0), Vec3(2), true);
  SceneObject& held = Ball("held", Vec3(-3, 0, 0));
  BodyOf(held).SetKinematic(true);
  for (int i = 0; i < 30; ++i) {
    // Thirty moves of 0.1 bring the body from x = -3 to about 0, the middle of the zone, so the
    // first loop yields an enter and no exit.
    held.GetTransform().Translate(Vec3(0.1f, 0, 0));
    // A frame of 1/64 s is shorter than the fixed step of 0.02 s, so frames and physics steps do
    // not pair up one to one, and the writes must be noticed all the same.
    Step(1.0 / 64);
  }
  EXPECT_EQ(Take(), (V{"zone:enter:held", "held:enter:zone"}));
  // Thirty more moves end near x = 3. The sphere's trailing edge is then at 2.75, beyond the
  // zone's face at x = 1, so the exit must have come.
  for (int i = 0; i < 30; ++i) {
    held.GetTransform().Translate(Vec3(0.1f, 0, 0));
    Step(1.0 / 64);
  }
  EXPECT_EQ(Take(), (V{"zone:exit:held", "held:exit:zone"}));
}

// What happens to a ball that rests inside zone "a" (zone "b" lies beside it) when something
// is done to it. Switching off, deactivating and destroying say nothing; whatever comes back on
// inside a zone enters it at the next step, so a teleport enters the new zone without leaving
// the old one.
TEST_F(ContactsTest, SwitchingOffDeactivatingDestroyingAndTeleportingFollowOneRule) {
  struct Case {
    const char* name;
    // Runs between two steps. The loop below checks that nothing is logged before it returns.
    std::function<void(ContactsTest&, SceneObject& ball)> act;
    V atNextStep;
    std::function<void(ContactsTest&, SceneObject& ball)> then;  // optional second act
    V afterThen;
  };
  // Some cases capture this lambda by reference, so the table must not outlive the function.
  auto collider = [](SceneObject& o) { return o.GetComponent<SphereCollider>(); };
  const Case cases[] = {
      {"switch the ball's collider off, then on",
       [&](ContactsTest&, SceneObject& b) { collider(b)->SetEnabled(false); },
       {},
       [&](ContactsTest&, SceneObject& b) { collider(b)->SetEnabled(true); },
       {"a:enter:ball", "ball:enter:a"}},
      {"switch the zone's collider off, then on",
       [](ContactsTest& t, SceneObject&) { t.W().FindObject("a")->GetComponent<BoxCollider>()->SetEnabled(false); },
       {},
       [](ContactsTest& t, SceneObject&) { t.W().FindObject("a")->GetComponent<BoxCollider>()->SetEnabled(true); },
       {"a:enter:ball", "ball:enter:a"}},
      {"deactivate the ball, then activate it",
       [](ContactsTest&, SceneObject& b) { b.SetActive(false); },
       {},
       [](ContactsTest&, SceneObject& b) { b.SetActive(true); },
       {"a:enter:ball", "ball:enter:a"}},
      {"deactivate the zone's parent",
       [](ContactsTest& t, SceneObject&) {
         SceneObject& holder = t.W().CreateObject("holder");
         // The zone is switched off through a new parent and its own flag is left alone, which
         // shows that inherited inactivity counts like the object's own.
         t.W().FindObject("a")->SetParent(&holder);
         holder.SetActive(false);
       },
       {}, nullptr, {}},
      {"destroy the ball", [](ContactsTest& t, SceneObject& b) { t.W().Destroy(&b); }, {}, nullptr, {}},
      {"destroy the ball's collider only",
       [&](ContactsTest& t, SceneObject& b) { t.W().Destroy(collider(b)); },
       {}, nullptr, {}},
      {"teleport the ball into zone b",
       [](ContactsTest&, SceneObject& b) { BodyOf(b).Teleport(Vec3(10, 0, 0)); },
       {"b:enter:ball", "ball:enter:b"}, nullptr, {}},
      {"write the ball's transform into zone b",
       [](ContactsTest&, SceneObject& b) { b.GetTransform().SetPosition(Vec3(10, 0, 0)); },
       {"b:enter:ball", "ball:enter:b"}, nullptr, {}},
      {"teleport the ball within zone a",
       [](ContactsTest&, SceneObject& b) { BodyOf(b).Teleport(Vec3(0.1f, 0, 0)); },
       {"a:enter:ball", "ball:enter:a"}, nullptr, {}},
      {"the game's teleport: collider off, move, collider on",
       [&](ContactsTest&, SceneObject& b) {
         // The whole sequence runs without a step in between. Switching the collider off drops the
         // pair with zone a silently, so the next step finds the ball in zone b and reports an
         // enter there, with no exit from a.
         BodyOf(b).SetKinematic(true);
         collider(b)->SetEnabled(false);
         b.GetTransform().SetPosition(Vec3(10, 0, 0));
         collider(b)->SetEnabled(true);
         BodyOf(b).SetKinematic(false);
       },
       {"b:enter:ball", "ball:enter:b"}, nullptr, {}},
      {"a second ball created inside zone a",
       [](ContactsTest& t, SceneObject&) { t.Ball("late", Vec3(0, 0.7f, 0)); },
       {"a:enter:late", "late:enter:a"}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorld();
    // Zone a covers x from -1 to 1 and zone b from 9 to 11, so a ball of radius 0.25 at x = 0 or x
    // = 10 is wholly inside one and far from the other.
    StaticBox("a", Vec3(0), Vec3(2), true);
    StaticBox("b", Vec3(10, 0, 0), Vec3(2), true);
    // Leaves room for the "late" ball: centred at y = 0.7, that one reaches from 0.45 to 0.95,
    // above this ball's top at 0.25 and below the zone's face at 1, so the two do not touch.
    SceneObject& ball = Ball("ball", Vec3(0));
    Ticks(1);
    // The cases mean something only if the ball is known to be inside a. Take also removes these
    // two lines from the later comparisons. A failure here ends the whole test, not just this
    // case.
    ASSERT_EQ(Take(), (V{"a:enter:ball", "ball:enter:a"}));
    c.act(*this, ball);
    EXPECT_EQ(Take(), V{}) << "nothing inside the call";
    Ticks(1);
    EXPECT_EQ(Take(), c.atNextStep);
    // Ten further steps would bring out a delayed notification, such as an exit from a that
    // follows a teleport into b.
    Ticks(10);
    EXPECT_EQ(Take(), V{}) << "and nothing later";
    // A std::function made from nullptr tests false. The case that destroys the ball has no second
    // act, and must not get one that uses `ball`, which refers to an object already destroyed.
    if (c.then) {
      c.then(*this, ball);
      Ticks(1);
      EXPECT_EQ(Take(), c.afterThen);
    }
  }
}

TEST_F(ContactsTest, AZoneMadeAroundASleepingBodyReportsItAtTheNextStep) {
  StaticBox("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject& ball = Ball("ball", Vec3(0, 0.25f, 0), 0.25f, true);
  // The ball starts resting on the floor, whose top is at y = 0, and has four seconds to fall
  // asleep.
  Ticks(200);
  ASSERT_TRUE(BodyOf(ball).IsSleeping());
  // Discards whatever floor and ball logged while settling.
  Take();
  // The zone reaches from y = -0.5 to 1.5, so it encloses the ball and also cuts into the floor.
  // The floor has no body, hence no line for that pair.
  StaticBox("zone", Vec3(0, 0.5f, 0), Vec3(2), true);
  Ticks(1);
  EXPECT_EQ(Take(), (V{"zone:enter:ball", "ball:enter:zone"}));
  Ticks(100);
  EXPECT_EQ(Take(), V{}) << "it stays inside while it sleeps";
}

TEST_F(ContactsTest, ALandingRaisesOneCollisionEnterOnEachSide) {
  StaticBox("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject& crate = world->CreateObject("crate");
  crate.GetTransform().SetPosition(Vec3(0, 2, 0));
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<RigidBody>();
  auto& log = crate.AddComponent<ContactLog>();
  // The crate's underside starts 1.5 m above the floor and lands in well under a second of these
  // three. The rest is spent lying still, which must not add a second hit.
  Ticks(150);
  EXPECT_EQ(Take(), (V{"floor:hit:crate", "crate:hit:floor"}));
  // The crate's view of the contact: object and body describe the other party, and body is null
  // because the floor has none.
  const Collision& c = log.last;
  EXPECT_EQ(c.object, world->FindObject("floor"));
  EXPECT_EQ(c.body, nullptr);
  EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f) << "points from the floor towards the crate";
  // The velocity is the one from before the contact was resolved; a crate already stopped by the
  // floor would show a value near zero.
  EXPECT_LT(c.relativeVelocity.y, -4.0f) << "the crate was falling at about 6 m/s";
  EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
  Ticks(100);
  EXPECT_EQ(Take(), V{}) << "resting is no new contact";
}

TEST_F(ContactsTest, ASolidChildColliderOfABodyReportsOnTheChildAndTheBody) {
  StaticBox("floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  SceneObject& toy = world->CreateObject("toy");
  toy.GetTransform().SetPosition(Vec3(0, 2, 0));
  toy.AddComponent<RigidBody>();
  toy.AddComponent<ContactLog>();
  SceneObject& foot = toy.CreateChild("foot");
  foot.GetTransform().SetLocalPosition(Vec3(0, -0.5f, 0));
  // The box is 0.2 high and centred 0.5 below the toy, so its underside lies 0.6 below the toy's
  // origin. That is the height at which the toy comes to rest.
  foot.AddComponent<BoxCollider>().size = Vec3(1, 0.2f, 1);
  foot.AddComponent<ContactLog>();
  Ticks(150);
  // The floor logs a single line, naming the child that owns the collider. On the other side the
  // child hears first, then the object with the body.
  EXPECT_EQ(Take(), (V{"floor:hit:foot", "foot:hit:floor", "toy:hit:floor"}));
  EXPECT_NEAR(Y(toy), 0.6f, 0.03f) << "the body rests on its child's box";
}

TEST_F(ContactsTest, AListenerSwitchingTheOtherColliderOffEndsThatPairsNotifications) {
  class Eater : public Component {
    QV_COMPONENT(Eater)
   public:
    // Acts in the middle of a notification: the trigger side is told first, so the ball's collider
    // is already off when its own turn comes.
    void OnTriggerEnter(Collider& other) override { other.SetEnabled(false); }
  };
  // StaticBox has added the ContactLog before the Eater, and the zone's own line is still
  // expected.
  StaticBox("zone", Vec3(0), Vec3(2), true).AddComponent<Eater>();
  SceneObject& ball = Ball("ball", Vec3(-3, 0, 0));
  RollThrough(ball);
  EXPECT_EQ(Take(), (V{"zone:enter:ball"})) << "the ball never hears of it, and no exit follows";
}

TEST_F(ContactsTest, AFailingListenerIsLoggedAndTheOthersStillHear) {
  class Thrower : public Component {
    QV_COMPONENT(Thrower)
   public:
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("zone broke"); }
  };
  // Must exist before the step, because the exception is logged while the step runs.
  testsupport::LogCapture logs;
  SceneObject& zone = world->CreateObject("zone");
  zone.AddComponent<BoxCollider>().SetTrigger(true);
  // Added ahead of the ContactLog, so that a throw which stopped the round would cost the zone's
  // own line as well as the ball's.
  zone.AddComponent<Thrower>();
  zone.AddComponent<ContactLog>();
  Ball("ball", Vec3(0));
  Ticks(1);
  EXPECT_EQ(Take(), (V{"zone:enter:ball", "ball:enter:zone"}));
  EXPECT_EQ(logs.Count(LogType::Exception), 1u);
  EXPECT_TRUE(logs.Contains("zone broke"));
}

TEST_F(ContactsTest, DisabledListenersHearNothing) {
  // Only the listener is switched off. The zone's collider keeps working, so the ball's side still
  // reports the entry.
  StaticBox("zone", Vec3(0), Vec3(2), true).GetComponent<ContactLog>()->SetEnabled(false);
  Ball("ball", Vec3(0));
  Ticks(1);
  EXPECT_EQ(Take(), (V{"ball:enter:zone"}));
}

}  // namespace
