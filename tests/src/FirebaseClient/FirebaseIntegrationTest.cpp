/*
 * Takes the shared backend connection through its life: a start that succeeds or fails, sign-in
 * and sign-out, a second component beside the first, destruction, and the request for the sign-in
 * scene. The connection is reached through static functions, so the fixture resets it around each
 * test. Most tests add the component to an object, pump frames until the start has an outcome, and
 * then compare the static getters, the subscribers' calls and the log.
 */
#include "FirebaseClient/FirebaseIntegration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backend/Backend.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "../../platform/backend/BackendTestSupport.h"

namespace {

using engine::LogLevel;

class FirebaseIntegrationTest : public backendtest::BackendTest {
 protected:
  // The scene name is written after the reset, so the reset cannot undo it. The registered builder
  // only counts, which lets a test see how often the scene was loaded.
  void SetUp() override {
    FirebaseIntegration::ResetStaticState();
    runtime.scenes().Register("SignIn", [this](engine::Scene&) { ++signInLoads; });
    FirebaseIntegration::authSceneName = "SignIn";
  }
  // The static state outlives the fixture, so it is cleared for whatever runs next in the same
  // process.
  void TearDown() override { FirebaseIntegration::ResetStaticState(); }

  // Each call makes a new backend, and the profile name decides which stored sign-in it finds. Two
  // backends given the same name one after the other act like two runs of the program.
  std::shared_ptr<backend::Backend> Client(const std::string& profile = "profile") {
    return std::make_shared<backend::Backend>(Options(backend::BackendOptions::Mode::Client, profile));
  }
  // A persistent object carrying the connection, as the start-up object has it.
  engine::GameObject& Start(std::shared_ptr<backend::Backend> backend) {
    FirebaseIntegration::UseBackend(std::move(backend));
    engine::GameObject& object = engine::CreateGameObject("Startup");
    object.AddComponent<FirebaseIntegration>();
    return object;
  }
  // True means only that the start has ended, well or badly; the caller still has to check which.
  bool WaitForStart() {
    return PumpUntil([] { return FirebaseIntegration::IsInitialized() || FirebaseIntegration::ErrorOnInitialization(); });
  }
  // The index of the first log line holding `text`, or -1.
  int LineOf(const std::string& text) const {
    const auto entries = log.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The whole message must be equal, not just contain the text, and the first match wins.
      if (entries[i].message == text) return static_cast<int>(i);
    }
    return -1;
  }

  engine::LogCapture log;
  int signInLoads = 0;
};

TEST_F(FirebaseIntegrationTest, ASuccessfulStartLogsAndTellsEarlyAndLateSubscribersOnTheMainThread) {
  std::vector<std::pair<bool, std::thread::id>> early;
  FirebaseIntegration::AddOnInitialized([&](bool success) { early.emplace_back(success, std::this_thread::get_id()); });
  Start(Client());
  // The start has not reported yet: a subscriber added beforehand is called only while frames are
  // pumped.
  EXPECT_TRUE(early.empty());
  ASSERT_TRUE(WaitForStart());
  ASSERT_EQ(early.size(), 1u);
  EXPECT_TRUE(early[0].first);
  EXPECT_EQ(early[0].second, std::this_thread::get_id());
  EXPECT_NE(FirebaseIntegration::Auth(), nullptr);
  EXPECT_NE(FirebaseIntegration::Db(), nullptr);
  EXPECT_EQ(FirebaseIntegration::User(), nullptr);
  const int initialized = LineOf("FirebaseIntegration initialized successfully");
  ASSERT_GE(initialized, 0);
  // The sign-in state is logged directly after the success line, with nothing in between.
  EXPECT_EQ(LineOf("User is not signed in"), initialized + 1);

  int late = 0;
  // The start is already over, so the callback runs inside this call and the returned id is 0.
  // Success adds 1 and failure 100, so a total of 1 can only mean a single successful call.
  EXPECT_EQ(FirebaseIntegration::AddOnInitialized([&](bool success) { late += success ? 1 : 100; }), 0u);
  EXPECT_EQ(late, 1);
  Settle();
  EXPECT_EQ(early.size(), 1u);
  EXPECT_EQ(late, 1);
}

TEST_F(FirebaseIntegrationTest, AFailedStartTellsEveryoneFalseAndLateSubscribersAtOnce) {
  auto options = Options(backend::BackendOptions::Mode::Client);
  options.serviceUrl = "https://127.0.0.1:1";  // nothing listens there
  // Starts at -1 to tell three outcomes apart: never called stays -1, false gives 0 and true gives
  // 1.
  int early = -1;
  FirebaseIntegration::AddOnInitialized([&](bool success) { early = success; });
  Start(std::make_shared<backend::Backend>(options));
  ASSERT_TRUE(WaitForStart());
  EXPECT_EQ(early, 0);
  EXPECT_TRUE(FirebaseIntegration::ErrorOnInitialization());
  EXPECT_FALSE(FirebaseIntegration::IsInitialized());
  EXPECT_EQ(FirebaseIntegration::Auth(), nullptr);
  EXPECT_TRUE(log.Contains("FirebaseIntegration initialization failed: ServiceUnavailable", LogLevel::Error));
  int late = -1;
  FirebaseIntegration::AddOnInitialized([&](bool success) { late = success; });
  EXPECT_EQ(late, 0);
}

