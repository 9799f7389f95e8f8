#pragma once

#include <memory>

#include "backend/AccountAdmin.h"
#include "backend/Accounts.h"
#include "backend/BackendOptions.h"
#include "backend/Documents.h"
#include "backend/StoreStatus.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// One process's connection to the backend service: its accounts and its documents.
// Create it on the main thread (results are delivered to that thread's queue). Its call
// threads start at once and, as its first work, asks the service whether it answers and, in a client,
// brings back the sign-in kept in the profile directory. The process never opens a store.
class Backend {
 public:
  explicit Backend(BackendOptions options);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // The start-up check: completes (always successfully) with the service's status once the
  // start-up work has run; a restored sign-in is already current by then.
  tasks::Task<StoreStatus> CheckStore() const { return started_; }

  Accounts& accounts() { return *accounts_; }
  Documents& documents() { return documents_; }
  AccountAdmin& admin() { return admin_; }
  BackendOptions::Mode mode() const;

 private:
  std::shared_ptr<BackendCore> core_;
  std::shared_ptr<Accounts> accounts_;
  Documents documents_;
  AccountAdmin admin_;
  tasks::Task<StoreStatus> started_;
};

}  // namespace backend
