#pragma once

namespace tasks {

// Where a task stands. Pending until it completes; a completed task never changes again.
enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

}  // namespace tasks
