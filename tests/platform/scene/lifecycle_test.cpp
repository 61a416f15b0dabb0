/*
 * Drives a world frame by frame and compares the order of component notifications, frame phases,
 * routines and delayed calls with fixed lists. Recorder, PhaseProbe, Linker and some test bodies
 * append to one global list, and Take empties it, so each comparison covers what happened since
 * the previous Take. Step runs one frame, and the delays are chosen around a step of 1/64 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/routines/MainThreadQueue.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/World.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorldFixture.h"

using namespace platform;

namespace {

std::vector<std::string> g_events;

// Records every notification as "name:Event".
class Recorder : public Component {
  QV_COMPONENT(Recorder)
 public:
  std::string label = "r";
  bool destroySelfOnCreate = false;
  void OnCreate() override {
    g_events.push_back(label + ":Create");
    if (destroySelfOnCreate) GetWorld()->Destroy(&Object());
  }
  void OnEnable() override { g_events.push_back(label + ":Enable"); }
  void OnStart() override { g_events.push_back(label + ":Start"); }
  void OnUpdate() override { g_events.push_back(label + ":Update"); }
  void OnLateUpdate() override { g_events.push_back(label + ":LateUpdate"); }
  void OnDisable() override { g_events.push_back(label + ":Disable"); }
  void OnDestroy() override { g_events.push_back(label + ":Destroy"); }
};

// Notes each phase it is called for.
class PhaseProbe : public FrameService {
 public:
  explicit PhaseProbe(World&) {}
  // The table is indexed by the enumerator's number, so its entries must follow the order of
  // FramePhase, and a value past the tenth would read outside it.
  void OnPhase(FramePhase p, World&) override {
    static const char* names[] = {"Queue",     "Input",  "Physics",    "Start",  "Update",
                                  "Routines",  "Animation", "Tweens", "LateUpdate", "Destroy"};
    if (on) g_events.push_back(std::string("phase:") + names[static_cast<int>(p)]);
  }
  bool on = false;
};

class Linker : public Component {
  QV_COMPONENT(Linker)
 public:
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  int value = 0;
  void Ping() { g_events.push_back("ping:" + std::to_string(value)); }
};

class LifecycleTest : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    g_events.clear();
    // Invoke finds Ping through the name bound here; an unbound name, such as Missing in the phase
    // test, schedules nothing.
    ComponentRegistry::Instance()
        .Register<Linker>("Linker")
        .Field("target", &Linker::target)
        .Field("recorder", &Linker::recorder)
        .Field("value", &Linker::value)
        .Method("Ping", &Linker::Ping);
  }
  std::vector<std::string> Take() { return std::exchange(g_events, {}); }
};

using V = std::vector<std::string>;

TEST_F(LifecycleTest, CreatedAndEnabledInsideAddThenStartBeforeFirstUpdate) {
  auto& o = world->CreateObject("a");
  o.AddComponent<Recorder>();
  EXPECT_EQ(Take(), (V{"r:Create", "r:Enable"}));
  Step();
  EXPECT_EQ(Take(), (V{"r:Start", "r:Update", "r:LateUpdate"}));
  Step();
  EXPECT_EQ(Take(), (V{"r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, FrameRunsItsPhasesInOneFixedOrder) {
  auto& probe = world->Service<PhaseProbe>();
  auto& o = world->CreateObject("a");
  auto& r = o.AddComponent<Recorder>();
  // The lambda captures nothing: a coroutine keeps no copy of its lambda's captures, and this
  // temporary lambda is gone by the time a later frame resumes the body. Awaiting before the first
  // push keeps the event out of StartRoutine itself.
  r.StartRoutine([]() -> Routine {
    for (;;) {
      co_await WaitForNextFrame();
      g_events.push_back("routine");
    }
  }());
  r.Invoke("Missing", 0);  // unknown methods are refused, nothing scheduled
  Take();
  probe.on = true;
  MainThreadQueue::Post([] { g_events.push_back("posted"); });
  Step();
  // Each phase does its work before the probe hears of it: the posted job precedes phase:Queue,
  // and r:Start precedes phase:Start.
  EXPECT_EQ(Take(), (V{"posted", "phase:Queue", "phase:Input", "phase:Physics", "r:Start", "phase:Start",
                       "r:Update", "phase:Update", "routine", "phase:Routines", "phase:Animation", "phase:Tweens",
                       "r:LateUpdate", "phase:LateUpdate", "phase:Destroy"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedAtFirstActivation) {
  auto& o = world->CreateObject("a");
  o.SetActive(false);
  o.AddComponent<Recorder>();
  Step();
  EXPECT_TRUE(Take().empty());
  o.SetActive(true);
  EXPECT_EQ(Take(), (V{"r:Create", "r:Enable"}));
  Step();
  EXPECT_EQ(Take(), (V{"r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesEveryActiveComponentBeneath) {
  auto& parent = world->CreateObject("p");
  auto& child = parent.CreateChild("c");
  // Create and Enable have already run when the label is set, so those events still read r; the
  // Take below discards them.
  parent.AddComponent<Recorder>().label = "p";
  child.AddComponent<Recorder>().label = "c";
  Step();
  Take();
  parent.SetActive(false);
  EXPECT_EQ(Take(), (V{"p:Disable", "c:Disable"}));
  // The child's own flag stays set while the parent is off, so switching the parent on again is
  // enough to bring the child back.
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  Step();
  EXPECT_TRUE(Take().empty());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (V{"p:Enable", "c:Enable"}));
}

TEST_F(LifecycleTest, DestroyReadsAsDeadAtOnceAndNotifiesAtFrameEnd) {
  auto& o = world->CreateObject("a");
  auto& r = o.AddComponent<Recorder>();
  Ref<SceneObject> object(&o);
  Ref<Recorder> comp(&r);
  Step();
  Take();
  world->Destroy(&o);
  // Both references read as dead although the notifications, and so the component itself, last
  // until the end of the frame.
  EXPECT_FALSE(object);
  EXPECT_FALSE(comp);
  EXPECT_EQ(world->FindObject("a"), nullptr);
  EXPECT_TRUE(Take().empty());
  Step();
  // No further per-frame calls; disabled comes before destroyed.
  EXPECT_EQ(Take(), (V{"r:Disable", "r:Destroy"}));
  EXPECT_EQ(world->LiveComponentCount(), 0u);
}

TEST_F(LifecycleTest, DestroyAfterADelayOfGameTime) {
  auto& o = world->CreateObject("a");
  Ref<SceneObject> ref(&o);
  // With steps of 1/64 s, 31 steps make 0.484375 s and the 32nd reaches 0.5 s exactly, without
  // rounding because these are binary fractions.
  world->Destroy(&o, 0.5);
  Steps(31);  // 0.484375 s
  EXPECT_TRUE(ref);
  Step();  // 0.5 s
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ObjectMayDestroyItselfFromItsCreatedNotification) {
  auto tmpl = SceneObject::CreateTemplate("dup");
  auto& r = tmpl->AddComponent<Recorder>();
  // Set on the template, where OnCreate does not run; Instantiate carries the flag to the copy,
  // whose OnCreate then asks for its own destruction.
  r.destroySelfOnCreate = true;
  EXPECT_TRUE(Take().empty());  // templates are inert
  auto& copy = world->Instantiate(*tmpl);
  EXPECT_FALSE(copy.IsAlive());
  EXPECT_EQ(Take(), (V{"r:Create"}));  // no enable for an object already going
  Step();
  EXPECT_EQ(Take(), (V{"r:Destroy"}));
  EXPECT_TRUE(tmpl->IsAlive());
  world->Destroy(tmpl.get());  // a request on a template does nothing
  EXPECT_TRUE(tmpl->IsAlive());
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObject) {
  auto& o = world->CreateObject("a");
  auto& r = o.AddComponent<Recorder>();
  o.AddComponent<Linker>();
  Step();
  Take();
  world->Destroy(&r);
  EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
  Step();
  EXPECT_EQ(Take(), (V{"r:Disable", "r:Destroy"}));
  EXPECT_TRUE(o.IsAlive());
  EXPECT_EQ(o.ComponentCount(), 1u);
}

TEST_F(LifecycleTest, InstantiateCopiesTheTreeAndRemapsInnerReferences) {
  auto tmpl = SceneObject::CreateTemplate("Apple");
  auto& child = tmpl->CreateChild("Stem");
  auto& rec = child.AddComponent<Recorder>();
  rec.label = "stem";
  auto& outside = world->CreateObject("outside");
  auto& link = tmpl->AddComponent<Linker>();
  link.value = 7;
  // One reference leads out of the template's tree and the next leads into it, so the copy shows
  // both rules: the first is kept, the second follows to the copied Stem.
  link.target = Ref<SceneObject>(&outside);
  link.recorder = Ref<Recorder>(&rec);
  Take();

  auto& copy = world->Instantiate(*tmpl, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  EXPECT_EQ(Take(), (V{"stem:Create", "stem:Enable"}));
  EXPECT_EQ(copy.Name(), "Apple");  // no suffix
  auto* l = copy.GetComponent<Linker>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->value, 7);
  EXPECT_EQ(l->target.Get(), &outside);  // outside the tree: kept
  ASSERT_TRUE(l->recorder);
  EXPECT_EQ(&l->recorder->Object(), copy.FindChild("Stem"));  // inside: moved to the copy
  EXPECT_EQ(copy.GetTransform().Position(), Vec3(1, 2, 3));
  EXPECT_NE(&l->recorder.Get()->Object(), &child);
}

TEST_F(LifecycleTest, InvokeByNameAfterGameTimeAndDroppedWithItsComponent) {
  auto& a = world->CreateObject("a").AddComponent<Linker>();
  auto& b = world->CreateObject("b").AddComponent<Linker>();
  a.value = 1;
  b.value = 2;
  // Six steps make 0.09375 s and seven make 0.109375 s, so both calls fall due in the seventh. b
  // is destroyed just before it, and its call is dropped even though removal waits for the end of
  // that frame.
  a.Invoke("Ping", 0.1);
  b.Invoke("Ping", 0.1);
  Steps(6);  // 0.09375 s
  EXPECT_TRUE(Take().empty());
  world->Destroy(&b.Object());
  Step();
  EXPECT_EQ(Take(), (V{"ping:1"}));
}

TEST_F(LifecycleTest, ATimeScaleOfZeroFreezesInvokes) {
  auto& a = world->CreateObject("a").AddComponent<Linker>();
  a.Invoke("Ping", 0.1);
  // Twenty steps at full speed would make 0.3125 s, well past the delay. Once the scale is back at
  // 1, eight steps add 0.125 s, enough for the 0.1 s still to wait.
  Time::SetTimeScale(0);
  Steps(20);
  EXPECT_TRUE(Take().empty());
  Time::SetTimeScale(1);
  Steps(8);
  EXPECT_EQ(Take(), (V{"ping:0"}));
}

}  // namespace
