/*
 * Hands work to the runtime's main-thread queue; the continuation's wrapper catches whatever the
 * action throws, and its task is discarded.
 */
#include "tasks/MainThread.h"

#include "engine/Runtime.h"
#include "tasks/Task.h"

namespace tasks {

std::shared_ptr<engine::MainThreadQueue> CurrentMainThreadQueue() { return engine::Runtime::Current().mainThreadQueue(); }

void RunOnMainThread(std::function<void()> action) {
  Task<void>::Completed().ContinueWithOnMainThread([action = std::move(action)](const Task<void>&) { action(); });
}

}  // namespace tasks
