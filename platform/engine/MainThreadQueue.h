#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from any thread to run on the main thread. The runtime drains it once per
// frame; work posted while a drain runs waits for the next frame, so a post never runs inside
// its caller.
class MainThreadQueue {
 public:
  using Work = std::function<void()>;

  void Post(Work work);
  // Runs the work posted before this call began; returns how many items ran.
  std::size_t Drain();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Work> queue_;
};

}  // namespace engine
