#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/CallScope.h"

namespace backend {

// The threads that make a process's calls to the backend service: up to `threads` jobs run at
// once, each only after every earlier job it must follow (by their CallScope) has ended, so
// calls that touch the same documents keep the order they were posted in while the others
// overlap. With one thread the jobs run one at a time in post order. While `wantsTicks` says
// so, `tick` runs (in the listeners' scope) at least every poll interval and after other jobs.
class CallScheduler {
 public:
  using Job = std::function<void()>;

  CallScheduler(int threads, std::chrono::milliseconds pollInterval, std::function<void()> tick, std::function<bool()> wantsTicks);
  // Stop().
  ~CallScheduler();
  CallScheduler(const CallScheduler&) = delete;
  CallScheduler& operator=(const CallScheduler&) = delete;

  void Post(CallScope scope, Job job);
  // Lets the jobs under way end, drops the others (their tasks end canceled) and stops the
  // threads; later posts are dropped too.
  void Stop();
  // For a running job: waits `duration`, or less when Stop() begins meanwhile; false once
  // stopping (the job should end).
  bool PauseUnlessStopping(std::chrono::milliseconds duration);

 private:
  struct Entry {
    CallScope scope;
    Job job;
    bool running = false;
    bool tick = false;
  };
  using Clock = std::chrono::steady_clock;

  void Run();
  // The earliest waiting entry that follows no unfinished earlier one, or end().
  std::list<Entry>::iterator NextReady();
  void QueueTickIfDue(Clock::time_point now);

  std::chrono::milliseconds pollInterval_;
  std::function<void()> tick_;
  std::function<bool()> wantsTicks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable stopped_;  // for pausing jobs only, so that no wake-up of a runner goes to them
  std::list<Entry> entries_;  // in post order; a running entry stays until it has ended
  bool stopping_ = false;
  bool tickQueued_ = false;
  bool tickDue_ = false;
  Clock::time_point lastTick_ = Clock::now();
  std::vector<std::thread> threads_;
};

}  // namespace backend
