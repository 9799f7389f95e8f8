/*
 * Wraps a real storage and injects faults that a test can switch while the storage is in use.
 * Calls go straight to the inner storage, except that reads and queries fail while a shared flag
 * is set, and the first answer to each marked commit can be replaced by an error after the inner
 * storage has run it. The switches are held by shared pointer, so the test keeps its own copy
 * after handing the wrapper over.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "backend/Storage.h"

namespace backendtest {

// Marked commits whose first answer is lost while `armed`: each one's first try is applied,
// then held for `delay` (past the caller's timeout, say) and reported as a fault of the
// storage, as if the service's reply never reached its caller. Its repeats are answered.
struct LostAnswers {
  // Atomic because commits read it without taking the mutex; once it is false, answers pass
  // through unchanged.
  std::atomic<bool> armed{true};
  // Read without the mutex, so set it before the commits begin.
  std::chrono::milliseconds delay{0};
  std::mutex mutex;
  // Keys of the marks whose answer was already lost, guarded by the mutex. They are never removed
  // here, so a key loses one answer at most.
  std::set<std::string> seen;
  // Raised before the delay starts, so a test can see a loss while the caller is still waiting for
  // its answer.
  std::atomic<int> lost{0};
};

// A storage that passes everything to a real one, and fails reads and queries while
// `failReads` is set, and loses answers as `lostAnswers` says.
class FaultyStorage : public backend::Storage {
 public:
  // failReads is dereferenced at every read and must not be null; a null lostAnswers means that no
  // answer is lost.
  FaultyStorage(std::unique_ptr<backend::Storage> inner, std::shared_ptr<std::atomic<bool>> failReads,
                std::shared_ptr<LostAnswers> lostAnswers = nullptr)
      : inner_(std::move(inner)), failReads_(std::move(failReads)), lostAnswers_(std::move(lostAnswers)) {}

  backend::Result<void> Open() override { return inner_->Open(); }
  backend::Result<std::optional<backend::StoredDocument>> ReadDocument(const backend::ResourcePath& path) override {
    // The flag is looked at on each call, so setting or clearing it takes effect from the next
    // read; the inner storage is not reached while it is set.
    if (*failReads_) return Fault();
    return inner_->ReadDocument(path);
  }
  backend::Result<std::vector<backend::StoredDocument>> RunQuery(const backend::QuerySpec& query) override {
    if (*failReads_) return Fault();
    return inner_->RunQuery(query);
  }
  backend::Result<void> Commit(const std::vector<backend::WriteOperation>& writes) override { return inner_->Commit(writes); }
  backend::Result<void> CommitMarked(const std::vector<backend::WriteOperation>& writes, const backend::CommitMark& mark) override {
    // The inner commit runs before anything is injected, so the error below does not mean that the
    // writes were not applied. If the inner commit fails on a first try, its own error is replaced
    // too.
    auto done = inner_->CommitMarked(writes, mark);
    if (lostAnswers_ == nullptr || !lostAnswers_->armed) return done;
    {
      // The lock covers only the set and is released before the sleep, so one delayed commit does
      // not hold up others. Inserting tells a first try from a repeat: the first try with a key
      // gets Unavailable, the second finds the key there and gets the inner storage's answer.
      std::lock_guard lock(lostAnswers_->mutex);
      if (!lostAnswers_->seen.insert(mark.key).second) return done;
    }
    ++lostAnswers_->lost;
    std::this_thread::sleep_for(lostAnswers_->delay);
    return backend::MakeError(backend::ErrorCode::Unavailable, "injected: the answer was lost");
  }
  backend::Result<std::map<std::string, std::uint64_t>> CollectionVersions(const std::vector<std::string>& collections) override {
    return inner_->CollectionVersions(collections);
  }
  backend::Result<bool> ChangedElsewhere() override { return inner_->ChangedElsewhere(); }
  backend::Result<void> EnsureCompositeIndex(const backend::CompositeIndex& index) override { return inner_->EnsureCompositeIndex(index); }
  backend::Result<void> CreateAccount(const backend::AccountRecord& account, const std::vector<backend::WriteOperation>& documents) override {
    return inner_->CreateAccount(account, documents);
  }
  backend::Result<std::optional<backend::AccountRecord>> FindAccountByEmail(const std::string& email) override {
    return inner_->FindAccountByEmail(email);
  }
  backend::Result<std::optional<backend::AccountRecord>> FindAccountById(const std::string& userId) override {
    return inner_->FindAccountById(userId);
  }
  backend::Result<std::vector<backend::AccountRecord>> ListAccounts() override { return inner_->ListAccounts(); }
  backend::Result<void> SaveSession(const backend::SessionRecord& session) override { return inner_->SaveSession(session); }
  backend::Result<std::optional<backend::SessionRecord>> FindSession(const std::string& sessionId) override {
    return inner_->FindSession(sessionId);
  }
  backend::Result<void> DeleteSession(const std::string& sessionId) override { return inner_->DeleteSession(sessionId); }
  backend::Result<std::optional<backend::SigningKey>> CurrentSigningKey(const backend::SigningKey* create) override {
    return inner_->CurrentSigningKey(create);
  }
  backend::Result<std::optional<backend::SigningKey>> FindSigningKey(const std::string& keyId) override {
    return inner_->FindSigningKey(keyId);
  }
  backend::Result<std::optional<backend::Value>> ReadSetting(const std::string& key) override { return inner_->ReadSetting(key); }
  backend::Result<void> WriteSetting(const std::string& key, const backend::Value& value) override {
    return inner_->WriteSetting(key, value);
  }

 private:
  // ListenerTest looks for this text in the listener's error, so the two have to change together.
  static backend::Error Fault() { return backend::MakeError(backend::ErrorCode::Unavailable, "injected read fault"); }

  std::unique_ptr<backend::Storage> inner_;
  std::shared_ptr<std::atomic<bool>> failReads_;
  std::shared_ptr<LostAnswers> lostAnswers_;
};

}  // namespace backendtest
