/*
 * Takes accounts through registration, sign-in, sign-out, restart and id token checks, with client
 * backends talking to a loopback service. A client changes its current user first and tells
 * stateChanged listeners in a later frame, so the tests step frames before they count changes.
 * Token lifetimes are tested by moving the manual clock that service and clients share. A
 * service-mode backend reads the stored documents and verifies tokens.
 */
#include <gtest/gtest.h>

#include "BackendTestSupport.h"
#include "backend/AccountService.h"
#include "backend/IdTokenCodec.h"

namespace {

using namespace backend;
using std::chrono::minutes;
using std::chrono::seconds;

class AccountsTest : public backendtest::BackendTest {
 protected:
  // Registers an account, which also signs the client in. The check is an EXPECT because ASSERT
  // works only in functions returning void; after a failure the result is null.
  std::shared_ptr<UserSession> Create(Backend& client, const std::string& email, const std::string& password = "secret1") {
    auto created = Await(client.accounts().CreateAccount(email, password));
    EXPECT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
    return created.IsCompletedSuccessfully() ? created.Result() : nullptr;
  }
  Document Read(Backend& service, const std::string& path) { return Await(service.documents().DocAt(path).Get()).Result(); }
};

TEST_F(AccountsTest, RegistrationSignsInAndCreatesTheUsersStateDocuments) {
  auto service = OpenService();
  // Must come before the registration, which copies the starting balance into the new account: the
  // 2500 expected below.
  ExpectOk(service->admin().SetStartingBalance(2500));
  auto client = OpenClient();
  int changes = 0;
  client->accounts().stateChanged().Add([&] { ++changes; });
  // The address is trimmed and put in lower case before it is stored, and the part before the @
  // becomes the first nickname: "anna.k".
  auto task = client->accounts().CreateAccount("  Anna.K@Example.COM ", "secret1");
  EXPECT_EQ(changes, 0);  // never inside the call
  Await(task);
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
  const auto user = task.Result();
  EXPECT_EQ(client->accounts().currentUser(), user);
  EXPECT_EQ(user->email(), "anna.k@example.com");
  EXPECT_TRUE(user->isValid());
  // Await steps one more frame after the task completes, so the notification has been delivered by
  // now, and exactly once.
  EXPECT_EQ(changes, 1);

  const std::string states = "users/" + user->userId() + "/states/";
  EXPECT_EQ(Read(*service, states + "editable").fields(), (Map{{"nickname", "anna.k"}, {"avatar", 0}}));
  // The whole map is compared, so a field added to new accounts, or left out, fails here until
  // this list is changed too.
  EXPECT_EQ(Read(*service, states + "readonly").fields(), (Map{{"email", "anna.k@example.com"},
                                                                {"balance", 2500},
                                                                {"activeGame", nullptr},
                                                                {"gamesPlayed", Array{}},
                                                                {"gamesPlayedCount", 0},
                                                                {"gamesWonCount", 0},
                                                                {"isBanned", false},
                                                                {"isChatBlocked", false}}));
}

TEST_F(AccountsTest, RefusesDuplicatesBadInputAndWrongPasswords) {
  auto client = OpenClient();
  Create(*client, "anna@example.com");
  // Signing out first lets the later check for a null user show that none of the refused attempts
  // signed anyone in.
  client->accounts().SignOut();
  // Differs from the stored address only in case and a trailing space, so the address must be
  // normalized before duplicates are looked for.
  ExpectError(client->accounts().CreateAccount("ANNA@example.com ", "another1"), ErrorCode::AlreadyExists);
  ExpectError(client->accounts().CreateAccount("no-at-sign", "secret1"), ErrorCode::InvalidArgument);
  ExpectError(client->accounts().CreateAccount("a@b@c", "secret1"), ErrorCode::InvalidArgument);
  ExpectError(client->accounts().CreateAccount("bob@example.com", "12345"), ErrorCode::InvalidArgument);
  // A wrong password and an unknown address give the same code, so the code does not tell whether
  // an address has an account.
  ExpectError(client->accounts().SignIn("anna@example.com", "wrong-pass"), ErrorCode::Unauthenticated);
  ExpectError(client->accounts().SignIn("nobody@example.com", "secret1"), ErrorCode::Unauthenticated);
  EXPECT_EQ(client->accounts().currentUser(), nullptr);
  auto signedIn = Await(client->accounts().SignIn(" Anna@Example.com", "secret1"));
  ASSERT_TRUE(signedIn.IsCompletedSuccessfully()) << signedIn.Error();
  EXPECT_EQ(signedIn.Result()->email(), "anna@example.com");
}

TEST_F(AccountsTest, SignOutEndsTheSessionAtOnceAndTellsListenersLater) {
  auto client = OpenClient();
  auto user = Create(*client, "anna@example.com");
  int changes = 0;
  client->accounts().stateChanged().Add([&] { ++changes; });
  client->accounts().SignOut();
  EXPECT_EQ(client->accounts().currentUser(), nullptr);
  EXPECT_FALSE(user->isValid());
  EXPECT_EQ(changes, 0);
  // One frame is enough to deliver the change that SignOut left pending.
  driver.Step();
  EXPECT_EQ(changes, 1);
  // The session object lives on in the test's pointer after the sign-out, but it can no longer
  // obtain a token.
  ExpectError(user->RequestIdToken(true), ErrorCode::Unauthenticated);
}

TEST_F(AccountsTest, TheSignInOfAProfileSurvivesARestartUntilSignOut) {
  std::string userId;
  {
    // The end of this block destroys the backend, as the end of a process would; the profile
    // directory and the store stay for the next one.
    auto client = OpenClient("profile-a");
    userId = Create(*client, "anna@example.com")->userId();
  }
  {
    auto again = OpenClient("profile-a");
    ASSERT_NE(again->accounts().currentUser(), nullptr);
    EXPECT_EQ(again->accounts().currentUser()->userId(), userId);
    // Another profile on the same store has its own sign-in state and starts without a user.
    auto other = OpenClient("profile-b");
    EXPECT_EQ(other->accounts().currentUser(), nullptr);
    again->accounts().SignOut();
    // Lets work left over from the sign-out finish before the block destroys the backend.
    Settle();
  }
  auto afterSignOut = OpenClient("profile-a");
  EXPECT_EQ(afterSignOut->accounts().currentUser(), nullptr);
}

TEST_F(AccountsTest, TokensAreReusedUntilNearExpiryAndRemadeWhenForced) {
  auto client = OpenClient();
  auto user = Create(*client, "anna@example.com");
  const std::string first = Await(user->RequestIdToken()).Result();
  // A token made now would carry a later issue time, so an equal string shows that the first one
  // was reused.
  clock.Advance(seconds(10));
  EXPECT_EQ(Await(user->RequestIdToken()).Result(), first);
  const std::string forced = Await(user->RequestIdToken(true)).Result();
  EXPECT_NE(forced, first);
  const auto claims = IdTokenCodec::ReadClaims(forced);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims.value().userId, user->userId());
  EXPECT_EQ(claims.value().expiresAt - claims.value().issuedAt, 3600);
  // A token lives 3600 seconds and 56 minutes are 3360, which leaves 240, under the limit of 300.
  clock.Advance(minutes(56));  // less than five minutes left: a new one
  EXPECT_NE(Await(user->RequestIdToken()).Result(), forced);
}

