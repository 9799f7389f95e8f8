/*
 * Boots an engine from a first scene that holds GameStartup and checks what start-up leaves
 * behind: the single instance, the backend connection, the loaded sign-in scene, the parsed
 * version and the log. StartupWorld does the whole boot in its constructor, so a test only
 * inspects the result or loads the first scene again. The connection and the version live in
 * static state that outlasts a world, so it has to be reset before each new one.
 */
#include "GameStartup/GameStartup.h"

#include <gtest/gtest.h>

#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace {

using engine::LogLevel;

// An engine with the first scene (holding the start-up object) and the sign-in scene.
struct StartupWorld {
  // The version must be set before the first scene loads, because start-up reads it then. The
  // frames that follow let start-up and the sign-in load it triggers finish before a test looks.
  explicit StartupWorld(const std::string& version) {
    runtime.application().SetVersion(version);
    runtime.scenes().Register("Startup", [](engine::Scene& scene) {
      scene.CreateRoot("GameStartup").AddComponent<GameStartup>().authSceneName = "SignIn";
    });
    // The callback captures this, so a world must stay where it was constructed.
    runtime.scenes().Register("SignIn", [this](engine::Scene&) { ++signInLoads; });
    runtime.scenes().LoadScene("Startup");
    driver.StepFrames(3);
  }
  // Must precede the driver, which is initialised from it.
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  int signInLoads = 0;
};

class GameStartupTest : public testing::Test {
 protected:
  void SetUp() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }
  void TearDown() override { FirebaseIntegration::ResetStaticState(); }

  // Exists before any world is built, so it also catches what is logged during the boot.
  engine::LogCapture log;
};

TEST_F(GameStartupTest, StartsAsAClientWithTheBackendConnectionAndTheSignInScene) {
  StartupWorld world("1.2");
  auto& runtime = world.runtime;
  const int& signInLoads = world.signInLoads;
  ASSERT_NE(GameStartup::Instance(), nullptr);
  EXPECT_TRUE(GameStartup::IsClient());
  EXPECT_FALSE(GameStartup::IsServer());
  EXPECT_EQ(signInLoads, 1);
  EXPECT_EQ(FirebaseIntegration::authSceneName, "SignIn");
  EXPECT_NE(GameStartup::Instance()->GetComponent<FirebaseIntegration>(), nullptr);
  // The start-up object survived the sign-in scene's load.
  EXPECT_EQ(&GameStartup::Instance()->gameObject().scene(), runtime.scenes().GetSceneByName(engine::SceneManager::kKeptSceneName));
  EXPECT_TRUE(log.Contains("Starting with game version: 1.2", LogLevel::Info));
  EXPECT_EQ(StaticLinkingFields::gameVersion.ToString(), "1.2");
}

TEST_F(GameStartupTest, LoadingTheFirstSceneAgainKeepsOneStartupAndOneConnection) {
  StartupWorld world("1.2");
  auto& runtime = world.runtime;
  auto& driver = world.driver;
  const int& signInLoads = world.signInLoads;
  GameStartup* first = GameStartup::Instance();
  // The scene's builder creates a second GameStartup, which must give way to the first without
  // loading the sign-in scene again.
  runtime.scenes().LoadScene("Startup");
  driver.StepFrames(3);
  EXPECT_EQ(GameStartup::Instance(), first);
  EXPECT_EQ(signInLoads, 1);
  std::size_t startups = 0, connections = 0;
  for (engine::Scene* scene : runtime.scenes().openScenes()) {
    for (engine::GameObject* root : scene->rootObjects()) {
      startups += root->GetComponentsInChildren<GameStartup>(true).size();
      connections += root->GetComponentsInChildren<FirebaseIntegration>(true).size();
    }
  }
  // The kept scene is walked on its own: if openScenes also listed it, the survivors would be
  // counted twice and the totals would not be 1.
  for (engine::GameObject* root : runtime.scenes().GetSceneByName(engine::SceneManager::kKeptSceneName)->rootObjects()) {
    startups += root->GetComponentsInChildren<GameStartup>(true).size();
    connections += root->GetComponentsInChildren<FirebaseIntegration>(true).size();
  }
  EXPECT_EQ(startups, 1u);
  EXPECT_EQ(connections, 1u);

  // The instance is gone right after the call, with no frame in between, and the client role goes
  // with it.
  engine::Destroy(first->gameObject());
  EXPECT_EQ(GameStartup::Instance(), nullptr);
  EXPECT_FALSE(GameStartup::IsClient());
}

TEST_F(GameStartupTest, AVersionThatIsNotTwoNumbersIsLoggedAndLeftUndefined) {
  for (const std::string version : {"1.2.3", "abc", ""}) {
    // SetUp runs once per test, not once per version, so the static state is reset here for each
    // world. The log is cleared too, or an earlier pass's messages could affect the checks.
    StaticLinkingFields::ResetToInitialValues();
    FirebaseIntegration::ResetStaticState();
    log.Clear();
    StartupWorld world(version);
    EXPECT_TRUE(log.Contains("Game version was not parsed from: " + version, LogLevel::Error)) << version;
    EXPECT_FALSE(log.Contains("Starting with game version", LogLevel::Info));
    EXPECT_EQ(StaticLinkingFields::gameVersion, GameVersion::Undefined);
    EXPECT_EQ(world.signInLoads, 1);  // the process goes on
  }
}

}  // namespace
