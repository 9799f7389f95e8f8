/*
 * Opens the backend and runs its start-up check as the first job on a call thread. The job's
 * status, and in a client the restored sign-in, travel to the main-thread queue, where the session
 * is adopted and the start-up task completes.
 */
#include "backend/Backend.h"

#include <sodium.h>

#include "backend/BackendCore.h"
#include "engine/Log.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

namespace {

tasks::Task<StoreStatus> Start(const std::shared_ptr<BackendCore>& core, const std::shared_ptr<Accounts>& accounts) {
  tasks::TaskCompletionSource<StoreStatus> source;
  if (const auto& error = core->configurationError()) {
    engine::Log::Error("Backend: " + error->Message());
    source.SetResult(StoreStatus::ServiceUnavailable);
    return source.task();
  }
  core->Post(CallScope::Everything(), [raw = core.get(), source, weakAccounts = std::weak_ptr<Accounts>(accounts)] {
    StoreStatus status = StoreStatus::Available;
    std::optional<AccountService::SignedIn> restored;
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. It runs before any service call is made.
    if (sodium_init() < 0) {
      status = StoreStatus::CryptoUnavailable;
    } else if (auto reached = raw->client()->CheckService(); !reached) {
      engine::Log::Error("Backend " + raw->client()->endpoint().url() + ": " + reached.error().Message());
      status = StoreStatus::ServiceUnavailable;
    } else if (raw->options().mode == BackendOptions::Mode::Client) {
      restored = raw->client()->Restore();
    }
    raw->mainThread()->Post([source, weakAccounts, status, restored]() mutable {
      // Adopting before SetResult lets code that waits for the status find the restored user in
      // place.
      if (auto accounts = weakAccounts.lock(); accounts != nullptr && restored) accounts->Adopt(*restored);
      source.SetResult(status);
    });
  });
  return source.task();
}

}  // namespace

// Start posts work that uses the core and the accounts, so started_ has to stay declared after
// both.
Backend::Backend(BackendOptions options)
    : core_(std::make_shared<BackendCore>(std::move(options))),
      accounts_(std::make_shared<Accounts>(core_)),
      documents_(core_),
      admin_(core_),
      started_(Start(core_, accounts_)) {}

// Posted jobs hold raw pointers to the core, so the call threads are joined here, even when a
// handle still shares the core.
Backend::~Backend() { core_->Shutdown(); }

BackendOptions::Mode Backend::mode() const { return core_->options().mode; }

}  // namespace backend
