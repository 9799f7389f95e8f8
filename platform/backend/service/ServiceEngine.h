#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/AccountInfo.h"
#include "backend/AccountService.h"
#include "backend/Identity.h"
#include "backend/ListenerHub.h"
#include "backend/Storage.h"
#include "backend/service/ServiceSettings.h"

namespace backend::service {

// Who calls, as the service has proven it: the identity the rules judge, and until when the
// proof holds (a token's expiry; none for the service and for nobody).
struct Caller {
  Identity identity;
  std::optional<std::int64_t> expiresAt;  // seconds since the epoch
};

// The service's work on its storage, judged for the caller: the one place where the access
// rules are applied and where service credentials are checked. Runs on the storage's thread.
class ServiceEngine {
 public:
  using Json = nlohmann::json;
  static constexpr const char* kCredentialsSetting = "service_credentials";

  ServiceEngine(Storage& storage, const ServiceSettings& settings, ListenerHub::Deliver deliver);

  // Opens the storage and declares the composite indexes.
  Result<void> Open();
  // `authorization` is the header's value: "Bearer <ID token>", "Service <credential>", or empty.
  Result<Caller> Authenticate(const std::string& authorization);

  Result<Json> Read(const Identity& caller, const ResourcePath& path);
  Result<Json> RunQuery(const Identity& caller, const QuerySpec& query);
  // With a commit id (the caller's, 1 to 64 letters, digits, '-' or '_'), a commit the caller
  // made before under that id is not applied again: it gets the first answer.
  Result<void> Commit(const Identity& caller, const std::vector<WriteOperation>& writes, const std::optional<std::string>& commitId = std::nullopt);

  AccountService& accounts() { return accounts_; }
  Result<Json> PublicKeys();
  Result<std::vector<AccountInfo>> ListAccounts();
  Result<void> SetStartingBalance(std::int64_t balance);
  // Credentials: id, name and the secret's hash.
  Result<void> AddCredential(const std::string& id, const std::string& name, const std::string& secretHash);
  Result<std::vector<CredentialInfo>> ListCredentials();
  Result<void> RemoveCredential(const std::string& id);
  // Makes a credential here, where the storage is (the first one, before any caller can
  // issue more): its whole text.
  Result<std::string> IssueCredential(const std::string& name);

  ListenerHub& hub() { return hub_; }
  std::int64_t NowSeconds() const;

 private:
  Result<Map> Credentials();

  Storage& storage_;
  const ServiceSettings& settings_;
  AccountService accounts_;
  ListenerHub hub_;
};

}  // namespace backend::service