TEST_F(FirebaseIntegrationTest, FollowsSignInAndSignOutWithTheirLogLines) {
  Start(Client());
  ASSERT_TRUE(WaitForStart());
  auto created = Await(FirebaseIntegration::Auth()->CreateAccount("anna@example.com", "secret1"));
  ASSERT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
  // Kept now because User() is null after the sign-out, while the log line expected then still
  // names this id.
  const std::string id = created.Result()->userId();
  // The connection's user is awaited separately, since finishing the account call does not by
  // itself mean the connection has taken note of it.
  ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::User() != nullptr; }));
  EXPECT_EQ(FirebaseIntegration::User(), created.Result());
  EXPECT_TRUE(log.Contains("Signed in " + id, LogLevel::Info));

  FirebaseIntegration::Auth()->SignOut();
  ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::User() == nullptr; }));
  EXPECT_TRUE(log.Contains("Signed out " + id, LogLevel::Info));
}

TEST_F(FirebaseIntegrationTest, AKeptSignInIsReportedAtStart) {
  std::string id;
  {
    // Plays an earlier run that signs in and ends. The block destroys this backend before the next
    // one opens the same profile.
    auto first = std::make_unique<backend::Backend>(Options(backend::BackendOptions::Mode::Client, "profile"));
    Await(first->CheckStore());
    id = Await(first->accounts().CreateAccount("anna@example.com", "secret1")).Result()->userId();
  }
  Start(Client("profile"));
  ASSERT_TRUE(WaitForStart());
  ASSERT_NE(FirebaseIntegration::User(), nullptr);
  EXPECT_EQ(FirebaseIntegration::User()->userId(), id);
  EXPECT_EQ(LineOf("Signed in " + id), LineOf("FirebaseIntegration initialized successfully") + 1);
}

TEST_F(FirebaseIntegrationTest, ASecondConnectionStaysInertAndDestructionIsReported) {
  engine::GameObject& object = Start(Client());
  // Added before the first has finished starting. The single success line below shows that it
  // begins no start of its own.
  auto& second = engine::CreateGameObject("Second").AddComponent<FirebaseIntegration>();
  ASSERT_TRUE(WaitForStart());
  EXPECT_EQ(log.Count("FirebaseIntegration initialized successfully"), 1u);
  // Removes the component that does not own the connection, so the connection stays up and no
  // destruction is logged.
  engine::Destroy(second);
  EXPECT_TRUE(FirebaseIntegration::IsInitialized());
  EXPECT_FALSE(log.Contains("FirebaseIntegration destroyed"));

  int destroyed = 0;
  FirebaseIntegration::AddOnDestroyed([&] { ++destroyed; });
  engine::Destroy(object);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(FirebaseIntegration::IsDestroyed());
  EXPECT_FALSE(FirebaseIntegration::IsInitialized());
  EXPECT_EQ(FirebaseIntegration::Db(), nullptr);
  EXPECT_EQ(FirebaseIntegration::Auth(), nullptr);
  EXPECT_TRUE(log.Contains("FirebaseIntegration destroyed", LogLevel::Info));
  // The connection is already gone, so this subscriber is called at once and the count goes from 1
  // to 2.
  FirebaseIntegration::AddOnDestroyed([&] { ++destroyed; });
  EXPECT_EQ(destroyed, 2);
  // After a successful start has ended, a new start-up subscriber waits (there is no restart).
  bool called = false;
  FirebaseIntegration::AddOnInitialized([&](bool) { called = true; });
  Settle();
  EXPECT_FALSE(called);
}

TEST_F(FirebaseIntegrationTest, LoadAuthSceneLoadsOnceUntilTheSignInScreenClearsTheFlag) {
  FirebaseIntegration::LoadAuthScene();
  // The second request finds the flag set and is dropped, so the frames below load the scene once
  // and not twice.
  FirebaseIntegration::LoadAuthScene();
  driver.StepFrames(3);
  EXPECT_EQ(signInLoads, 1);
  // Done here in place of the sign-in screen; without it the next request would be dropped as
  // well.
  FirebaseIntegration::isLoadingAuthScene = false;
  FirebaseIntegration::LoadAuthScene();
  driver.StepFrames(3);
  EXPECT_EQ(signInLoads, 2);
}

}  // namespace
