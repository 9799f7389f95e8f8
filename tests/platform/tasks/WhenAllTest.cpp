/*
 * Checks how several tasks combine into one. The combined task stays pending until every input has
 * finished, even after one has failed, and then gives the results in input order. Any fault makes
 * it faulted, with the message of the first faulted input by position; without a fault, any
 * cancellation makes it cancelled. The tests hold one source per input and complete them out of
 * order, for value and void tasks alike, and finally from worker threads with the result read on
 * the main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFrames.h"
#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"
#include "tasks/WhenAll.h"

namespace tasks {
namespace {

// How a test finishes one input, independent of the task's value type.
enum class Outcome { Ok, Fault, Cancel };

// Completes source `index` with the given outcome; a fault's message names the index.
template <class Source>
void Complete(Source& source, Outcome outcome, std::size_t index) {
  switch (outcome) {
    case Outcome::Ok:
      // A void source takes no argument, so the branch is chosen at compile time by whether
      // SetResult() is valid. A string source gets its index in the value, such as "user1" for
      // index 1.
      if constexpr (requires { source.SetResult(); }) {
        source.SetResult();
      } else {
        source.SetResult("user" + std::to_string(index));
      }
      break;
    case Outcome::Fault:
      source.SetError("read " + std::to_string(index) + " failed");
      break;
    case Outcome::Cancel:
      source.SetCanceled();
      break;
  }
}

// Keeps the order of the sources, so a position in the combined results is also the index of its
// source.
template <class T>
std::vector<Task<T>> TasksOf(const std::vector<TaskCompletionSource<T>>& sources) {
  std::vector<Task<T>> tasks;
  for (const auto& source : sources) tasks.push_back(source.task());
  return tasks;
}

TEST(WhenAll, ResultsFollowTheOrderTheTasksWereBegunNotTheOrderTheyFinished) {
  std::vector<TaskCompletionSource<std::string>> sources(3);
  const Task<std::vector<std::string>> all = WhenAll(TasksOf(sources));
  // Finishes inputs 2 and 0 first and leaves 1 for last, so results gathered in finishing order
  // would come out as user2, user0, user1.
  for (std::size_t index : {2u, 0u}) {
    Complete(sources[index], Outcome::Ok, index);
    EXPECT_FALSE(all.IsCompleted());
  }
  Complete(sources[1], Outcome::Ok, 1);
  ASSERT_TRUE(all.IsCompletedSuccessfully());
  EXPECT_EQ(all.Result(), (std::vector<std::string>{"user0", "user1", "user2"}));
}

struct FailureCase {
  const char* name;
  std::vector<Outcome> outcomes;  // completed last to first
  TaskStatus combined;
  std::string error;
};

// Completing from last to first sets finishing order against input order. In the second row input
// 2 faults before input 0 does, yet the message must be "read 0 failed".
const std::vector<FailureCase> kFailureCases = {
    {"one fault", {Outcome::Ok, Outcome::Fault, Outcome::Ok}, TaskStatus::Faulted, "read 1 failed"},
    {"first fault in begin order wins", {Outcome::Fault, Outcome::Ok, Outcome::Fault}, TaskStatus::Faulted, "read 0 failed"},
    {"a fault outranks a cancel", {Outcome::Cancel, Outcome::Fault}, TaskStatus::Faulted, "read 1 failed"},
    {"a cancel without faults", {Outcome::Ok, Outcome::Cancel, Outcome::Ok}, TaskStatus::Canceled, ""},
};

// Runs the table for one value type; the string and void tests share it, so both are held to the
// same rules.
template <class T>
void CheckFailureCases() {
  for (const auto& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    std::vector<TaskCompletionSource<T>> sources(c.outcomes.size());
    const auto all = WhenAll(TasksOf(sources));
    // The decrement sits in the condition because the index is unsigned: three inputs give 2, 1,
    // 0, and the loop ends without testing a negative value.
    for (std::size_t index = c.outcomes.size(); index-- > 0;) {
      EXPECT_FALSE(all.IsCompleted()) << "waits for every input, also after a failure";
      Complete(sources[index], c.outcomes[index], index);
    }
    EXPECT_EQ(all.status(), c.combined);
    EXPECT_EQ(all.Error(), c.error);
  }
}

TEST(WhenAll, FailsWhenOneFailsWithThatTasksMessage) { CheckFailureCases<std::string>(); }
TEST(WhenAll, VoidTasksCombineTheSameWay) {
  CheckFailureCases<void>();
  std::vector<TaskCompletionSource<void>> sources(2);
  const Task<void> all = WhenAll(TasksOf(sources));
  Complete(sources[1], Outcome::Ok, 1);
  EXPECT_FALSE(all.IsCompleted());
  Complete(sources[0], Outcome::Ok, 0);
  EXPECT_TRUE(all.IsCompletedSuccessfully());
}

// With no input left to wait for, nothing later could complete the combined task, so it must be
// complete on return.
TEST(WhenAll, NoTasksCompletesAtOnce) {
  const auto all = WhenAll(std::vector<Task<int>>{});
  ASSERT_TRUE(all.IsCompletedSuccessfully());
  EXPECT_TRUE(all.Result().empty());
  EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompletedSuccessfully());
}

TEST(WhenAll, AlreadyCompletedInputsCount) {
  const auto all = WhenAll(std::vector<Task<int>>{Task<int>::FromResult(1), Task<int>::FromResult(2)});
  ASSERT_TRUE(all.IsCompletedSuccessfully());
  EXPECT_EQ(all.Result(), (std::vector<int>{1, 2}));
}

using WhenAllOnWorkers = EngineFrames;

TEST_F(WhenAllOnWorkers, ReadsCompletedConcurrentlyReachTheMainThreadInOrder) {
  const std::thread::id mainThread = std::this_thread::get_id();
  constexpr int kReads = 4;
  for (int round = 0; round < 200; ++round) {
    std::vector<TaskCompletionSource<int>> sources(kReads);
    std::optional<std::vector<int>> results;
    std::optional<std::thread::id> ranOn;
    WhenAll(TasksOf(sources)).ContinueWithOnMainThread([&](const Task<std::vector<int>>& all) {
      ranOn = std::this_thread::get_id();
      results = all.Result();
    });
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int index = kReads - 1; index >= 0; --index) {
      // Each worker owns a copy of its source; the lambda is mutable because completing the source
      // changes that copy.
      workers.emplace_back([&go, source = sources[index], index, round]() mutable {
        while (!go.load()) std::this_thread::yield();
        // The value encodes round and index: round 3, index 2 gives 32, so a result in the wrong
        // slot or from another round shows up.
        source.SetResult(round * 10 + index);
      });
    }
    go = true;
    const bool ran = StepUntil([&] { return ranOn.has_value(); });
    // The workers are joined before any ASSERT can return, since destroying a joinable thread ends
    // the process.
    for (auto& worker : workers) worker.join();
    ASSERT_TRUE(ran);
    ASSERT_EQ(*ranOn, mainThread);
    ASSERT_EQ(*results, (std::vector<int>{round * 10, round * 10 + 1, round * 10 + 2, round * 10 + 3}));
  }
}

}  // namespace
}  // namespace tasks
