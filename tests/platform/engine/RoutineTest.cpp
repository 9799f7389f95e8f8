/*
 * Checks how coroutine routines are started, resumed, paused and ended by the engine. A Host
 * component supplies routines that log their progress into its steps list; a test starts one,
 * steps frames by hand and compares the list. A routine runs up to its first wait inside
 * StartRoutine and is resumed by later frames. Its life is tied to the component that started it,
 * so the later tests look at stopping, deactivation, destruction and exceptions.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/Log.h"
#include "engine/Time.h"

using namespace engine;

namespace {

class Host : public Component {
 public:
  std::vector<std::string> steps;

  Routine Frames() {
    steps.push_back("first");
    co_await NextFrame{};
    steps.push_back("second");
    co_await NextFrame{};
    steps.push_back("third");
  }

  Routine Seconds(double seconds) {
    steps.push_back("begin");
    co_await WaitForSeconds{seconds};
    steps.push_back("after " + std::to_string(Time::frameCount()));
  }

  // Takes a pointer, so the predicate reads the caller's current value at each test. The flag must
  // outlive the routine.
  Routine Until(const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    steps.push_back("flag seen");
  }

  Routine DestroySelfThenContinue() {
    steps.push_back("before");
    Destroy(gameObject());
    // Still valid after Destroy, because the host's memory stays until the end of the frame. The
    // next wait is where the routine ends for good.
    steps.push_back("same step");
    co_await NextFrame{};
    steps.push_back("never");
  }
};

class RoutineTest : public ::testing::Test, protected enginetest::EngineFixture {
 protected:
  // The fixture is a base class and so is built before this member; CreateGameObject needs its
  // runtime to exist. The reference dangles once the host is destroyed and the frame has ended.
  Host& host = CreateGameObject("host").AddComponent<Host>();
};

TEST_F(RoutineTest, FirstStepRunsInsideStartAndEachWaitIsOneFrame) {
  RoutineHandle handle = host.StartRoutine(host.Frames());
  EXPECT_EQ(host.steps, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(handle.IsRunning());
  driver.Step();
  EXPECT_EQ(host.steps.back(), "second");
  driver.Step();
  EXPECT_EQ(host.steps.back(), "third");
  EXPECT_FALSE(handle.IsRunning());
  driver.Step();
  EXPECT_EQ(host.steps.size(), 3u);
}

TEST_F(RoutineTest, NextFrameStartedDuringUpdateWaitsForTheFollowingFrame) {
  struct Starter : Component {
    Host* host = nullptr;
    bool done = false;
    void Update() override {
      // Runs the routine's first part inside this Update, ahead of the same frame's routine phase.
      if (!done) host->StartRoutine(host->Frames());
      done = true;
    }
  };
  CreateGameObject("starter").AddComponent<Starter>().host = &host;
  driver.Step();
  EXPECT_EQ(host.steps, (std::vector<std::string>{"first"})) << "the routine phase of the same frame must not resume it";
  driver.Step();
  EXPECT_EQ(host.steps.back(), "second");
}

TEST_F(RoutineTest, SecondsAreScaledTime) {
  Time::SetTimeScale(0.5);
  // At half speed a 0.1 s frame adds 0.05 s, so 19 frames give 0.95 s and the 20th gives 1.0 s. A
  // wait of 0.97 s lies clear of both, so rounding cannot shift the result by a frame.
  host.StartRoutine(host.Seconds(0.97));
  driver.StepFrames(19);  // 1.9 s real = 0.95 s scaled
  EXPECT_EQ(host.steps, (std::vector<std::string>{"begin"}));
  driver.StepFrames(1);
  ASSERT_EQ(host.steps.size(), 2u);
  EXPECT_EQ(host.steps.back(), "after 20");
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsOneFrame) {
  host.StartRoutine(host.Seconds(0));
  EXPECT_EQ(host.steps.size(), 1u);
  driver.Step();
  EXPECT_EQ(host.steps.back(), "after 1");
}

TEST_F(RoutineTest, UntilTestsThePredicateEachFrame) {
  bool flag = true;  // already true: still not resumed inside the start call
  host.StartRoutine(host.Until(&flag));
  EXPECT_TRUE(host.steps.empty());
  // Cleared before any frame runs, so a predicate tested only at the start would wrongly let the
  // routine through.
  flag = false;
  driver.StepFrames(3);
  EXPECT_TRUE(host.steps.empty());
  flag = true;
  driver.Step();
  EXPECT_EQ(host.steps, (std::vector<std::string>{"flag seen"}));
}

TEST_F(RoutineTest, StopHandleEndsTheRoutine) {
  RoutineHandle handle = host.StartRoutine(host.Frames());
  // Copies of a handle refer to the same routine, so stopping through one shows in the other.
  RoutineHandle copy = handle;
  host.StopRoutine(handle);
  EXPECT_FALSE(copy.IsRunning());
  driver.StepFrames(3);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"first"}));
  copy.Stop();  // stopping again is harmless
}

TEST_F(RoutineTest, RoutinePausesWhileItsObjectIsInactive) {
  host.StartRoutine(host.Frames());
  host.gameObject().SetActive(false);
  // The frames spent inactive do not use up the wait; the routine resumes in the first step after
  // reactivation.
  driver.StepFrames(5);
  EXPECT_EQ(host.steps.size(), 1u);
  host.gameObject().SetActive(true);
  driver.Step();
  EXPECT_EQ(host.steps.back(), "second");
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
  LogCapture log;
  host.gameObject().SetActive(false);
  // Frames() is called before StartRoutine can refuse, yet steps stays empty: creating a routine
  // does not run its body.
  RoutineHandle handle = host.StartRoutine(host.Frames());
  EXPECT_FALSE(handle);
  EXPECT_TRUE(host.steps.empty());
  EXPECT_TRUE(log.Contains("inactive", LogLevel::Warning));
}

TEST_F(RoutineTest, RoutineDiesWithItsOwnerEvenWhenItDestroysItself) {
  std::vector<std::string>* steps = &host.steps;
  RoutineHandle handle = host.StartRoutine(host.DestroySelfThenContinue());
  EXPECT_EQ(*steps, (std::vector<std::string>{"before", "same step"}));
  // The destroyed owner has already ended the routine, though its current step was allowed to
  // reach the next wait.
  EXPECT_FALSE(handle.IsRunning());
  std::vector<std::string> seen = *steps;  // the host is freed at the end of this frame
  driver.StepFrames(2);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(runtime.routines().count(), 0u);
}

TEST_F(RoutineTest, LambdaRoutineKeepsItsCapturesAlive) {
  auto counter = std::make_shared<int>(0);
  // A coroutine lambda reads its captures from the closure object, not from its own frame, and
  // this closure is a temporary that dies with the statement. StartRoutine must keep it alive, or
  // the second part would read label and counter from freed memory.
  RoutineHandle handle = host.StartRoutine([counter, label = std::string("captured")]() -> Routine {
    ++*counter;
    co_await NextFrame{};
    if (label == "captured") ++*counter;
  });
  EXPECT_EQ(*counter, 1);
  driver.Step();
  EXPECT_EQ(*counter, 2);
  EXPECT_FALSE(handle);
}

TEST_F(RoutineTest, DestroyingTheOwnerReleasesTheFrameAndItsLocals) {
  auto token = std::make_shared<int>(7);
  std::weak_ptr<int> watch = token;
  // The token is moved into the closure, so the routine holds the last owner and watch expires
  // only when the routine is released. The 100 s wait is far from over, which leaves the owner's
  // destruction as the cause.
  host.StartRoutine([held = std::move(token)]() -> Routine { co_await WaitForSeconds{100}; });
  EXPECT_FALSE(watch.expired());
  Destroy(host.gameObject());
  driver.Step();
  EXPECT_TRUE(watch.expired());
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithAnError) {
  LogCapture log;
  // The throw comes after the wait, so it happens inside driver.Step(). It must end as a logged
  // error rather than escape into the test.
  RoutineHandle handle = host.StartRoutine([]() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  });
  driver.Step();
  EXPECT_FALSE(handle);
  EXPECT_TRUE(log.Contains("boom", LogLevel::Error));
}

}  // namespace
