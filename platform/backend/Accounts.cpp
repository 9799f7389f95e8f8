/*
 * Runs sign-in and registration on a call thread and applies their outcome on the main thread.
 * Both go through Request, which posts the service call and then queues a second step where Adopt
 * replaces the current session before the task completes. Sign-out works the other way round: the
 * local session ends first and the service call follows.
 */
#include "backend/Accounts.h"

#include "backend/BackendCore.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

template <class Work>
tasks::Task<std::shared_ptr<UserSession>> Accounts::Request(Work work) {
  tasks::TaskCompletionSource<std::shared_ptr<UserSession>> source;
  if (const auto& error = core_->configurationError()) return tasks::Task<std::shared_ptr<UserSession>>::FromError(error->Message());
  // The scope orders this call with every other one, so calls posted earlier have ended before the
  // caller changes and later ones wait for it. The job holds this object weakly, so a pending
  // request does not keep it alive.
  core_->Post(CallScope::Everything(), [raw = core_.get(), source, self = weak_from_this(), work = std::move(work)]() mutable {
    auto outcome = work(*raw->client());
    // Ticks within the same job, so the listeners meet the new caller before any later call
    // starts.
    raw->listeners()->Tick();
    raw->mainThread()->Post([source, self, outcome = std::move(outcome)]() mutable {
      auto accounts = self.lock();
      // A failed call leaves the current session as it was.
      if (!outcome) {
        source.SetError(outcome.error().Message());
      } else if (accounts == nullptr) {
        source.SetCanceled();
      } else {
        source.SetResult(accounts->Adopt(outcome.value()));
      }
    });
  });
  return source.task();
}

tasks::Task<std::shared_ptr<UserSession>> Accounts::SignIn(const std::string& email, const std::string& password) {
  return Request([email, password](ServiceClient& client) { return client.SignIn(email, password); });
}

tasks::Task<std::shared_ptr<UserSession>> Accounts::CreateAccount(const std::string& email, const std::string& password) {
  return Request([email, password](ServiceClient& client) { return client.Register(email, password); });
}

std::shared_ptr<UserSession> Accounts::Adopt(const AccountService::SignedIn& signedIn) {
  // The call thread has made the new session the caller already (and ended the old one).
  if (current_ != nullptr) current_->Invalidate();
  current_ = std::make_shared<UserSession>(core_, signedIn.userId, signedIn.email, signedIn.sessionId);
  // This only queues the event, so Request can complete its task before the handlers run.
  RaiseChanged();
  return current_;
}

void Accounts::SignOut() {
  if (current_ == nullptr) return;
  current_->Invalidate();
  if (core_->client() != nullptr) {
    core_->Post(CallScope::Everything(), [raw = core_.get()] {
      raw->client()->SignOut();
      raw->listeners()->Tick();
    });
  }
  current_.reset();
  RaiseChanged();
}

void Accounts::RaiseChanged() {
  core_->mainThread()->Post([self = weak_from_this()] {
    if (auto accounts = self.lock()) accounts->stateChanged_.Raise();
  });
}

}  // namespace backend
