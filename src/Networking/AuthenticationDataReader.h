#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/AuthenticationData.h"

namespace backend {
class Backend;
}

// The server's side of "who is this user": verifies an ID token with the backend (signature,
// expiry, the account still exists) and reads the user's stored records as the service. The
// user id comes from the verified token alone; every other field of the answer comes from
// users/{uid}/states/editable and users/{uid}/states/readonly.
class AuthenticationDataReader {
 public:
  enum class Failure {
    None,
    // The token is malformed, forged, expired or names no account.
    InvalidToken,
    // The user's stored records are missing.
    MissingRecords,
    // The backend could not answer.
    ReadFailed,
  };
  struct Outcome {
    Failure failure = Failure::None;
    AuthenticationData data;
    // Why it failed, for the log; never the token itself.
    std::string detail;
  };

  explicit AuthenticationDataReader(std::shared_ptr<backend::Backend> backend) : backend_(std::move(backend)) {}

  // Calls `done` once, on the main thread in a later frame.
  void Read(const std::string& idToken, std::function<void(const Outcome&)> done) const;

 private:
  static void ReadRecords(const std::shared_ptr<backend::Backend>& backend, const std::string& userId,
                          std::function<void(const Outcome&)> done);

  std::shared_ptr<backend::Backend> backend_;
};
