#pragma once

#include <memory>

#include "backend/BackendOptions.h"
#include "backend/RemoteListeners.h"
#include "backend/ServiceClient.h"
#include "backend/CallScheduler.h"
#include "backend/CallScope.h"
#include "engine/MainThreadQueue.h"
#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

// What every handle of one opened backend shares: the calls to the service, the listeners it
// holds for this process, and the threads that alone make them (in the order their scopes ask).
class BackendCore {
 public:
  // Fails (every request of the handles does) when the options name no usable service.
  explicit BackendCore(BackendOptions options);
  ~BackendCore();
  BackendCore(const BackendCore&) = delete;
  BackendCore& operator=(const BackendCore&) = delete;

  const BackendOptions& options() const { return options_; }
  const std::shared_ptr<engine::MainThreadQueue>& mainThread() const { return mainThread_; }
  // The options' error, when they name no usable service.
  const std::optional<Error>& configurationError() const { return configurationError_; }
  // The call threads only; null when the options are not usable.
  ServiceClient* client() { return client_.get(); }
  RemoteListeners* listeners() { return listeners_.get(); }

  void Post(CallScope scope, CallScheduler::Job job) { calls_->Post(std::move(scope), std::move(job)); }
  // Runs `work` (taking the client, returning Result<T>) on a call thread, after the earlier
  // calls its scope must follow, and completes the task with its outcome.
  template <class T, class Work>
  tasks::Task<T> Run(CallScope scope, Work work) {
    if (configurationError_) return tasks::Task<T>::FromError(configurationError_->Message());
    tasks::TaskCompletionSource<T> source;
    Post(std::move(scope), [this, source, work = std::move(work)]() mutable {
      auto outcome = work(*client_);
      if (!outcome) {
        source.SetError(outcome.error().Message());
      } else if constexpr (std::is_void_v<T>) {
        source.SetResult();
      } else {
        source.SetResult(std::move(outcome.value()));
      }
    });
    return source.task();
  }
  // For a call under way: waits, or less when the backend stops meanwhile; false once stopping.
  bool PauseCall(std::chrono::milliseconds duration) { return calls_->PauseUnlessStopping(duration); }
  // Lets the calls under way end and stops the threads; the waiting and later requests end
  // canceled.
  void Shutdown();

 private:
  BackendOptions options_;
  std::shared_ptr<engine::MainThreadQueue> mainThread_;
  std::optional<Error> configurationError_;
  std::unique_ptr<ServiceClient> client_;
  std::unique_ptr<RemoteListeners> listeners_;
  std::unique_ptr<CallScheduler> calls_;
};

}  // namespace backend
