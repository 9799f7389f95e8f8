#include "backend/Backend.h"

#include <sodium.h>

#include "backend/BackendCore.h"
#include "engine/Log.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

namespace {

StoreStatus StatusOf(const Error& error) {
  return error.code == ErrorCode::FailedPrecondition ? StoreStatus::NewerSchema : StoreStatus::CannotOpen;
}

tasks::Task<StoreStatus> Start(const std::shared_ptr<BackendCore>& core, const std::shared_ptr<Accounts>& accounts) {
  tasks::TaskCompletionSource<StoreStatus> source;
  core->Post([raw = core.get(), source, weakAccounts = std::weak_ptr<Accounts>(accounts)] {
    StoreStatus status = StoreStatus::Available;
    std::optional<AccountService::SignedIn> restored;
    if (sodium_init() < 0) {
      status = StoreStatus::CryptoUnavailable;
    } else if (auto opened = raw->storage().Open(); !opened) {
      engine::Log::Error("Backend store: " + opened.error().Message());
      status = StatusOf(opened.error());
    } else {
      for (const CompositeIndex& index : raw->options().compositeIndexes) {
        if (auto ensured = raw->storage().EnsureCompositeIndex(index); !ensured) {
          engine::Log::Warning("Backend index " + index.collectionId + "(" + index.arrayField + ", " + index.sortField +
                               "): " + ensured.error().Message());
        }
      }
      if (raw->options().mode == BackendOptions::Mode::Client) restored = raw->accounts().Restore();
    }
    raw->mainThread()->Post([source, weakAccounts, status, restored]() mutable {
      if (auto accounts = weakAccounts.lock(); accounts != nullptr && restored) accounts->Adopt(*restored);
      source.SetResult(status);
    });
  });
  return source.task();
}

}  // namespace

Backend::Backend(BackendOptions options)
    : core_(std::make_shared<BackendCore>(std::move(options))),
      accounts_(std::make_shared<Accounts>(core_)),
      documents_(core_),
      admin_(core_),
      started_(Start(core_, accounts_)) {}

Backend::~Backend() { core_->Shutdown(); }

BackendOptions::Mode Backend::mode() const { return core_->options().mode; }

}  // namespace backend
