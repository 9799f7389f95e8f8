/*
 * Matches an HTTP call to its route, runs it on the engine and hands a JSON answer to the respond
 * callback. Status, keys and the account calls are served without the authorization header; the
 * other routes first have the engine turn that header into an identity. Most calls finish on the
 * storage thread, but sign-in and sign-up hop to the hashing thread for the password work and back
 * to the storage thread for the rest. Those steps capture the router, so it must outlive them.
 */
#include "backend/service/ServiceRouter.h"

#include "backend/EmailAddress.h"
#include "backend/UrlPath.h"
#include "backend/WireFormat.h"
#include "engine/Log.h"

namespace backend::service {

namespace {

using Json = nlohmann::json;

HttpAnswer Ok(const Json& body) { return HttpAnswer{200, body.dump()}; }
HttpAnswer Failed(const Error& error) { return HttpAnswer{WireFormat::HttpStatusOf(error.code), WireFormat::ErrorToJson(error).dump()}; }
// Built by hand because Failed takes the status from the error code, and this answer must be 429.
HttpAnswer TooMany() {
  return HttpAnswer{429, WireFormat::ErrorToJson(MakeError(ErrorCode::Unavailable, "too many sign-in attempts; try again later")).dump()};
}

template <class T>
HttpAnswer Answer(const Result<T>& result) {
  if (!result) return Failed(result.error());
  return Ok(result.value());
}

Json SignedInJson(const AccountService::SignedIn& signedIn, const std::string& token) {
  return Json{{"userId", signedIn.userId},       {"email", signedIn.email}, {"sessionId", signedIn.sessionId},
              {"sessionSecret", signedIn.sessionSecret}, {"idToken", token}};
}

// The route without its query string.
std::string RouteOf(const std::string& target) { return target.substr(0, target.find('?')); }

// With start position 0, rfind can match only at the beginning and does not search the rest of the
// text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

Error NoSuchCall() { return MakeError(ErrorCode::NotFound, "no such call"); }

}  // namespace

// The hash for unknown e-mails is made once, at the configured cost, so checking it takes about as
// long as checking an account hashed at that cost. The two limiters share a window length but
// count apart.
ServiceRouter::ServiceRouter(ServiceEngine& engine, const ServiceSettings& settings, Hop toHasher, Hop toStorage)
    : engine_(engine),
      settings_(settings),
      toHasher_(std::move(toHasher)),
      toStorage_(std::move(toStorage)),
      perAccount_(settings.limits.signInsPerAccount, settings.limits.signInWindow),
      perAddress_(settings.limits.signInsPerAddress, settings.limits.signInWindow),
      unknownHash_(PasswordHasher::Hash("not anybody's password", settings.passwordCost).value()) {}

void ServiceRouter::LogRefusal(const std::string& peer, const std::string& what, const Error& error) {
  engine::Log::Warning("Backend service: " + peer + " " + what + " refused: " + error.Message());
}

// Wraps the callback so that refusals are logged just before they are sent. The peer, method and
// route are copied, since the answer may come after the call object is gone; the query string is
// left out of the log.
ServiceRouter::Respond ServiceRouter::Answering(const HttpCall& call, Respond respond) const {
  if (!settings_.logRefusals) return respond;
  return [respond = std::move(respond), peer = call.peer, what = call.method + " " + RouteOf(call.target)](HttpAnswer answer) {
    if (answer.status >= 400) {
      // Only the finished answer reaches this point, so the error is read back from its body. If
      // that does not parse, the log entry is made from the status and null JSON.
      auto json = WireFormat::Parse(answer.body);
      LogRefusal(peer, what + " (" + std::to_string(answer.status) + ")", WireFormat::ErrorFromJson(json ? json.value() : Json(), answer.status));
    }
    respond(std::move(answer));
  };
}

// Sign-in and sign-up draw on the same limits. The address is asked first, and if it is refused
// the account limiter is not asked, so a blocked address does not use up an account's attempts.
// Spellings of an e-mail that normalize alike share one count.
bool ServiceRouter::AllowSignIn(const HttpCall& call, const std::string& email) {
  const auto now = SignInLimiter::Clock::now();
  return perAddress_.Allow(call.peer, now) && perAccount_.Allow(EmailAddress::Normalize(email), now);
}

// The order of the routes matters. Sign-in and sign-up must come before the "/v1/accounts/"
// prefix, which would otherwise send them to Sessions, and the routes that need an identity must
// stay below Authenticate. Each path ends in one answer.
void ServiceRouter::Handle(const HttpCall& call, Respond plainRespond) {
  Respond respond = Answering(call, std::move(plainRespond));
  const std::string route = RouteOf(call.target);
  Json body = Json::object();
  // An empty body counts as an empty object, so later field lookups simply find nothing. A
  // malformed one is refused before the route is looked at, even on a GET.
  if (!call.body.empty()) {
    auto parsed = WireFormat::Parse(call.body);
    if (!parsed) return respond(Failed(parsed.error()));
    body = std::move(parsed.value());
  }

  if (call.method == "GET" && route == "/v1/status") return respond(Ok(Json{{"status", "ok"}}));
  if (call.method == "GET" && route == "/v1/keys") return respond(Answer(engine_.PublicKeys()));
  if (call.method == "POST" && route == "/v1/accounts/signin") return SignIn(call, body, std::move(respond));
  if (call.method == "POST" && route == "/v1/accounts/signup") return SignUp(call, body, std::move(respond));
  // These calls prove themselves with the session id and secret in the body, not with the header.
  if (call.method == "POST" && StartsWith(route, "/v1/accounts/")) return respond(Answer(Sessions(route, body)));

  // A caller without a header passes as anonymous and is left to the access rules. A bad header is
  // refused here, even when the route does not exist.
  auto caller = engine_.Authenticate(call.authorization);
  if (!caller) return respond(Failed(caller.error()));
  const Identity& identity = caller.value().identity;

  if (call.method == "GET" && StartsWith(route, "/v1/documents/")) {
    // Cutting off the prefix turns "/v1/documents/users/7" into "users/7". Text that cannot be
    // decoded and a decoded path that breaks the path rules are answered separately, the second
    // with the path's own error.
    const auto path = UrlPath::Decode(route.substr(std::string("/v1/documents/").size()));
    if (!path) return respond(Failed(MakeError(ErrorCode::InvalidArgument, "the document path is not readable")));
    if (!path->valid()) return respond(Failed(*path->error()));
    return respond(Answer(engine_.Read(identity, *path)));
  }
  if (call.method == "POST" && route == "/v1/query") {
    auto query = WireFormat::QueryFromJson(body);
    if (!query) return respond(Failed(query.error()));
    return respond(Answer(engine_.RunQuery(identity, query.value())));
  }
  if (call.method == "POST" && route == "/v1/commit") {
    auto writes = WireFormat::WritesFromJson(body);
    if (!writes) return respond(Failed(writes.error()));
    std::optional<std::string> commitId;
    // The id is optional, but one that cannot be read fails the call; committing without it would
    // drop the protection against a repeated commit.
    if (body.contains("commitId")) {
      auto id = WireFormat::Text(body, "commitId");
      if (!id) return respond(Failed(id.error()));
      commitId = std::move(id.value());
    }
    auto committed = engine_.Commit(identity, writes.value(), commitId);
    return respond(committed ? Ok(Json::object()) : Failed(committed.error()));
  }
  if (StartsWith(route, "/v1/admin/")) {
    // This is the one check for all admin routes, as Admin does not look at the identity. A new
    // admin route belongs under this prefix.
    if (identity.kind != Identity::Kind::Service) {
      return respond(Failed(MakeError(ErrorCode::PermissionDenied, "account administration needs the service identity")));
    }
    return respond(Answer(Admin(call.method, route, body)));
  }
  respond(Failed(NoSuchCall()));
}

void ServiceRouter::SignIn(const HttpCall& call, const Json& body, Respond respond) {
  auto email = WireFormat::Text(body, "email");
  auto password = WireFormat::Text(body, "password");
  if (!email || !password) return respond(Failed(!email ? email.error() : password.error()));
  // Asked before the lookup and the hashing, so a refused attempt costs neither.
  if (!AllowSignIn(call, email.value())) return respond(TooMany());
  auto account = engine_.accounts().FindByEmail(email.value());
  if (!account) return respond(Failed(account.error()));
  // The hash is checked on the hashing thread, and for an unknown e-mail too, so neither the
  // storage's other callers nor the answer's timing tell whether the account exists.
  toHasher_([this, account = account.value(), password = password.value(), respond = std::move(respond)]() mutable {
    // Verify stands on the left of && so that it runs for an unknown e-mail too. The test on the
    // right then keeps a password that happens to match unknownHash_ from signing anybody in.
    const bool verified = PasswordHasher::Verify(account ? account->passwordHash : unknownHash_, password) && account.has_value();
    toStorage_([this, account = std::move(account), verified, respond = std::move(respond)] {
      if (!verified) return respond(Failed(AccountService::WrongCredentials()));
      // `verified` is true only when there is an account, so the dereference holds.
      auto session = engine_.accounts().StartSession(*account);
      if (!session) return respond(Failed(session.error()));
      auto token = engine_.accounts().IssueToken(session.value().userId);
      if (!token) return respond(Failed(token.error()));
      respond(Ok(SignedInJson(session.value(), token.value())));
    });
  });
}

void ServiceRouter::SignUp(const HttpCall& call, const Json& body, Respond respond) {
  auto email = WireFormat::Text(body, "email");
  auto password = WireFormat::Text(body, "password");
  if (!email || !password) return respond(Failed(!email ? email.error() : password.error()));
  if (!AllowSignIn(call, email.value())) return respond(TooMany());
  // Refuses an unacceptable e-mail or password before any time goes into hashing.
  auto normalized = AccountService::CheckNewAccount(email.value(), password.value());
  if (!normalized) return respond(Failed(normalized.error()));
  // The cost is read here, on the storage thread, because the engine must not be touched from the
  // hashing thread.
  toHasher_([this, normalized = normalized.value(), password = password.value(), cost = engine_.accounts().cost(),
             respond = std::move(respond)]() mutable {
    auto hash = PasswordHasher::Hash(password, cost);
    toStorage_([this, normalized, hash = std::move(hash), respond = std::move(respond)] {
      if (!hash) return respond(Failed(hash.error()));
      // The earlier check does not look in the storage, so an e-mail that is already taken shows
      // up only here, including one taken while the hash was being made.
      auto created = engine_.accounts().CreateAccount(normalized, hash.value(), true);
      if (!created) return respond(Failed(created.error()));
      // Creating an account can store documents along with it, so the hub is told just as after a
      // commit.
      engine_.hub().NoteLocalWrite();
      auto token = engine_.accounts().IssueToken(created.value().userId);
      if (!token) return respond(Failed(token.error()));
      respond(Ok(SignedInJson(created.value(), token.value())));
    });
  });
}

// The id and secret are asked for before the route is compared, so an unknown account route
// without them gets InvalidArgument, not NotFound.
Result<Json> ServiceRouter::Sessions(const std::string& route, const Json& body) {
  auto sessionId = WireFormat::Text(body, "sessionId");
  auto secret = WireFormat::Text(body, "sessionSecret");
  if (!sessionId || !secret) return MakeError(ErrorCode::InvalidArgument, "a session call needs \"sessionId\" and \"sessionSecret\"");
  if (route == "/v1/accounts/token") {
    auto session = engine_.accounts().Resume(sessionId.value(), secret.value());
    if (!session) return session.error();
    // The token is issued for the user the session belongs to; no user id is taken from the body.
    auto token = engine_.accounts().IssueToken(session.value().userId);
    if (!token) return token.error();
    return Json{{"userId", session.value().userId}, {"email", session.value().email}, {"idToken", token.value()}};
  }
  if (route == "/v1/accounts/signout") {
    auto ended = engine_.accounts().EndSession(sessionId.value(), secret.value());
    if (!ended) return ended.error();
    return Json::object();
  }
  return NoSuchCall();
}

// Expects that Handle has already required the service identity. Route and method must both match,
// so a known route with another method, such as DELETE on "/v1/admin/accounts", ends in NotFound.
Result<Json> ServiceRouter::Admin(const std::string& method, const std::string& route, const Json& body) {
  if (route == "/v1/admin/accounts" && method == "POST") {
    auto email = WireFormat::Text(body, "email");
    auto password = WireFormat::Text(body, "password");
    if (!email || !password) return !email ? email.error() : password.error();
    // Runs wholly on the storage thread, without SignUp's hop to the hashing thread, so other
    // storage work waits until it is done.
    auto created = engine_.accounts().Register(email.value(), password.value(), false);
    if (!created) return created.error();
    engine_.hub().NoteLocalWrite();
    return Json{{"userId", created.value().userId}};
  }
  if (route == "/v1/admin/accounts" && method == "GET") {
    auto accounts = engine_.ListAccounts();
    if (!accounts) return accounts.error();
    Json list = Json::array();
    for (const AccountInfo& account : accounts.value()) list.push_back(Json{{"userId", account.userId}, {"email", account.email}});
    return Json{{"accounts", std::move(list)}};
  }
  if (route == "/v1/admin/accounts/find" && method == "POST") {
    auto email = WireFormat::Text(body, "email");
    if (!email) return email.error();
    auto account = engine_.accounts().FindByEmail(email.value());
    if (!account) return account.error();
    // An unknown e-mail is a normal result here: the call succeeds with a null account.
    if (!account.value()) return Json{{"account", nullptr}};
    return Json{{"account", {{"userId", account.value()->userId}, {"email", account.value()->email}}}};
  }
  if (route == "/v1/admin/starting-balance" && method == "GET") {
    auto balance = engine_.accounts().StartingBalance();
    if (!balance) return balance.error();
    return Json{{"value", balance.value()}};
  }
  if (route == "/v1/admin/starting-balance" && method == "PUT") {
    // `contains` must come first, because operator[] on a const JSON object may not be given a
    // missing key. The type test refuses 1.5 and "10", so the conversion below does not cut off a
    // fraction.
    if (!body.contains("value") || !body["value"].is_number_integer()) return MakeError(ErrorCode::InvalidArgument, "\"value\" must be a whole number");
    auto written = engine_.SetStartingBalance(body["value"].get<std::int64_t>());
    if (!written) return written.error();
    return Json::object();
  }
  if (route == "/v1/admin/credentials" && method == "POST") {
    auto id = WireFormat::Text(body, "id");
    auto name = WireFormat::Text(body, "name");
    // The hash is what gets registered; the secret itself is not asked for.
    auto hash = WireFormat::Text(body, "hash");
    if (!id || !name || !hash) return MakeError(ErrorCode::InvalidArgument, "a credential needs \"id\", \"name\" and \"hash\"");
    auto added = engine_.AddCredential(id.value(), name.value(), hash.value());
    if (!added) return added.error();
    return Json::object();
  }
  if (route == "/v1/admin/credentials" && method == "GET") {
    auto list = engine_.ListCredentials();
    if (!list) return list.error();
    Json entries = Json::array();
    for (const CredentialInfo& credential : list.value()) {
      // The stored hash is left out of the list.
      entries.push_back(Json{{"id", credential.id}, {"name", credential.name}, {"created", credential.createdMicros}});
    }
    return Json{{"credentials", std::move(entries)}};
  }
  if (StartsWith(route, "/v1/admin/credentials/") && method == "DELETE") {
    const auto path = UrlPath::Decode(route.substr(std::string("/v1/admin/credentials/").size()));
    // Exactly one segment is allowed: "abc" names a credential, while "abc/def" is refused.
    if (!path || !path->valid() || path->segments().size() != 1) return MakeError(ErrorCode::InvalidArgument, "not a credential id");
    auto removed = engine_.RemoveCredential(path->segments()[0]);
    if (!removed) return removed.error();
    return Json::object();
  }
  return NoSuchCall();
}

}  // namespace backend::service
