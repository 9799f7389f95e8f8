#pragma once

#include <memory>

#include "backend/Storage.h"

namespace backend::service {

// A storage opened for reading only: reads pass to the inner storage, every write is refused
// with "Failed precondition: the store is open read-only", and indexes are taken as they are.
class ReadOnlyStorage : public Storage {
 public:
  explicit ReadOnlyStorage(std::unique_ptr<Storage> inner) : inner_(std::move(inner)) {}

  Result<void> Open() override { return inner_->Open(); }
  Result<std::optional<StoredDocument>> ReadDocument(const ResourcePath& path) override { return inner_->ReadDocument(path); }
  Result<std::vector<StoredDocument>> RunQuery(const QuerySpec& query) override { return inner_->RunQuery(query); }
  Result<void> Commit(const std::vector<WriteOperation>&) override { return Refused(); }
  Result<void> CommitMarked(const std::vector<WriteOperation>&, const CommitMark&) override { return Refused(); }
  Result<std::map<std::string, std::uint64_t>> CollectionVersions(const std::vector<std::string>& collections) override {
    return inner_->CollectionVersions(collections);
  }
  Result<bool> ChangedElsewhere() override { return inner_->ChangedElsewhere(); }
  // The results stay right without a missing index (every row is judged); only speed differs.
  Result<void> EnsureCompositeIndex(const CompositeIndex&) override { return {}; }

  Result<void> CreateAccount(const AccountRecord&, const std::vector<WriteOperation>&) override { return Refused(); }
  Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) override { return inner_->FindAccountByEmail(email); }
  Result<std::optional<AccountRecord>> FindAccountById(const std::string& userId) override { return inner_->FindAccountById(userId); }
  Result<std::vector<AccountRecord>> ListAccounts() override { return inner_->ListAccounts(); }

  Result<void> SaveSession(const SessionRecord&) override { return Refused(); }
  Result<std::optional<SessionRecord>> FindSession(const std::string& sessionId) override { return inner_->FindSession(sessionId); }
  Result<void> DeleteSession(const std::string&) override { return Refused(); }

  // No key is made: a store without one cannot issue tokens while it is read-only.
  Result<std::optional<SigningKey>> CurrentSigningKey(const SigningKey*) override { return inner_->CurrentSigningKey(nullptr); }
  Result<std::optional<SigningKey>> FindSigningKey(const std::string& keyId) override { return inner_->FindSigningKey(keyId); }

  Result<std::optional<Value>> ReadSetting(const std::string& key) override { return inner_->ReadSetting(key); }
  Result<void> WriteSetting(const std::string&, const Value&) override { return Refused(); }

 private:
  static Error Refused() { return MakeError(ErrorCode::FailedPrecondition, "the store is open read-only"); }

  std::unique_ptr<Storage> inner_;
};

}  // namespace backend::service
