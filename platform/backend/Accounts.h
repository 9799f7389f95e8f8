#pragma once

#include <memory>
#include <string>

#include "backend/AccountService.h"
#include "backend/ServiceClient.h"
#include "backend/UserSession.h"
#include "engine/Event.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// E-mail and password accounts of an opened backend, as the client sees them: the signed-in
// user, sign-in, registration (which signs the new user in) and sign-out. The sign-in (the
// service's session id and secret) is kept in the client's profile directory and comes back
// at the next start. Main thread only.
class Accounts : public std::enable_shared_from_this<Accounts> {
 public:
  explicit Accounts(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {}

  // The signed-in user, or null.
  const std::shared_ptr<UserSession>& currentUser() const { return current_; }
  // Raised on the main thread after the signed-in user changed, never inside the call that
  // changed it; handlers read currentUser().
  engine::Event<>& stateChanged() { return stateChanged_; }

  // Fails with "Unauthenticated: wrong e-mail or password" for an unknown e-mail or a wrong
  // password. The task completes after currentUser() has become the new user.
  tasks::Task<std::shared_ptr<UserSession>> SignIn(const std::string& email, const std::string& password);
  // Fails with "Already exists: ..." for an e-mail in use, "Invalid argument: ..." for a bad
  // e-mail or a password shorter than 6 characters.
  tasks::Task<std::shared_ptr<UserSession>> CreateAccount(const std::string& email, const std::string& password);
  // Signs out at once (currentUser() is null on return) and forgets the kept sign-in.
  void SignOut();

  // Makes a sign-in the current one (the start-up's restored sign-in, and every request above).
  std::shared_ptr<UserSession> Adopt(const AccountService::SignedIn& signedIn);

 private:
  template <class Work>
  tasks::Task<std::shared_ptr<UserSession>> Request(Work work);
  void RaiseChanged();

  std::shared_ptr<BackendCore> core_;
  std::shared_ptr<UserSession> current_;
  engine::Event<> stateChanged_;
};

}  // namespace backend
