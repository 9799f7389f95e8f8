/*
 * Runs queued jobs on one thread. Post appends under the mutex and wakes Run, which swaps the
 * whole queue out and works through it unlocked, so jobs and ticks may call Post themselves.
 */
#include "backend/Worker.h"

#include <exception>

#include "engine/Log.h"

namespace backend {

// thread_ is the last member declared, so the mutex, queue and flag exist before Run starts using
// them.
Worker::Worker(std::chrono::milliseconds pollInterval, std::function<void()> tick, std::function<bool()> wantsTicks)
    : pollInterval_(pollInterval), tick_(std::move(tick)), wantsTicks_(std::move(wantsTicks)), thread_([this] { Run(); }) {}

Worker::~Worker() { Stop(); }

void Worker::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // Waits for a batch already taken to finish. Call it from another thread, as a thread cannot
  // join itself.
  if (thread_.joinable()) thread_.join();
  jobs_.clear();
}

void Worker::Run() {
  while (true) {
    std::vector<Job> batch;
    {
      std::unique_lock lock(mutex_);
      auto ready = [&] { return stopping_ || !jobs_.empty(); };
      // Called with the mutex held, so wantsTicks must not call Post or Stop.
      if (wantsTicks_()) {
        wake_.wait_for(lock, pollInterval_, ready);
      } else {
        wake_.wait(lock, ready);
      }
      if (stopping_) return;
      batch.swap(jobs_);
    }
    for (Job& job : batch) {
      try {
        job();
      } catch (const std::exception& error) {
        // Logged here so that the remaining jobs of the batch still run.
        engine::Log::Error(std::string("Backend job failed: ") + error.what());
      }
    }
    if (wantsTicks_()) tick_();
  }
}

}  // namespace backend
