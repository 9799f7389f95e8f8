#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChipAudit.h"

class FramePump;
class LoadBackend;

// The load run's store: swara tables spread over the run's table servers and six users for
// each, with an ID token per user for the handshake. Accounts are made by the service with the
// cheapest password hash (their passwords only matter for minting the tokens) and a starting
// balance no run can spend.
class LoadStore {
 public:
  struct User {
    std::string email;
    std::string userId;
    std::string idToken;
  };
  struct Table {
    std::string id;
    std::size_t server = 0;  // index into the server ids given to Create
  };

  LoadStore(const LoadBackend& backend, FramePump& pump) : backend_(backend), pump_(pump) {}

  // Creates `tables` tables, the t-th assigned to serverIds[t % size], and their users; an
  // error text, or empty.
  std::string Create(int tables, const std::vector<std::string>& serverIds);
  // Signs every user in once, for a token valid an hour; an error text, or empty.
  std::string MintTokens();
  // Marks the tables of a server that has stopped as waiting to be opened again, so that its
  // next start hosts them; an error text, or empty.
  std::string Reopen(std::size_t server);
  // Reads every account and table (every table closed).
  ChipAudit Audit();

  const std::vector<Table>& tables() const { return tables_; }
  const std::vector<User>& users() const { return users_; }

  static constexpr int kPlayersPerTable = 6;
  static constexpr std::int64_t kStartingBalance = 1'000'000'000;

 private:
  const LoadBackend& backend_;
  FramePump& pump_;
  std::vector<Table> tables_;
  std::vector<User> users_;
};
