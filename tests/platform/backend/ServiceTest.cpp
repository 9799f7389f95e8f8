/*
 * Tests a running service over HTTPS, mostly with raw requests whose credentials and JSON bodies
 * are written by hand, and with library clients for setup, listeners and sign-ins. The raw calls
 * of a test share one caller, created on first use. Tests that need other limits or another
 * storage stop the service, change its settings or factory, and start it again. Token expiry and
 * the keeping of commit ids are reached by advancing the test clock, while idle connections and
 * waiting calls need real sleeps.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "BackendTestSupport.h"
#include "backend/HttpsCaller.h"
#include "backend/IdTokenCodec.h"
#include "backend/ServiceCredential.h"
#include "backend/service/ReadOnlyStorage.h"
#include "engine/Log.h"

// POSIX leaves the declaration of this variable to the program; it is handed to posix_spawn so
// that the child gets the same environment.
extern char** environ;

namespace {

using namespace backend;
using namespace std::chrono_literals;

// The service as callers that do not use the backend library see it: raw HTTPS calls.
class ServiceTest : public backendtest::BackendTest {
 protected:
  HttpsCaller::Reply Call(const std::string& method, const std::string& target, const std::string& body = "", const std::string& auth = "") {
    auto reply = Raw().Call(method, target, body, auth, true);
    // An ASSERT cannot be used in a function that returns a value, so a failed transfer is
    // recorded here and an empty reply goes back for the caller's own status check.
    EXPECT_TRUE(reply) << reply.error().Message();
    return reply ? reply.value() : HttpsCaller::Reply{};
  }
  HttpsCaller& Raw() {
    // Built on the first call and then kept, so a later call can go over the connection an earlier
    // one left open. The idle close test depends on this.
    if (!raw_) raw_ = std::make_unique<HttpsCaller>(ServiceEndpoint::Parse(access.url, access.fingerprint, "").value(), 5s);
    return *raw_;
  }
  std::string ServiceAuth() const { return "Service " + access.credential; }
  // Signs a new user in through the API; its ID token.
  std::string UserToken(Backend& client, const std::string& email) {
    auto user = Await(client.accounts().CreateAccount(email, "secret1"));
    EXPECT_TRUE(user.IsCompletedSuccessfully()) << user.Error();
    return Await(user.Result()->RequestIdToken()).Result();
  }
  void RestartWith(const std::function<void(service::ServiceSettings&)>& change) {
    // The settings are edited between Stop and Start, so the new limits hold from the first
    // request the restarted service takes.
    service.Stop();
    change(service.settings());
    service.Start();
  }

  std::unique_ptr<HttpsCaller> raw_;
};

TEST_F(ServiceTest, OnlyATokenOfThisServiceOrAKnownCredentialProvesTheCaller) {
  auto client = OpenClient();
  const std::string token = UserToken(*client, "anna@example.com");
  const std::string me = IdTokenCodec::ReadClaims(token).value().userId;
  const std::string readonly = "/v1/documents/users/" + me + "/states/readonly";
  // The control case: this path answers 200 to the genuine token, so each 401 below is due to the
  // authorization value and not to the request.
  EXPECT_EQ(Call("GET", readonly, "", "Bearer " + token).status, 200);

  auto claims = IdTokenCodec::ReadClaims(token).value();
  SigningKey forgery = IdTokenCodec::NewKey();
  // Gives the new key the id of the real one, so this forgery cannot be spotted by an unknown key
  // id, only by its signature.
  forgery.keyId = claims.keyId;
  auto later = claims;
  // Moving both times back by two hours keeps the token's lifetime but puts its expiry in the
  // past.
  later.issuedAt -= 7200;
  later.expiresAt -= 7200;
  const auto issuedLongAgo = IdTokenCodec::Sign(later, forgery);  // and by another key
  // Keeps the id of a credential the service knows, so the refusal has to come from the secret and
  // not from a failed lookup.
  const ServiceCredential wrongSecret{ServiceCredential::Parse(access.credential)->id, "x"};
  const std::vector<std::pair<std::string, std::string>> refused{
      {"forged", "Bearer " + IdTokenCodec::Sign(claims, forgery)},
      {"other service's key", "Bearer " + IdTokenCodec::Sign(claims, IdTokenCodec::NewKey())},
      {"garbage token", "Bearer garbage"},
      {"old and forged", "Bearer " + issuedLongAgo},
      {"wrong credential secret", "Service " + wrongSecret.ToString()},
      {"unknown credential", "Service " + ServiceCredential::New().ToString()},
      {"unknown scheme", "Basic YTpi"}};
  for (const auto& [what, auth] : refused) EXPECT_EQ(Call("GET", readonly, "", auth).status, 401) << what;

  // The service's token expires with the hour.
  clock.Advance(3601s);
  EXPECT_EQ(Call("GET", readonly, "", "Bearer " + token).status, 401) << "expired";
  // The same clock step leaves the service credential valid: unlike the ID token, it is not bound
  // to the hour.
  EXPECT_EQ(Call("GET", readonly, "", ServiceAuth()).status, 200);
}

TEST_F(ServiceTest, ACredentialWritesWhatAClientMayNotAndStopsAtItsRevocation) {
  auto operatorTool = OpenService();
  const std::string issued = Await(operatorTool->admin().IssueCredential("table server")).Result();
  auto client = OpenClient();
  const std::string token = UserToken(*client, "anna@example.com");
  const std::string me = IdTokenCodec::ReadClaims(token).value().userId;
  // The last path is another user's editable document. Players may write their own, as the commit
  // id test shows, so there it is the ownership that is refused.
  const std::vector<std::string> documents{"users/" + me + "/states/readonly", "tables/t1", "servers/s1", "matches/m1",
                                           "users/someone-else/states/editable"};
  for (const std::string& path : documents) {
    // The fields list the caller among the players, so the match is refused even to somebody who
    // takes part in it.
    const std::string body = R"({"writes": [{"kind": "set", "path": ")" + path + R"(", "fields": {"balance": 5, "players": [")" + me + R"("]}}]})";
    EXPECT_EQ(Call("POST", "/v1/commit", body, "Bearer " + token).status, 403) << path;
    // The identical body now succeeds, which shows that the 403 before it was about the caller and
    // not about a malformed commit.
    EXPECT_EQ(Call("POST", "/v1/commit", body, "Service " + issued).status, 200) << path;
  }
  EXPECT_EQ(Call("GET", "/v1/admin/accounts", "", "Bearer " + token).status, 403);

  const auto listed = Await(operatorTool->admin().ListCredentials()).Result();
  ASSERT_EQ(listed.size(), 2u);  // the test's own and the new one, never with a secret
  const std::string id = ServiceCredential::Parse(issued)->id;
  ExpectOk(operatorTool->admin().RevokeCredential(id));
  // The answer is 401, not the 403 the player got on this path: after revocation the credential no
  // longer identifies a caller at all.
  EXPECT_EQ(Call("GET", "/v1/admin/accounts", "", "Service " + issued).status, 401);
}

TEST_F(ServiceTest, RequestsAreBoundedAndEachRefusalIsLoggedWithoutSecrets) {
  RestartWith([](service::ServiceSettings& settings) {
    settings.logRefusals = true;
    settings.limits.maxBodyBytes = 64 << 10;
    settings.limits.maxQueryResults = 5;
    settings.limits.maxListenersPerConnection = 3;
  });
  // Starts capturing before the first refused call, so the log checks at the end cover all the
  // refusals in this test.
  engine::LogCapture log;
  const std::string auth = ServiceAuth();
  // 100 << 10 is 102400 bytes, above the bound of 65536 set for this run.
  EXPECT_EQ(Call("POST", "/v1/commit", std::string(100 << 10, ' '), auth).status, 413);
  // These are 100 bytes of well-formed JSON, so neither the size bound nor a syntax error accounts
  // for the 400.
  EXPECT_EQ(Call("POST", "/v1/query", std::string(50, '[') + std::string(50, ']'), auth).status, 400);
  EXPECT_EQ(Call("POST", "/v1/query", "{not json", auth).status, 400);
  EXPECT_EQ(Call("GET", "/v1/nowhere", "", auth).status, 404);
  auto store = OpenService();
  auto batch = store->documents().Batch();
  // Six documents are one more than a query may return here. The unlimited read below must fail
  // rather than come back cut to five, and the same read limited to five must pass.
  for (int i = 0; i < 6; ++i) batch.Set(store->documents().DocAt("tables/t" + std::to_string(i)), {{"Order", i}});
  ExpectOk(batch.Commit());
  ExpectError(store->documents().Collection("tables").Get(), ErrorCode::InvalidArgument);
  ExpectOk(store->documents().Collection("tables").Limit(5).Get());
  std::vector<Subscription> listeners;
  for (int i = 0; i < 4; ++i) listeners.push_back(store->documents().DocAt("tables/t" + std::to_string(i)).Listen([](const Document&) {}));
  auto fourth = Await(listeners[3].finished());
  ASSERT_TRUE(fourth.IsFaulted());
  // Only the listener over the limit ends, with an error that names the limit; the first one must
  // stay active.
  EXPECT_NE(fourth.Error().find("at most 3 listeners"), std::string::npos) << fourth.Error();
  EXPECT_TRUE(listeners[0].active());

  auto client = OpenClient();
  ExpectError(client->accounts().SignIn("nobody@example.com", "the-password-1"), ErrorCode::Unauthenticated);
  const std::string secret = ServiceCredential::Parse(access.credential)->secret;
  // Proves that refusals did reach the log; without such a check the loop below would also pass on
  // an empty one.
  EXPECT_TRUE(log.Contains("refused", engine::LogLevel::Warning));
  EXPECT_TRUE(log.Contains("/v1/accounts/signin"));
  for (const auto& entry : log.entries()) {
    EXPECT_EQ(entry.message.find("the-password-1"), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
  }
}

TEST_F(ServiceTest, SignInsAreLimitedPerAccountAndPerAddress) {
  RestartWith([](service::ServiceSettings& settings) {
    settings.limits.signInsPerAccount = 3;
    settings.limits.signInsPerAddress = 6;
  });
  auto store = OpenService();
  // Accounts are made through the admin API, so no sign-in has been counted yet. Three wrong
  // attempts, one refused and two good ones then make up the six.
  ExpectOk(store->admin().CreateAccount("anna@example.com", "secret1"));
  ExpectOk(store->admin().CreateAccount("olha@example.com", "secret1"));
  auto client = OpenClient();
  // The codes tell the cases apart: Unauthenticated means that the password was wrong, Unavailable
  // that a limit was reached.
  for (int i = 0; i < 3; ++i) ExpectError(client->accounts().SignIn("anna@example.com", "wrong-1"), ErrorCode::Unauthenticated);
  // The right password does not help while the account's attempts are spent.
  ExpectError(client->accounts().SignIn("anna@example.com", "secret1"), ErrorCode::Unavailable);
  // This account signs in twice here and tries a third time below, which is still within its own
  // limit of three. The last refusal can therefore come only from the limit per address.
  ExpectOk(client->accounts().SignIn("olha@example.com", "secret1"));
  ExpectOk(client->accounts().SignIn("olha@example.com", "secret1"));
  // Six from this address in the window (the refused one counts): the next is refused whoever it is.
  ExpectError(client->accounts().SignIn("olha@example.com", "secret1"), ErrorCode::Unavailable);
}

TEST_F(ServiceTest, AStopAnswersCallsInFlightEndsListenersAndARestartServesTheSameCallers) {
  auto store = OpenService();
  ExpectOk(store->documents().DocAt("tables/t1").Set({{"n", 1}}));
  auto listener = store->documents().DocAt("tables/t1").Listen([](const Document&) {});
  Settle();
  service.Stop();
  auto lost = Await(listener.finished());
  ASSERT_TRUE(lost.IsFaulted());
  EXPECT_TRUE(HasErrorCode(lost.Error(), ErrorCode::Unavailable)) << lost.Error();

  // A call made while the service is down waits for it (within the call's bound).
  auto write = store->documents().DocAt("tables/t1").Increment({{"n", 1}});
  std::this_thread::sleep_for(300ms);
  // Still pending after 300 ms, so the call is waiting for the service and has not failed at once.
  EXPECT_FALSE(write.IsCompleted());
  service.Start();
  ExpectOk(write);
  int seen = 0;
  auto again = store->documents().DocAt("tables/t1").Listen([&](const Document& document) { seen = document.FieldAs<int>("n").value_or(0); });
  // The document began at 1 and the waiting increment adds 1. Seeing 2 shows that the data
  // outlived the restart and that the increment was applied exactly once.
  ASSERT_TRUE(PumpUntil([&] { return seen == 2; }));
  again.Stop();
}

// A commit sent again under its id is answered without being applied again, for as long as the
// service keeps the id; ids are each caller's own and must be well formed.
TEST_F(ServiceTest, ACommitIdIsAppliedOncePerCallerWhileItIsKept) {
  auto writer = OpenService();
  ExpectOk(writer->documents().DocAt("tables/t1").Set({{"CommissionBalance", 0}}));
  const auto commission = [&] { return Await(writer->documents().DocAt("tables/t1").Get()).Result().FieldAs<int>("CommissionBalance"); };
  const auto credit = [](const std::string& commitId) {
    // The id is pasted into the JSON without escaping. The malformed ids below contain nothing
    // that JSON would need escaped, so their 400 is about the id itself.
    return R"({"commitId": ")" + commitId + R"(", "writes": [{"kind": "increment", "path": "tables/t1", "deltas": {"CommissionBalance": 5}}]})";
  };
  // Every repeat is answered with 200 like the first, so a caller that lost a reply can simply
  // send again; the balance of 5 instead of 15 shows a single application.
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(Call("POST", "/v1/commit", credit("c-1"), ServiceAuth()).status, 200);
  EXPECT_EQ(commission(), 5);

  auto client = OpenClient();
  const std::string token = UserToken(*client, "anna@example.com");
  const std::string me = IdTokenCodec::ReadClaims(token).value().userId;
  // Reuses the id c-1 for a different caller and a different write, so the nickname can change
  // only if ids are kept apart by caller.
  const std::string rename = R"({"commitId": "c-1", "writes": [{"kind": "update", "path": "users/)" + me +
                             R"(/states/editable", "fields": {"nickname": "Анна"}}]})";
  EXPECT_EQ(Call("POST", "/v1/commit", rename, "Bearer " + token).status, 200);
  EXPECT_EQ(Await(writer->documents().DocAt("users/" + me + "/states/editable").Get()).Result().FieldAs<std::string>("nickname"), "Анна")
      << "another caller's commit of the same id was taken for a repeat";

  for (const std::string& bad : std::vector<std::string>{"", "has space", "slash/in", std::string(65, 'x')}) {
    EXPECT_EQ(Call("POST", "/v1/commit", credit(bad), ServiceAuth()).status, 400) << "'" << bad << "'";
  }
  EXPECT_EQ(Call("POST", "/v1/commit", R"({"commitId": 5, "writes": []})", ServiceAuth()).status, 400);
  // Unchanged, so none of the refused commits was applied in part.
  EXPECT_EQ(commission(), 5);

  // Past the time the ids are kept, a later commit forgets the old id: sent again, it applies.
  clock.Advance(service.settings().commitIdsKept + 1h);
  EXPECT_EQ(Call("POST", "/v1/commit", credit("c-2"), ServiceAuth()).status, 200);
  EXPECT_EQ(Call("POST", "/v1/commit", credit("c-1"), ServiceAuth()).status, 200);
  // The sum is 5 from the first c-1, 5 from c-2 and 5 from the c-1 sent again.
  EXPECT_EQ(commission(), 15);
}

TEST_F(ServiceTest, AReadOnlyStoreServesReadsAndRefusesWritesAndAMissingOneIsNeverMade) {
  auto writer = OpenService();
  ExpectOk(writer->documents().DocAt("tables/t1").Set({{"Name", "Стіл 1"}}));
  writer.reset();
  service.Stop();
  // The factory is replaced while the service is stopped and makes the storage for the next start.
  // It holds its own copy of the path because it runs after this statement.
  service.factory() = [file = dir.File("store.db")] {
    SqliteStorage::Settings settings{file};
    // Read-only is requested twice, from the SQLite store itself and by the wrapper around it.
    settings.readOnly = true;
    return std::make_unique<service::ReadOnlyStorage>(std::make_unique<SqliteStorage>(settings));
  };
  service.Start();
  auto reader = OpenService();
  EXPECT_EQ(Await(reader->documents().DocAt("tables/t1").Get()).Result().FieldAs<std::string>("Name"), "Стіл 1");
  auto refused = Await(reader->documents().DocAt("tables/t1").Update({{"Name", "x"}}));
  ASSERT_TRUE(refused.IsFaulted());
  EXPECT_EQ(refused.Error(), "Failed precondition: the store is open read-only");
  ExpectError(reader->admin().CreateAccount("anna@example.com", "secret1"), ErrorCode::FailedPrecondition);

  // The directory is missing as well as the file, so the last check shows that a failed Open
  // creates neither.
  SqliteStorage::Settings missing{dir.File("typo/store.db")};
  missing.create = false;
  SqliteStorage typo(missing);
  const auto opened = typo.Open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, ErrorCode::NotFound);
  EXPECT_FALSE(std::filesystem::exists(dir.File("typo")));
}

// A program the service's host starts (as a load driver starts its table servers) must not keep
// the service's connections: a kept-alive connection the service ends for idleness has to reach
// its caller as a close, or the caller's next call waits on a socket nobody reads.
TEST_F(ServiceTest, AnIdleCloseReachesTheCallerWhileAProgramTheHostStartedRuns) {
  RestartWith([](service::ServiceSettings& settings) { settings.limits.idleTimeout = 200ms; });
  // Leaves a kept-alive connection behind; it must be open before the child starts, or there would
  // be nothing for the child to inherit.
  EXPECT_EQ(Call("GET", "/v1/status").status, 200);
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t child = 0;
  // A socket closes for its peer only once every process holding its descriptor has let go, so a
  // copy inherited by this child would hide the service's close.
  ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
  // Three times the idle timeout, while the child sleeps far longer and is still running when the
  // next call is made.
  std::this_thread::sleep_for(600ms);
  auto reply = Raw().Call("GET", "/v1/status", "", "", false);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Checked only after the child was killed and reaped, because a failed ASSERT leaves the test at
  // once and would leave the child running.
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply.value().status, 200);
}

}  // namespace
