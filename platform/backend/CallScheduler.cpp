/*
 * Runs posted jobs on a fixed set of threads, each job once no earlier unfinished entry conflicts
 * with its scope. Every thread loops in Run: it queues a tick if one is due, takes the first ready
 * entry, runs it unlocked, then removes it and wakes the others. The list and the flags are shared
 * under mutex_, which is released only while a job runs or a thread waits.
 */
#include "backend/CallScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"

namespace backend {

CallScheduler::CallScheduler(int threads, std::chrono::milliseconds pollInterval, std::function<void()> tick,
                             std::function<bool()> wantsTicks)
    : pollInterval_(pollInterval), tick_(std::move(tick)), wantsTicks_(std::move(wantsTicks)) {
  const int count = std::max(1, threads);
  threads_.reserve(static_cast<std::size_t>(count));
  // The threads use the other members at once, so threads_ has to stay the last member declared.
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
}

CallScheduler::~CallScheduler() { Stop(); }

void CallScheduler::Post(CallScope scope, Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    entries_.push_back(Entry{std::move(scope), std::move(job)});
  }
  wake_.notify_one();
}

void CallScheduler::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Wakes jobs that are pausing, so the joins below do not wait out their full pause.
  stopped_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  // Entries are dropped only after the joins, because a finishing thread still erases its own
  // entry.
  entries_.clear();
}

bool CallScheduler::PauseUnlessStopping(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, duration, [this] { return stopping_; });
}

std::list<CallScheduler::Entry>::iterator CallScheduler::NextReady() {
  for (auto candidate = entries_.begin(); candidate != entries_.end(); ++candidate) {
    if (candidate->running) continue;
    // Waiting entries block as well as running ones. If A changes x, B reads x and C reads y, C
    // may start while A runs, but B may not.
    const bool blocked = std::any_of(entries_.begin(), candidate, [&](const Entry& earlier) { return candidate->scope.MustFollow(earlier.scope); });
    if (!blocked) return candidate;
    // Nothing posted after a waiting call that follows everything may start before it.
    if (candidate->scope.everything()) break;
  }
  return entries_.end();
}

void CallScheduler::QueueTickIfDue(Clock::time_point now) {
  // At most one tick is queued at a time. It is due once the interval has passed or another job
  // has ended. wantsTicks_ runs with the mutex held, so it must not call back into the scheduler.
  if (tickQueued_ || !(tickDue_ || now >= lastTick_ + pollInterval_) || !wantsTicks_()) return;
  entries_.push_back(Entry{CallScope::Listeners(), tick_, false, true});
  tickQueued_ = true;
  tickDue_ = false;
}

void CallScheduler::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    QueueTickIfDue(Clock::now());
    const auto next = NextReady();
    if (next == entries_.end()) {
      // A queued tick waits for a listener call to end, which wakes us; an unqueued one for time.
      if (!tickQueued_ && wantsTicks_()) {
        wake_.wait_until(lock, lastTick_ + pollInterval_);
      } else {
        wake_.wait(lock);
      }
      continue;
    }
    // The entry stays listed while it runs so that later ones still see its scope; list iterators
    // remain valid while other threads add and erase.
    next->running = true;
    Job job = std::move(next->job);
    lock.unlock();
    try {
      job();
    } catch (const std::exception& error) {
      engine::Log::Error(std::string("Backend job failed: ") + error.what());
    }
    // Destroys the job's captures before the lock is taken again, so their destructors run without
    // it.
    job = nullptr;
    lock.lock();
    if (next->tick) {
      tickQueued_ = false;
      lastTick_ = Clock::now();
    } else {
      tickDue_ = true;
    }
    entries_.erase(next);
    // One finished job can unblock several entries, so all waiting threads look again.
    wake_.notify_all();
  }
}

}  // namespace backend
