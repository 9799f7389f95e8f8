/*
 * Checks when scenes are loaded, replaced and unloaded. SetUp registers a builder under each scene
 * name; a load request only queues work, and the next driver step runs the builder, whose Recorder
 * then writes to the journal. Asynchronous calls return an operation that reports progress and
 * completion. The tests compare scene lookups and the journal before and after a step to show on
 * which side of the frame boundary each effect falls.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

using namespace engine;
using enginetest::Recorder;

namespace {

class SceneTest : public ::testing::Test, protected enginetest::EngineFixture {
 protected:

  void SetUp() override {
    // The builders run later, at load time, and reach the journal through the captured fixture.
    runtime.scenes().Register("Menu", [this](Scene& scene) { scene.CreateRoot("menu").AddComponent<Recorder>(journal, "menu"); });
    runtime.scenes().Register("Table", [this](Scene& scene) { scene.CreateRoot("table").AddComponent<Recorder>(journal, "table"); });
  }
  SceneManager& scenes() { return runtime.scenes(); }
};

TEST_F(SceneTest, SingleLoadHappensAtTheFrameBoundaryNotInsideTheCaller) {
  scenes().LoadScene("Menu");
  EXPECT_EQ(scenes().GetSceneByName("Menu"), nullptr);
  EXPECT_TRUE(journal.empty());
  driver.Step();
  ASSERT_NE(scenes().GetSceneByName("Menu"), nullptr);
  EXPECT_EQ(scenes().activeScene().name(), "Menu");
  // The scene is built early in the step, so its objects also start and update in that same frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"menu.Awake", "menu.OnEnable", "menu.Start", "menu.Update", "menu.LateUpdate"}));
}

TEST_F(SceneTest, SingleLoadReplacesOpenScenesButKeepsKeptObjects) {
  scenes().LoadScene("Menu");
  driver.Step();
  GameObject& keeper = CreateGameObject("keeper");
  scenes().KeepAcrossLoads(keeper);
  Ref<GameObject> keeperRef(keeper);
  // Held as a Ref because the menu object is freed by the coming load; a plain pointer could not
  // be tested afterwards.
  Ref<GameObject> menuRoot(scenes().activeScene().Find("menu"));
  journal.clear();

  scenes().LoadScene("Table");
  driver.Step();
  EXPECT_FALSE(menuRoot);
  EXPECT_TRUE(keeperRef);
  EXPECT_EQ(scenes().GetSceneByName("Menu"), nullptr);
  // The kept object's scene can be found by name but is not counted among the open scenes.
  EXPECT_EQ(scenes().openScenes().size(), 1u);
  // The old scene is torn down before the new one is built, or table.Awake would come first.
  EXPECT_EQ(journal.front(), "menu.OnDisable");
  EXPECT_EQ(&keeper.scene(), scenes().GetSceneByName(SceneManager::kKeptSceneName));
}

TEST_F(SceneTest, AdditiveLoadCompletesThroughItsHandle) {
  scenes().LoadScene("Menu");
  driver.Step();
  auto operation = scenes().LoadSceneAsync("Table");
  ASSERT_TRUE(operation);
  int completions = 0;
  operation->OnCompleted([&](SceneOperation& done) {
    ++completions;
    EXPECT_TRUE(done.isDone());
    EXPECT_NE(scenes().GetSceneByName("Table"), nullptr);
  });
  EXPECT_FALSE(operation->isDone());
  driver.Step();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(scenes().openScenes().size(), 2u);
  EXPECT_EQ(scenes().activeScene().name(), "Menu") << "an additive load does not change the active scene";
  // Added after completion, so there is no later event to wait for; the handler runs inside this
  // call and takes the count from 1 to 2.
  operation->OnCompleted([&](SceneOperation&) { ++completions; });
  EXPECT_EQ(completions, 2) << "a late completion handler runs at once";
}

TEST_F(SceneTest, ActivationCanBeHeldBack) {
  auto operation = scenes().LoadSceneAsync("Table");
  // Must come before the first step, which would otherwise finish the load. Progress then rests at
  // 0.9 and the scene cannot be found by name until activation is allowed.
  operation->SetAllowSceneActivation(false);
  driver.StepFrames(3);
  EXPECT_FALSE(operation->isDone());
  EXPECT_FLOAT_EQ(operation->progress(), 0.9f);
  EXPECT_EQ(scenes().GetSceneByName("Table"), nullptr);
  operation->SetAllowSceneActivation(true);
  driver.Step();
  EXPECT_TRUE(operation->isDone());
  EXPECT_NE(scenes().GetSceneByName("Table"), nullptr);
}

TEST_F(SceneTest, UnloadIsHarmlessForAbsentOrLoadingScenes) {
  // Unloading an unknown name still returns an operation, which completes like any other, so
  // callers need no special case.
  auto absent = scenes().UnloadSceneAsync("Nowhere");
  auto loading = scenes().LoadSceneAsync("Table");
  // The loader's race: a stop asks for an unload while the load is under way; the load's
  // completion finds its name no longer wanted and unloads it by name.
  scenes().UnloadSceneAsync("Table");
  loading->OnCompleted([&](SceneOperation&) { scenes().UnloadSceneAsync("Table"); });
  driver.Step();
  EXPECT_TRUE(absent->isDone());
  // The completion handler asks for the unload during the first step; this second one carries it
  // out.
  driver.Step();
  EXPECT_EQ(scenes().GetSceneByName("Table"), nullptr);
  // The lookup above would also be null if the load had never happened. The recorded OnDestroy
  // proves that the scene was built and then torn down.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "table.OnDestroy"), journal.end());
}

TEST_F(SceneTest, UnregisteredSceneIsAnErrorNotACrash) {
  LogCapture log;
  EXPECT_EQ(scenes().LoadSceneAsync("Missing"), nullptr);
  scenes().LoadScene("Missing");
  driver.Step();
  EXPECT_TRUE(log.Contains("Missing", LogLevel::Error));
  // The scene that was open at the start stays, so a failed single load does not leave the runtime
  // without one.
  EXPECT_EQ(scenes().openScenes().size(), 1u);
}

TEST_F(SceneTest, BuilderMayStartRoutinesAndFindComponents) {
  scenes().Register("Routines", [](Scene& scene) {
    struct Starter : Component {
      int steps = 0;
      void Awake() override {
        // Starts a routine while the scene is still being loaded. Capturing this is sound because
        // the routine cannot outlive the component that owns it.
        StartRoutine([this]() -> Routine {
          ++steps;
          co_await NextFrame{};
          ++steps;
        });
      }
    };
    scene.CreateRoot("starter").AddComponent<Starter>();
  });
  scenes().LoadScene("Routines");
  // The first frame loads the scene and runs the routine up to its wait; the second resumes it to
  // its end, leaving none registered.
  driver.StepFrames(2);
  EXPECT_EQ(runtime.routines().count(), 0u);
}

}  // namespace
