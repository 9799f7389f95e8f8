#pragma once

#include <memory>
#include <mutex>

#include "backend/AccountService.h"
#include "backend/BackendOptions.h"
#include "backend/Identity.h"
#include "backend/ListenerHub.h"
#include "backend/Storage.h"
#include "backend/Worker.h"
#include "engine/MainThreadQueue.h"
#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

// What every handle of one opened backend shares: the storage, the worker that alone touches
// it, the listeners, and the identity that requests run as.
class BackendCore {
 public:
  explicit BackendCore(BackendOptions options);
  ~BackendCore();
  BackendCore(const BackendCore&) = delete;
  BackendCore& operator=(const BackendCore&) = delete;

  const BackendOptions& options() const { return options_; }
  const std::shared_ptr<engine::MainThreadQueue>& mainThread() const { return mainThread_; }
  Storage& storage() { return *storage_; }
  AccountService& accounts() { return *accounts_; }
  ListenerHub& hub() { return *hub_; }

  // The identity of requests made now: the service in service mode, else the signed-in user.
  Identity identity() const;
  // Main thread, when the signed-in user changes.
  void SetSignedInUser(const std::string& userId);

  void Post(Worker::Job job) { worker_->Post(std::move(job)); }
  // Runs `work` (returning Result<T>) on the worker and completes the task with its outcome.
  template <class T, class Work>
  tasks::Task<T> Run(Work work) {
    tasks::TaskCompletionSource<T> source;
    Post([source, work = std::move(work)]() mutable {
      auto outcome = work();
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
  // Stops the worker; later requests end canceled.
  void Shutdown();

 private:
  BackendOptions options_;
  std::shared_ptr<engine::MainThreadQueue> mainThread_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<AccountService> accounts_;
  std::unique_ptr<ListenerHub> hub_;
  mutable std::mutex identityMutex_;
  std::string signedInUser_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace backend
