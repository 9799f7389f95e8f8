// The order of a process's backend calls: what must wait for what, and the threads that keep it.
#include "backend/CallScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using backend::CallScheduler;
using backend::CallScope;
using backend::ResourcePath;
using backend::WriteOperation;

// The scope of a write to one document, used as the plain example of a change. The amount plays no
// part in the ordering tests.
CallScope Changing(const std::string& path) {
  return CallScope::OfWrites({WriteOperation{WriteOperation::Kind::Increment, ResourcePath::Parse(path), {}, {{"balance", 5}}}});
}

// The lease fence every money commit carries: an increment by zero with a floor.
CallScope FenceCheckAnd(const std::string& path) {
  // Adding zero leaves the value as it is, so the scope treats the fence as a read. Commits that
  // check the same fence may therefore overlap, while a real change of servers/load-1 still has to
  // be waited for.
  WriteOperation fence{WriteOperation::Kind::Increment, ResourcePath::Parse("servers/load-1"), {}, {{"LeaseFence", 0}}};
  fence.minimumAfter = 3;
  return CallScope::OfWrites({fence, WriteOperation{WriteOperation::Kind::Set, ResourcePath::Parse(path), {}, {}}});
}

// Asks, for pairs of scopes, whether the later call must wait for the earlier one. It must when
// both touch a document and at least one changes it, and a collection path covers the documents in
// it. Nothing waits only for Everything, and listener calls wait for each other but not for
// changes.
TEST(CallScopeTest, ACallFollowsOnlyTheEarlierCallsThatTouchWhatItTouches) {
  struct Case {
    const char* what;
    CallScope later;
    CallScope earlier;
    bool follows;
  };
  const std::vector<Case> cases{
      {"two changes of one document", Changing("users/u1/states/readonly"), Changing("users/u1/states/readonly"), true},
      {"changes of two documents", Changing("users/u1/states/readonly"), Changing("users/u2/states/readonly"), false},
      {"a read after a change", CallScope::Reading(ResourcePath::Parse("escrows/t_u1")), Changing("escrows/t_u1"), true},
      {"a change after a read", Changing("escrows/t_u1"), CallScope::Reading(ResourcePath::Parse("escrows/t_u1")), true},
      {"two reads of one document", CallScope::Reading(ResourcePath::Parse("tables/t")), CallScope::Reading(ResourcePath::Parse("tables/t")),
       false},
      {"a query of the collection after a change in it", CallScope::Reading(ResourcePath::Parse("escrows")), Changing("escrows/t_u1"), true},
      {"a query of another collection", CallScope::Reading(ResourcePath::Parse("matches")), Changing("escrows/t_u1"), false},
      {"two commits checking one lease fence", FenceCheckAnd("escrows/t1_u1"), FenceCheckAnd("escrows/t2_u2"), false},
      {"a commit checking the fence after the fence changed", FenceCheckAnd("escrows/t1_u1"), Changing("servers/load-1"), true},
      {"a token check after a change", CallScope::Nothing(), Changing("users/u1/states/readonly"), false},
      {"a token check after a sign-in", CallScope::Nothing(), CallScope::Everything(), true},
      {"any call before a sign-in", CallScope::Everything(), CallScope::Nothing(), true},
      {"two listener calls", CallScope::Listeners(), CallScope::Listeners(), true},
      {"a listener call after a change", CallScope::Listeners(), Changing("tables/t"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.later.MustFollow(c.earlier), c.follows) << c.what;

  // AddChange widens a scope by a path that none of its writes touch. This commit writes an
  // escrow, yet now also waits for changes of its table.
  CallScope ordered = Changing("escrows/t1_u1");
  ordered.AddChange(ResourcePath::Parse("tables/t1"));
  EXPECT_TRUE(ordered.MustFollow(Changing("tables/t1"))) << "a commit kept in order with its table";
}

// A job that holds its thread until the test lets it go (or ends), and tells when it started.
class HeldJob {
 public:
  HeldJob() = default;
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;
  // Frees the job even when a failed assertion leaves the test early. The tests declare it after
  // the scheduler, so it is destroyed first and no scheduler thread stays blocked in the job.
  ~HeldJob() { Release(); }

  // The job shares ownership of the state, so it may outlive this object. It can run only once,
  // since setting the started promise again would throw.
  CallScheduler::Job Job() {
    return [state = state_] {
      state->started.set_value();
      state->releaseFuture.wait();
      state->ended = true;
    };
  }
  void WaitStarted() { ASSERT_EQ(startedFuture_.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the job never started"; }
  void Release() {
    // The exchange lets only the first call set the promise; a second set_value would throw, and
    // the destructor calls Release again after a test has done so.
    if (!state_->released.exchange(true)) state_->release.set_value();
  }
  bool ended() const { return state_->ended; }

 private:
  struct State {
    std::promise<void> started;
    std::promise<void> release;
    // Has to be declared after the promise it is taken from, because members are initialized in
    // order of declaration. The same holds for startedFuture_ and state_ below.
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::atomic<bool> released{false};
    std::atomic<bool> ended{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::future<void> startedFuture_ = state_->started.get_future();
};

// Records the order in which jobs ran. Jobs write from scheduler threads, hence the mutex, and
// they hold a plain pointer to the journal, so the tests declare it before the scheduler to make
// it outlive those threads.
class Journal {
 public:
  CallScheduler::Job Note(std::string entry) {
    return [this, entry = std::move(entry)] {
      std::lock_guard lock(mutex_);
      entries_.push_back(entry);
    };
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Waits for at least that many entries and returns false after 20 seconds. More entries also
  // satisfy it, so a test that forbids extra ones has to check the entries itself.
  bool WaitFor(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (entries().size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

TEST(CallSchedulerTest, CallsOfOneTableKeepTheirOrderWhileOtherTablesAndReadsOverlap) {
  Journal journal;
  // Four threads, and a predicate that never asks for listener ticks, so only the posted calls
  // run.
  CallScheduler calls(4, std::chrono::milliseconds(1), [] {}, [] { return false; });
  HeldJob first;
  calls.Post(Changing("tables/t1"), first.Job());
  first.WaitStarted();
  calls.Post(Changing("tables/t1"), journal.Note("second of t1"));
  calls.Post(Changing("tables/t2"), journal.Note("t2"));
  calls.Post(CallScope::Reading(ResourcePath::Parse("users/u1/states/readonly")), journal.Note("read"));
  calls.Post(CallScope::Reading(ResourcePath::Parse("users/u1/states/readonly")), journal.Note("read again"));
  // The held call takes one thread and the second call of t1 waits for it, so these three entries
  // can only be t2 and the two reads.
  ASSERT_TRUE(journal.WaitFor(3));
  // Leaves time for a wrongly started call to show up in the journal before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(journal.entries().size(), 3u) << "the second call of t1 ran while the first was under way";
  first.Release();
  ASSERT_TRUE(journal.WaitFor(4));
  EXPECT_EQ(journal.entries().back(), "second of t1");
}

TEST(CallSchedulerTest, OneThreadRunsEveryCallInPostOrder) {
  Journal journal;
  CallScheduler calls(1, std::chrono::milliseconds(1), [] {}, [] { return false; });
  std::vector<std::string> posted;
  for (int i = 0; i < 30; ++i) {
    posted.push_back(std::to_string(i));
    // The paths all differ and every third call touches nothing, so the scopes demand no order
    // between these calls. The order seen comes from the single thread taking them as posted.
    calls.Post(i % 3 == 0 ? CallScope::Nothing() : Changing("tables/t" + std::to_string(i)), journal.Note(posted.back()));
  }
  ASSERT_TRUE(journal.WaitFor(posted.size()));
  EXPECT_EQ(journal.entries(), posted);
}

TEST(CallSchedulerTest, ACallOfEverythingWaitsForTheCallsBeforeItAndHoldsBackTheOnesAfter) {
  Journal journal;
  CallScheduler calls(4, std::chrono::milliseconds(1), [] {}, [] { return false; });
  HeldJob running;
  calls.Post(Changing("tables/t1"), running.Job());
  running.WaitStarted();
  calls.Post(CallScope::Everything(), journal.Note("sign-in"));
  // A call that touches nothing would not wait for the change of t1, but it may not overtake the
  // waiting call of everything. Three threads are idle here, so a shortage of threads cannot be
  // the cause.
  calls.Post(CallScope::Nothing(), journal.Note("token check"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(journal.entries().empty()) << "a call started before the earlier call ended";
  running.Release();
  ASSERT_TRUE(journal.WaitFor(2));
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"sign-in", "token check"}));
}

// A money commit under way when the process stops is made whole; one still waiting is never
// sent, and its task ends canceled (its job, holding the task's source, is destroyed).
TEST(CallSchedulerTest, StopLetsTheRunningCallEndAndDropsTheWaitingOnes) {
  CallScheduler calls(2, std::chrono::milliseconds(1), [] {}, [] { return false; });
  HeldJob running;
  calls.Post(Changing("tables/t1"), running.Job());
  running.WaitStarted();
  // The job gets the only strong reference, so the weak pointer expires exactly when the scheduler
  // destroys the job.
  auto waitingState = std::make_shared<int>(0);
  std::weak_ptr<int> waiting = waitingState;
  std::atomic<bool> waitingRan{false};
  calls.Post(Changing("tables/t1"), [state = std::move(waitingState), &waitingRan] { waitingRan = true; });
  // Stop blocks until the running call ends, so it needs its own thread; called here, it would
  // keep the test from ever releasing the job.
  std::thread stopper([&] { calls.Stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(running.ended());
  running.Release();
  stopper.join();
  EXPECT_TRUE(running.ended());
  EXPECT_FALSE(waitingRan);
  EXPECT_TRUE(waiting.expired());

  auto lateState = std::make_shared<int>(0);
  std::weak_ptr<int> late = lateState;
  // After the stop, Post destroys the job before it returns instead of queueing it, which the
  // expired pointer shows at once.
  calls.Post(CallScope::Nothing(), [state = std::move(lateState)] {});
  EXPECT_TRUE(late.expired()) << "a call posted after the stop was kept";
}

// A call that pauses between its tries (a commit waiting to be sent again) keeps its place
// while it pauses; a stop ends the pause at once and tells it to give up.
TEST(CallSchedulerTest, ARunningCallPausesInItsPlaceUntilAStopEndsThePause) {
  Journal journal;
  CallScheduler calls(2, std::chrono::milliseconds(1), [] {}, [] { return false; });
  std::promise<bool> shortPause, longPause;
  calls.Post(Changing("tables/t1"), [&, noteEnd = journal.Note("pause ended")] {
    // True means the pause ran its full length, false that a stop cut it short.
    shortPause.set_value(calls.PauseUnlessStopping(std::chrono::milliseconds(30)));
    noteEnd();
  });
  // A second thread is free during the pause, so only the paused call's hold on t1 keeps this one
  // back.
  calls.Post(Changing("tables/t1"), journal.Note("after the pause"));
  ASSERT_TRUE(journal.WaitFor(2));
  EXPECT_TRUE(shortPause.get_future().get());

  std::promise<void> pausing;
  calls.Post(Changing("tables/t1"), [&] {
    pausing.set_value();
    longPause.set_value(calls.PauseUnlessStopping(std::chrono::hours(1)));
  });
  calls.Post(Changing("tables/t1"), journal.Note("after the stop"));
  // Makes sure the job is running before the stop; one still waiting would be dropped and its
  // promise never set.
  pausing.get_future().wait();
  calls.Stop();  // an hour, were the pause not ended
  EXPECT_FALSE(longPause.get_future().get());
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"pause ended", "after the pause"}));
}

// Ticks are wanted throughout and three threads are available, so only the running listener call
// can keep them from coming.
TEST(CallSchedulerTest, ListenerTicksRunWhileWantedAndNeverDuringAListenerCall) {
  std::atomic<bool> wanted{false};
  std::atomic<int> ticks{0};
  CallScheduler calls(3, std::chrono::milliseconds(1), [&] { ++ticks; }, [&] { return wanted.load(); });
  HeldJob listenerCall;
  wanted = true;
  calls.Post(CallScope::Listeners(), listenerCall.Job());
  listenerCall.WaitStarted();
  // Read once the listener call is running, so that ticks from before it do not count.
  const int before = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks, before) << "a tick ran during a listener call";
  listenerCall.Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ticks < before + 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Counting beyond the earlier value shows that ticks resumed after the release.
  EXPECT_GE(ticks, before + 3);
}

}  // namespace
