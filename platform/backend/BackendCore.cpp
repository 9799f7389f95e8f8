#include "backend/BackendCore.h"

#include "backend/SqliteStorage.h"
#include "tasks/MainThread.h"

namespace backend {

BackendCore::BackendCore(BackendOptions options)
    : options_(std::move(options)), mainThread_(options_.mainThread ? options_.mainThread : tasks::CurrentMainThreadQueue()) {
  if (options_.storageFactory) {
    storage_ = options_.storageFactory();
  } else {
    storage_ = std::make_unique<SqliteStorage>(SqliteStorage::Settings{options_.storeFile, options_.busyTimeoutMs, options_.sync});
  }
  accounts_ = std::make_unique<AccountService>(*storage_, options_.clock, options_.passwordCost, SessionFile(options_.profileDirectory));
  hub_ = std::make_unique<ListenerHub>(*storage_, [this] { return identity(); }, mainThread_);
  worker_ = std::make_unique<Worker>(options_.pollInterval, [this] { hub_->Poll(); }, [this] { return !hub_->empty(); });
}

BackendCore::~BackendCore() { Shutdown(); }

void BackendCore::Shutdown() { worker_->Stop(); }

Identity BackendCore::identity() const {
  if (options_.mode == BackendOptions::Mode::Service) return Identity::Service();
  std::lock_guard lock(identityMutex_);
  return signedInUser_.empty() ? Identity::Anonymous() : Identity::User(signedInUser_);
}

void BackendCore::SetSignedInUser(const std::string& userId) {
  {
    std::lock_guard lock(identityMutex_);
    signedInUser_ = userId;
  }
  Post([this] { hub_->NoteIdentityChanged(); });
}

}  // namespace backend
