/*
 * Pins down when, where and with what outcome a continuation runs once its task completes.
 * Completion, on whichever thread, only queues the continuation; a stepped frame then drains the
 * queue on the main thread. Each continuation gives a new task that carries its return value or
 * its exception, which is how chains pass results and faults along. The tests step frames by hand
 * through the shared fixture, so they can look at the state between completion and the drain.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFrames.h"
#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"

namespace tasks {
namespace {

using ContinueWithOnMainThread = EngineFrames;

// An already completed task is the case where running the callback at once would be easiest, so it
// is the one that proves the wait. The input 41 becomes the string "42" one frame later.
TEST_F(ContinueWithOnMainThread, RunsAtTheNextFrameEvenWhenTheTaskIsAlreadyComplete) {
  int calls = 0;
  Task<std::string> next = Task<int>::FromResult(41).ContinueWithOnMainThread([&](const Task<int>& done) {
    ++calls;
    return std::to_string(done.Result() + 1);
  });
  EXPECT_EQ(calls, 0) << "never inline";
  EXPECT_FALSE(next.IsCompleted());

  driver.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(next.Result(), "42");

  driver.StepFrames(3);
  EXPECT_EQ(calls, 1) << "runs once";
}

TEST_F(ContinueWithOnMainThread, WaitsForCompletionAndThenSeesTheOutcome) {
  struct Case {
    const char* name;
    std::function<void(TaskCompletionSource<int>&)> complete;
    TaskStatus seen;
    std::string error;
  };
  // One row for each final status. The expected error is empty for success and for cancellation;
  // only a fault carries a message.
  const std::vector<Case> cases = {
      {"succeeded", [](auto& s) { s.SetResult(5); }, TaskStatus::Succeeded, ""},
      {"faulted", [](auto& s) { s.SetError("permission denied"); }, TaskStatus::Faulted, "permission denied"},
      {"canceled", [](auto& s) { s.SetCanceled(); }, TaskStatus::Canceled, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaskCompletionSource<int> source;
    // Stays empty until the callback runs, so it doubles as the "has run" flag.
    std::optional<Task<int>> seen;
    // The callback copies the finished task without reading its result, so nothing throws and
    // `next` succeeds even when the source faulted or was cancelled.
    Task<void> next = source.task().ContinueWithOnMainThread([&](const Task<int>& done) { seen = done; });

    driver.StepFrames(2);
    EXPECT_FALSE(seen) << "nothing runs before completion";

    c.complete(source);
    EXPECT_FALSE(seen) << "completion queues it, does not run it";
    driver.Step();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status(), c.seen);
    EXPECT_EQ(seen->Error(), c.error);
    EXPECT_TRUE(next.IsCompletedSuccessfully()) << "the continuation itself did not fail";
  }
}

TEST_F(ContinueWithOnMainThread, ChainedLinksRunOneFrameApartAndCarryFaultsAlong) {
  TaskCompletionSource<int> source;
  std::vector<std::string> order;
  auto tripled = source.task().ContinueWithOnMainThread([&](const Task<int>& done) {
    order.push_back("triple");
    return done.Result() * 3;
  });
  // This waits on `tripled`, not on the source, so it is queued only when the first link finishes:
  // 4 becomes 12 in the first frame and "got 12" in the second.
  auto described = tripled.ContinueWithOnMainThread([&](const Task<int>& done) {
    order.push_back("describe");
    return "got " + std::to_string(done.Result());
  });

  source.SetResult(4);
  driver.Step();
  EXPECT_EQ(order, std::vector<std::string>{"triple"});
  EXPECT_FALSE(described.IsCompleted()) << "a link completed during a drain waits for the next one";
  driver.Step();
  EXPECT_EQ(described.Result(), "got 12");

  // A link that reads the result of a faulted task faults, and so does everything after it.
  auto failed = Task<int>::FromError("timeout")
                    .ContinueWithOnMainThread([](const Task<int>& done) { return done.Result() + 1; })
                    .ContinueWithOnMainThread([](const Task<int>& done) { return done.Result() + 1; });
  // Two links need two frames. In the first, reading the faulted task's result throws and faults
  // the first link; in the second, the same happens to the last link. The message is searched for,
  // not compared whole, so text may be added around it.
  driver.StepFrames(2);
  ASSERT_TRUE(failed.IsFaulted());
  EXPECT_NE(failed.Error().find("timeout"), std::string::npos) << failed.Error();
}

TEST_F(ContinueWithOnMainThread, AThrowingContinuationFaultsItsTaskAndTheFrameGoesOn) {
  // The return type is spelled out because the body only throws; without it the lambda would
  // return void and the task would hold no int.
  auto standard = Task<void>::Completed().ContinueWithOnMainThread([](const Task<void>&) -> int {
    throw std::runtime_error("bad document");
  });
  // An int is not a std::exception and has no message to take over, so the test asks only that the
  // error is not empty.
  auto foreign = Task<void>::Completed().ContinueWithOnMainThread([](const Task<void>&) { throw 42; });
  bool laterRan = false;
  Task<void>::Completed().ContinueWithOnMainThread([&](const Task<void>&) { laterRan = true; });

  EXPECT_NO_THROW(driver.Step());
  EXPECT_TRUE(laterRan) << "work queued after the throwing continuations still ran";
  ASSERT_TRUE(standard.IsFaulted());
  EXPECT_EQ(standard.Error(), "bad document");
  ASSERT_TRUE(foreign.IsFaulted());
  EXPECT_FALSE(foreign.Error().empty());
}

TEST_F(ContinueWithOnMainThread, CompletionOnAWorkerThreadRunsTheContinuationOnTheMainThreadOnly) {
  const std::thread::id mainThread = std::this_thread::get_id();
  // Many rounds give the worker a chance to complete the task at different points of the main
  // thread's frame.
  for (int round = 0; round < 300; ++round) {
    TaskCompletionSource<int> source;
    std::optional<std::thread::id> ranOn;
    std::optional<int> value;
    source.task().ContinueWithOnMainThread([&](const Task<int>& done) {
      ranOn = std::this_thread::get_id();
      value = done.Result();
    });
    // The main thread keeps stepping frames while the worker completes the task.
    std::thread worker([source, round]() mutable { source.SetResult(round); });
    const bool ran = StepUntil([&] { return ranOn.has_value(); });
    // Joined before the assertions, because a failing ASSERT returns from the test and destroying
    // a thread that is still joinable terminates the process.
    worker.join();
    ASSERT_TRUE(ran);
    ASSERT_EQ(*ranOn, mainThread);
    ASSERT_EQ(value, round);
  }
}

}  // namespace
}  // namespace tasks
