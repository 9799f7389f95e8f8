/*
 * Pins down when the engine calls component callbacks and when destroyed objects disappear.
 * Recorder components write their callbacks into the fixture's journal, the tests change objects
 * and step the driver by hand, and Take() hands over what was written since the last look.
 * Expected lists are therefore exact: an extra, missing or reordered callback fails the test.
 * Calls made between steps show what happens at once, and calls made by a step show what waits for
 * a frame.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/Ref.h"

using namespace engine;
using enginetest::Recorder;

namespace {

class LifecycleTest : public ::testing::Test, protected enginetest::EngineFixture {
 protected:
  // Leaves the journal empty, so a bare Take() serves to drop setup callbacks before the part
  // under test.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(LifecycleTest, CallbacksRunInOrderOverAnObjectsLife) {
  GameObject& object = CreateGameObject("object");
  object.AddComponent<Recorder>(journal);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

  // Start waits for the first frame, while Awake and OnEnable already ran inside AddComponent.
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Update", "r.LateUpdate"}));

  object.SetActive(false);
  // The step adds nothing to the journal, so the single OnDisable below also shows that an
  // inactive object gets no Update.
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable"}));
  object.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));

  Destroy(object);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
  driver.Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, TemplateFieldsAreSetBeforeCreationAndCreationRunsWhenInactive) {
  Template withField = [&](GameObject& root) {
    root.SetName("built");
    root.SetActive(false);
    auto& recorder = root.AddComponent<Recorder>(journal);
    // Set after AddComponent has returned, yet Awake must see it. That works only because
    // callbacks are held back until the template returns; outside a template Awake would already
    // have run with an empty field.
    recorder.field = "set by template";
    EXPECT_TRUE(journal.empty()) << "creation must wait until the template returns";
  };
  GameObject& object = Instantiate(withField);
  auto* recorder = object.GetComponent<Recorder>();
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->fieldSeenAtAwake, "set by template");
  // Awake runs although the root is inactive; OnEnable and Start wait for activation.
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake"}));

  driver.Step();
  EXPECT_TRUE(Take().empty()) << "an inactive object neither starts nor updates";
  object.SetActive(true);
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ParentActivityControlsChildren) {
  GameObject& parent = CreateGameObject("parent");
  GameObject& child = parent.CreateChild("child");
  child.AddComponent<Recorder>(journal, "child");
  Take();

  parent.SetActive(false);
  // The child keeps its own flag and is inactive only through its parent, which is enough to
  // disable its components.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(Take(), (std::vector<std::string>{"child.OnDisable"}));

  // Writes nothing, because the parent has already disabled the child. Reactivating the parent
  // then finds the child's own flag off.
  child.SetActive(false);
  parent.SetActive(true);
  EXPECT_TRUE(Take().empty()) << "a child inactive by itself stays disabled";
  child.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"child.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    std::vector<std::string>* journal = nullptr;
    bool spawned = false;
    void Update() override {
      if (spawned) return;
      // Set before adding, so that later frames do not add another Recorder.
      spawned = true;
      gameObject().AddComponent<Recorder>(*journal, "late");
    }
  };
  GameObject& object = CreateGameObject("object");
  object.AddComponent<Spawner>().journal = &journal;
  driver.Step();
  // The new component is awake and enabled at once, but gets no Start, Update or LateUpdate in the
  // frame that created it, not even the late phase that was still to come.
  EXPECT_EQ(Take(), (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, PerFrameCallbacksKeepCreationOrderWhenOthersHaveNone) {
  // Only a late callback: its Update is the default, which the runtime stops calling.
  struct LateOnly : Component {
    std::vector<std::string>* journal = nullptr;
    void LateUpdate() override { journal->push_back("lateOnly.LateUpdate"); }
  };
  GameObject& first = CreateGameObject("first");
  first.AddComponent<Recorder>(journal, "a");
  GameObject& second = CreateGameObject("second");
  second.AddComponent<LateOnly>().journal = &journal;
  // Deactivated before the first step, so LateOnly has not started when the other two have already
  // run for two frames.
  second.SetActive(false);
  GameObject& third = CreateGameObject("third");
  third.AddComponent<Recorder>(journal, "c");
  Take();

  driver.Step();
  driver.Step();
  Take();
  // Started late, an inactive one still takes its place in creation order.
  second.SetActive(true);
  driver.Step();
  // Updates of all objects come before the late updates. LateOnly lands between a and c because
  // its object was created between theirs, not at the end where a list ordered by start time would
  // put it.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Update", "c.Update", "a.LateUpdate", "lateOnly.LateUpdate", "c.LateUpdate"}));
  second.SetActive(false);
  driver.Step();
  second.SetActive(true);
  driver.Step();
  // Two frames in one list: four entries while the second object is inactive, then five with
  // lateOnly back in its old place.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.Update", "c.Update", "a.LateUpdate", "c.LateUpdate", "a.Update", "c.Update",
                                             "a.LateUpdate", "lateOnly.LateUpdate", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedReferencesReadAbsentAtOnceAndMemoryLivesUntilFrameEnd) {
  GameObject& object = CreateGameObject("doomed");
  GameObject& child = object.CreateChild("child");
  auto& recorder = child.AddComponent<Recorder>(journal);
  Ref<GameObject> objectRef(object);
  Ref<Recorder> recorderRef(recorder);
  ASSERT_TRUE(objectRef);
  ASSERT_TRUE(recorderRef);

  Destroy(object);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(recorderRef);
  // Unlike dereferencing, get() may be called on a dead reference and gives null.
  EXPECT_EQ(recorderRef.get(), nullptr);
  // The memory is still valid within the frame (ASan would flag an early free).
  EXPECT_EQ(child.name(), "child");
  EXPECT_FALSE(recorder.IsAlive());
  // The destroyed object counts as one pending entry, although a child and a component go with it.
  EXPECT_EQ(runtime.pendingFreeCount(), 1u);
  Destroy(object);  // a second destroy does nothing

  driver.Step();
  EXPECT_EQ(runtime.pendingFreeCount(), 0u);
  EXPECT_FALSE(objectRef);
  EXPECT_TRUE(runtime.scenes().activeScene().rootObjects().empty());
}

using LifecycleDeathTest = LifecycleTest;

// EXPECT_DEATH runs its statement in a child process, so the abort leaves this process and its
// runtime able to go on to the second check. The cast to void discards the unused result. A
// reference that was never set must stop in the same way as one whose object was destroyed.
TEST_F(LifecycleDeathTest, DereferencingAnAbsentOrDestroyedReferenceStops) {
  GameObject& object = CreateGameObject("doomed");
  Ref<GameObject> objectRef(object);
  EXPECT_EQ(&*objectRef, &object);
  Destroy(object);
  EXPECT_DEATH(static_cast<void>(*objectRef), "destroyed object was dereferenced");
  Ref<GameObject> absent;
  EXPECT_DEATH(static_cast<void>(*absent), "destroyed object was dereferenced");
}

TEST_F(LifecycleTest, DestroyingOthersDuringUpdateSkipsTheirCallbacks) {
  struct Killer : Component {
    GameObject* victim = nullptr;
    void Update() override {
      if (victim != nullptr) Destroy(*victim);
      // Cleared so that later frames do not touch an object whose memory is gone.
      victim = nullptr;
    }
  };
  GameObject& killer = CreateGameObject("killer");
  GameObject& victim = CreateGameObject("victim");
  auto& killerComponent = killer.AddComponent<Killer>();
  victim.AddComponent<Recorder>(journal);
  // Lets both components start first, so the next frame would hold plain updates for the victim if
  // it were not destroyed.
  driver.Step();
  Take();
  killerComponent.victim = &victim;  // the killer updates first
  driver.Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"})) << "no Update or LateUpdate after destruction";
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  GameObject& object = CreateGameObject("object");
  auto& recorder = object.AddComponent<Recorder>(journal);
  Destroy(recorder);
  // The lookup misses the component at once, before the frame ends.
  EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
  EXPECT_TRUE(object.IsAlive());
  driver.Step();
  EXPECT_EQ(runtime.liveComponentCount(), 0u);
}

TEST_F(LifecycleTest, SiblingOrderAndReparenting) {
  GameObject& parent = CreateGameObject("parent");
  GameObject& a = parent.CreateChild("a");
  GameObject& b = parent.CreateChild("b");
  GameObject& c = parent.CreateChild("c");
  c.SetAsFirstSibling();
  EXPECT_EQ(parent.children(), (std::vector<GameObject*>{&c, &a, &b}));
  // An index past the end is clamped, so a moves to the last place: c, a, b becomes c, b, a, which
  // leaves b at index 1.
  a.SetSiblingIndex(99);
  EXPECT_EQ(parent.children(), (std::vector<GameObject*>{&c, &b, &a}));
  EXPECT_EQ(b.siblingIndex(), 1);

  GameObject& other = CreateGameObject("other");
  other.SetActive(false);
  b.AddComponent<Recorder>(journal, "b");
  Take();
  // Moving an active object under an inactive parent disables it, just as deactivating its parent
  // would. It also leaves the old parent with two children, c and a.
  b.SetParent(&other);
  EXPECT_EQ(b.parent(), &other);
  EXPECT_EQ(parent.childCount(), 2u);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b.OnDisable"}));
  EXPECT_EQ(parent.Find("a"), &a);
  // The path search reaches b even though its parent is inactive.
  EXPECT_EQ(runtime.scenes().activeScene().Find("other/b"), &b);

  // Here a is still a child of parent, so accepting the call would make each the ancestor of the
  // other.
  parent.SetParent(&a);  // a cycle is refused
  EXPECT_EQ(parent.parent(), nullptr);
}

TEST_F(LifecycleTest, QuitNotifiesComponentsOnce) {
  CreateGameObject("object").AddComponent<Recorder>(journal);
  Take();
  runtime.NotifyApplicationQuit();
  runtime.NotifyApplicationQuit();
  EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnApplicationQuit"}));
}

// Uses no fixture, because the fixture's own runtime would still exist at the final check. The
// journal is declared outside the inner block so that it outlives the runtime, whose destructor
// writes the last two entries.
TEST(RuntimeTest, TeardownDestroysEverything) {
  std::vector<std::string> journal;
  {
    Runtime runtime;
    CreateGameObject("object").AddComponent<Recorder>(journal);
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
  EXPECT_FALSE(Runtime::Exists());
}

}  // namespace
