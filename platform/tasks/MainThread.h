#pragma once

#include <functional>
#include <memory>

#include "engine/MainThreadQueue.h"

namespace tasks {

// The running engine's main-thread queue, drained once per frame. Call on the main thread;
// code that must post from another thread takes the queue here first and keeps it. A kept
// queue outlives its runtime harmlessly: work posted after that never runs.
std::shared_ptr<engine::MainThreadQueue> CurrentMainThreadQueue();

// Runs `action` on the main thread at the next drain, never inside the caller, as the
// main-thread continuation of an already completed task: an exception it throws is dropped
// with that task instead of reaching the frame loop. Call on the main thread.
void RunOnMainThread(std::function<void()> action);

}  // namespace tasks