TEST_F(AccountsTest, VerificationAcceptsOnlyLiveTokensSignedByThisStoresKey) {
  auto service = OpenService();
  auto client = OpenClient();
  auto user = Create(*client, "anna@example.com");
  const std::string token = Await(user->RequestIdToken(true)).Result();

  auto good = Await(service->admin().VerifyIdToken(token));
  ASSERT_TRUE(good.IsCompletedSuccessfully()) << good.Error();
  EXPECT_EQ(good.Result().userId, user->userId());
  EXPECT_EQ(good.Result().email, "anna@example.com");

  // Forged: the claims changed after signing.
  auto claims = IdTokenCodec::ReadClaims(token).value();
  // A token is its claims, a dot and a signature. This part keeps the dot, so it can be appended
  // directly to other claims.
  const std::string signature = token.substr(token.find('.'));
  claims.userId = "someone-else";
  // Signed with a throwaway key only to get the changed claims encoded; the signature made here is
  // cut off and the genuine old one takes its place.
  const std::string resigned = IdTokenCodec::Sign(claims, IdTokenCodec::NewKey());
  const std::string forged = resigned.substr(0, resigned.find('.')) + signature;
  // Other key: a well-formed token with this store's key id, signed by another key.
  auto stolenId = IdTokenCodec::ReadClaims(token).value();
  SigningKey otherKey = IdTokenCodec::NewKey();
  // With a known key id the token gets past the key lookup, so the signature itself has to be what
  // fails. The token after it keeps its own, unknown id.
  otherKey.keyId = stolenId.keyId;
  const std::string otherKeyToken = IdTokenCodec::Sign(stolenId, otherKey);
  const std::string unknownKey = IdTokenCodec::Sign(stolenId, IdTokenCodec::NewKey());
  // Shapes with an empty part once reached the decoder with a null buffer.
  const std::string head = token.substr(0, token.find('.'));
  for (const std::string& bad : {forged, otherKeyToken, unknownKey, std::string("garbage"), std::string("a.b"), std::string(),
                                 std::string("."), std::string(".."), head + ".", "." + signature.substr(1), head + "..",
                                 std::string("e30.")}) {
    ExpectError(service->admin().VerifyIdToken(bad), ErrorCode::Unauthenticated);
  }

  // Issued ahead of the verifier's clock: a little is skew, more is not a token of this store.
  clock.Advance(-seconds(AccountService::kIssuedAtToleranceSeconds));
  ExpectOk(service->admin().VerifyIdToken(token));
  clock.Advance(-seconds(1));
  auto early = Await(service->admin().VerifyIdToken(token));
  ASSERT_TRUE(early.IsFaulted());
  EXPECT_NE(early.Error().find("issued in the future"), std::string::npos);
  // Undoes both steps back, so the clock stands at the token's issue time again and the lifetime
  // below is counted from there.
  clock.Advance(seconds(AccountService::kIssuedAtToleranceSeconds + 1));

  // The end of the lifetime is exclusive: with 3600 seconds to live, the token passes at 3599 and
  // is expired at 3600.
  clock.Advance(seconds(3599));
  ExpectOk(service->admin().VerifyIdToken(token));
  clock.Advance(seconds(1));
  auto expired = Await(service->admin().VerifyIdToken(token));
  ASSERT_TRUE(expired.IsFaulted());
  EXPECT_NE(expired.Error().find("expired"), std::string::npos);

  // Only the service may verify or administer accounts.
  ExpectError(client->admin().VerifyIdToken(token), ErrorCode::PermissionDenied);
  ExpectError(client->admin().CreateAccount("x@example.com", "secret1"), ErrorCode::PermissionDenied);
}

}  // namespace
