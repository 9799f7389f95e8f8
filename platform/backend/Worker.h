#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace backend {

// The backend's one thread: runs posted jobs in order and, while `wantsTicks` says so, calls
// `tick` at least every poll interval and after every batch of jobs.
class Worker {
 public:
  using Job = std::function<void()>;

  Worker(std::chrono::milliseconds pollInterval, std::function<void()> tick, std::function<bool()> wantsTicks);
  // Stops the thread; jobs not yet run are dropped (their tasks end canceled).
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(Job job);
  void Stop();

 private:
  void Run();

  std::chrono::milliseconds pollInterval_;
  std::function<void()> tick_;
  std::function<bool()> wantsTicks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace backend
