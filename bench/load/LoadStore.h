#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FramePump;
namespace backend {
class Backend;
namespace service {
class LocalService;
}
}  // namespace backend

// The load run's data, made through the run's backend service: N swara tables assigned to the load server and six users for each,
// with an ID token per user for the handshake. Accounts are made by the service with the
// cheapest password hash (their passwords only matter for minting the tokens) and a starting
// balance no run can spend.
class LoadStore {
 public:
  struct User {
    std::string email;
    std::string userId;
    std::string idToken;
  };

  LoadStore(const backend::service::LocalService& service, FramePump& pump) : service_(service), pump_(pump) {}

  // Creates the tables and the users; an error text, or empty.
  std::string Create(int tables, const std::string& serverId);
  // Signs every user in once, for a token valid an hour; an error text, or empty.
  std::string MintTokens();

  const std::vector<std::string>& tableIds() const { return tableIds_; }
  const std::vector<User>& users() const { return users_; }

  static constexpr int kPlayersPerTable = 6;
  static constexpr std::int64_t kStartingBalance = 1'000'000'000;

 private:
  std::unique_ptr<backend::Backend> Open(bool service) const;

  const backend::service::LocalService& service_;
  FramePump& pump_;
  std::vector<std::string> tableIds_;
  std::vector<User> users_;
};
