/*
 * Covers the life of a task and of the source that completes it, without any engine or frames. A
 * task starts pending, and the first completion fixes its outcome for every copy; later attempts
 * return false and change nothing. Result gives the value only after success and otherwise throws.
 * When the last copy of a source goes away with its task still pending, the task is cancelled. The
 * last test races several threads for the single completion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"

namespace tasks {
namespace {

// One way of producing a finished task and what it must report. Makers that use a source drop it
// on return, which leaves the outcome alone because the task is already complete.
struct OutcomeCase {
  const char* name;
  std::function<Task<int>()> make;
  TaskStatus status;
  std::string error;
};

TEST(Task, EachWayOfCompletingGivesItsOutcomeAndLaterCompletionsAreRefused) {
  const std::vector<OutcomeCase> cases = {
      {"source result", [] { TaskCompletionSource<int> s; s.SetResult(7); return s.task(); }, TaskStatus::Succeeded, ""},
      {"source error", [] { TaskCompletionSource<int> s; s.SetError("disk gone"); return s.task(); }, TaskStatus::Faulted, "disk gone"},
      {"source canceled", [] { TaskCompletionSource<int> s; s.SetCanceled(); return s.task(); }, TaskStatus::Canceled, ""},
      {"FromResult", [] { return Task<int>::FromResult(7); }, TaskStatus::Succeeded, ""},
      {"FromError", [] { return Task<int>::FromError("disk gone"); }, TaskStatus::Faulted, "disk gone"},
      {"Canceled", [] { return Task<int>::Canceled(); }, TaskStatus::Canceled, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Task<int> task = c.make();
    EXPECT_EQ(task.status(), c.status);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.IsCompletedSuccessfully(), c.status == TaskStatus::Succeeded);
    EXPECT_EQ(task.IsFaulted(), c.status == TaskStatus::Faulted);
    EXPECT_EQ(task.IsCanceled(), c.status == TaskStatus::Canceled);
    EXPECT_EQ(task.Error(), c.error);
    // Result throws on a task that did not succeed, so it is read only for the successful rows.
    if (c.status == TaskStatus::Succeeded) {
      EXPECT_EQ(task.Result(), 7);
    }
  }
}

TEST(Task, FirstCompletionWinsAndEveryCopySeesIt) {
  TaskCompletionSource<std::string> source;
  const Task<std::string> early = source.task();
  EXPECT_EQ(early.status(), TaskStatus::Pending);
  EXPECT_FALSE(early.IsCompleted());

  EXPECT_TRUE(source.SetError("first"));
  EXPECT_FALSE(source.SetResult("late"));
  EXPECT_FALSE(source.SetError("second"));
  EXPECT_FALSE(source.SetCanceled());

  // Taken after completion, while `early` was taken before it; both must show the first error.
  const Task<std::string> late = source.task();
  for (const Task<std::string>& task : {early, late}) {
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(task.Error(), "first");
  }
}

TEST(Task, ReadingTheResultOfAnUnsucceededTaskThrowsWithTheReason) {
  TaskCompletionSource<int> pending;
  EXPECT_THROW(pending.task().Result(), std::logic_error);
  EXPECT_THROW(Task<int>::Canceled().Result(), std::logic_error);
  // Caught by hand, not with EXPECT_THROW, so that the message can be checked for the original
  // reason.
  try {
    (void)Task<int>::FromError("no such document").Result();
    FAIL() << "expected a throw";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("no such document"), std::string::npos) << error.what();
  }
}

TEST(Task, VoidTasksCompleteWithoutAValue) {
  TaskCompletionSource<void> source;
  EXPECT_FALSE(source.task().IsCompleted());
  EXPECT_TRUE(source.SetResult());
  EXPECT_FALSE(source.SetResult());
  EXPECT_FALSE(source.SetCanceled());
  EXPECT_TRUE(source.task().IsCompletedSuccessfully());
  EXPECT_TRUE(Task<void>::Completed().IsCompletedSuccessfully());
  EXPECT_EQ(Task<void>::FromError("x").Error(), "x");
  EXPECT_TRUE(Task<void>::Canceled().IsCanceled());
}

TEST(Task, AbandonedSourceCancelsItsTaskOnceNoCopyIsLeft) {
  std::optional<Task<int>> task;
  {
    // The inner copy dies first and must not cancel the task; the outer block then drops the last
    // source, and that does.
    TaskCompletionSource<int> source;
    task = source.task();
    {
      TaskCompletionSource<int> copy = source;
    }
    EXPECT_FALSE(task->IsCompleted()) << "a surviving copy can still complete it";
  }
  EXPECT_TRUE(task->IsCanceled());

  std::optional<Task<int>> finished;
  {
    TaskCompletionSource<int> source;
    finished = source.task();
    // Completed before the source goes out of scope, so the cancellation on abandonment has
    // nothing left to do.
    source.SetResult(3);
  }
  EXPECT_EQ(finished->Result(), 3) << "dropping a completed source changes nothing";
}

TEST(Task, RacingCompletionsFromSeveralThreadsHaveExactlyOneWinner) {
  for (int round = 0; round < 200; ++round) {
    TaskCompletionSource<int> source;
    std::atomic<int> winners{0};
    // Holds the id of the winning thread. Ids 0 to 2 complete with their own id as the result and
    // id 3 cancels, so this one number tells which outcome the task must show.
    std::atomic<int> winningValue{-1};
    // Holds the threads back until all four exist, so that their attempts overlap as much as
    // possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) {
      threads.emplace_back([&, id] {
        while (!go.load()) std::this_thread::yield();
        const bool won = id == 3 ? source.SetCanceled() : source.SetResult(id);
        if (won) {
          ++winners;
          winningValue = id;
        }
      });
    }
    go = true;
    // After the joins every attempt is over, so the winner count is final and cannot miss a late
    // second winner.
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(winners.load(), 1);
    const Task<int> task = source.task();
    if (winningValue == 3) {
      EXPECT_TRUE(task.IsCanceled());
    } else {
      EXPECT_EQ(task.Result(), winningValue.load());
    }
  }
}

}  // namespace
}  // namespace tasks
