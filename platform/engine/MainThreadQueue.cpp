/*
 * Hands work from any thread to the draining thread through a mutex-guarded vector, in posting
 * order.
 */
#include "engine/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(Work work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
  std::vector<Work> due;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole batch under the lock and running it unlocked lets an item post more work
    // without deadlocking.
    due.swap(queue_);
  }
  for (auto& work : due) work();
  return due.size();
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace engine
