/*
 * Checks how work posted to the main thread is drained. An action waits for the next frame, and
 * one posted from inside a running action waits for the frame after that. An exception stays
 * inside its own action, and a continuation belongs to the runtime in which it was registered.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "EngineFrames.h"
#include "engine/Runtime.h"
#include "tasks/MainThread.h"
#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"

namespace tasks {
namespace {

using MainThreadDispatch = EngineFrames;

TEST_F(MainThreadDispatch, RunsAtTheNextDrainAndWorkPostedMeanwhileWaitsAFrameMore) {
  std::vector<int> ran;
  RunOnMainThread([&] {
    ran.push_back(1);
    RunOnMainThread([&] { ran.push_back(2); });
  });
  EXPECT_TRUE(ran.empty());
  driver.Step();
  EXPECT_EQ(ran, std::vector<int>{1});
  driver.Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadDispatch, AThrowingActionDoesNotReachTheFrameLoop) {
  bool after = false;
  RunOnMainThread([] { throw std::runtime_error("handler bug"); });
  // Queued behind the throwing action, so it shows that the same drain carries on.
  RunOnMainThread([&] { after = true; });
  EXPECT_NO_THROW(driver.Step());
  EXPECT_TRUE(after);
}

TEST(MainThreadQueueCapture, AWorkerCompletingAfterTheRuntimeIsGoneNeverLooksItUp) {
  TaskCompletionSource<int> source;
  bool ran = false;
  {
    engine::Runtime runtime;
    source.task().ContinueWithOnMainThread([&](const Task<int>&) { ran = true; });
  }
  // With no runtime, a lookup would abort; the queue taken at registration absorbs the work.
  std::thread worker([&] { source.SetResult(1); });
  worker.join();
  EXPECT_FALSE(ran);

  // A second runtime steps a frame to prove that the late completion was not queued there.
  engine::Runtime next;
  engine::ManualDriver(next).Step();
  EXPECT_FALSE(ran) << "the old runtime's work does not leak into a new one";
}

}  // namespace
}  // namespace tasks
