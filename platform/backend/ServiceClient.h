#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/AccountInfo.h"
#include "backend/AccountService.h"
#include "backend/Clock.h"
#include "backend/Document.h"
#include "backend/HttpsCallerPool.h"
#include "backend/IdTokenCodec.h"
#include "backend/QueryResult.h"
#include "backend/SessionFile.h"

namespace backend {

// The calls of one process to the backend service, as this process's caller: the service
// credential, or the signed-in user's ID token (kept fresh from the session, which is kept in
// the profile's session file), or nobody. Calls may run on several threads at once, each over a
// kept-alive connection of its own; the sign-in calls (Restore, SignIn, Register, SignOut) are
// made while no other call runs (see CallScope::Everything).
class ServiceClient {
 public:
  using Json = nlohmann::json;

  ServiceClient(ServiceEndpoint endpoint, std::chrono::milliseconds timeout, std::string credential, SessionFile sessionFile, Clock clock);

  // The service answers (one attempt, not waiting for a restart).
  Result<void> CheckService();
  // The sign-in kept in the profile, when the service still knows it; nothing otherwise.
  std::optional<AccountService::SignedIn> Restore();
  Result<AccountService::SignedIn> SignIn(const std::string& email, const std::string& password);
  Result<AccountService::SignedIn> Register(const std::string& email, const std::string& password);
  // Ends the session on the service (as far as it can be reached) and forgets it here.
  void SignOut();
  // The signed-in user's ID token; `forceRefresh` always asks the service for a new one.
  Result<std::string> IdToken(bool forceRefresh);
  // The Authorization header of a call made now (a fresh token is fetched when due).
  Result<std::string> Authorization();

  Result<Document> Get(const ResourcePath& path);
  Result<QueryResult> RunQuery(const QuerySpec& query);
  // With a commit id, the service applies the commit once however often it is sent, so a
  // commit whose answer was lost may be sent again with the same id.
  Result<void> Commit(const std::vector<WriteOperation>& writes, const std::string& commitId = {});

  // Service calls.
  Result<std::string> CreateAccount(const std::string& email, const std::string& password);
  Result<std::vector<AccountInfo>> ListAccounts();
  Result<std::optional<AccountInfo>> FindAccount(const std::string& email);
  Result<std::int64_t> StartingBalance();
  Result<void> SetStartingBalance(std::int64_t balance);
  // Makes a new service credential: its secret, which leaves this process only as a hash.
  Result<std::string> IssueCredential(const std::string& name);
  Result<std::vector<CredentialInfo>> ListCredentials();
  Result<void> RevokeCredential(const std::string& id);
  // Checks a user's token offline against the service's public keys (fetched once, and again
  // for a key id not seen yet, at most every few seconds).
  Result<TokenClaims> VerifyIdToken(const std::string& token);

  const ServiceEndpoint& endpoint() const { return http_.endpoint(); }
  bool isService() const { return !credential_.empty(); }

 private:
  // A JSON call; an answer other than 2xx becomes the service's error.
  Result<Json> Call(const std::string& method, const std::string& target, const Json* body, bool authorize, bool retryable,
                    bool patient = true);
  Result<AccountService::SignedIn> Adopt(const Json& reply);
  Result<void> FetchKeys();
  std::int64_t NowSeconds() const;

  std::optional<AccountService::SignedIn> CurrentSession();

  HttpsCallerPool http_;
  std::string credential_;
  SessionFile sessionFile_;
  Clock clock_;
  std::mutex sessionMutex_;  // the session and its token; held through a token refresh
  std::optional<AccountService::SignedIn> session_;
  std::string token_;
  std::int64_t tokenExpiresAt_ = 0;
  std::mutex keysMutex_;  // the keys; held through a fetch of them
  std::map<std::string, std::vector<unsigned char>> publicKeys_;
  std::optional<std::chrono::steady_clock::time_point> keysFetchedAt_;
};

}  // namespace backend
