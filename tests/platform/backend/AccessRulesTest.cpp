/*
 * Checks which reads, queries and writes a signed-in client may make, and what signing out ends.
 * The fixture fills the store through a service-mode backend, then signs in a client-mode one. The
 * checks make calls on the client and compare their outcome with an expected permission, and after
 * the writes the service backend reads the documents back to show that refused ones left no trace.
 */
#include <gtest/gtest.h>

#include "BackendTestSupport.h"
#include "backend/AccessRules.h"
#include "backend/ValueCodec.h"

namespace {

using namespace backend;

// A store with two users, "me" (signed in on the client) and "other", and a document of each kind.
class AccessRulesTest : public backendtest::BackendTest {
 protected:
  void SetUp() override {
    service = OpenService();
    // The accounts come before the batch because their ids become part of the seeded paths and of
    // the players lists.
    me = Await(service->admin().CreateAccount("me@example.com", "secret1")).Result();
    other = Await(service->admin().CreateAccount("other@example.com", "secret1")).Result();
    auto batch = service->documents().Batch();
    auto& db = service->documents();
    batch.Set(db.DocAt("tables/t1"), {{"Name", "T"}})
        .Set(db.DocAt("servers/s1"), {{"Port", 7777}})
        .Set(db.DocAt("global/general"), {{"minClientVersion", "1.0"}})
        .Set(db.DocAt("matches/mine"), {{"players", Array{other, me}}})
        .Set(db.DocAt("matches/theirs"), {{"players", Array{other}}})
        .Set(db.DocAt("users/" + me), {{"x", 1}})
        .Set(db.DocAt("escrows/t1_" + me), {{"UserId", me}, {"Amount", 500}});
    ExpectOk(batch.Commit());
    client = OpenClient();
    Await(client->accounts().SignIn("me@example.com", "secret1"));
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // signed-in client.
    ASSERT_NE(client->accounts().currentUser(), nullptr);
  }
  // Puts the real ids, known only at run time, into a path written in a table: "escrows/t1_{me}"
  // becomes "escrows/t1_" followed by the id of this user. The search restarts at the beginning
  // after each replacement, so it would not end if an id contained its own placeholder.
  std::string Expand(const std::string& path) const {
    std::string text = path;
    for (auto [name, id] : {std::pair{std::string("{me}"), me}, std::pair{std::string("{other}"), other}}) {
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) text.replace(at, name.size(), id);
    }
    return text;
  }
  // Takes a call that is already under way. A refusal counts only with PermissionDenied, so a
  // timeout or a missing document cannot pass for a denied access.
  template <class T>
  void ExpectAllowed(const tasks::Task<T>& task, bool allowed, const std::string& what) {
    Await(task);
    if (allowed) {
      EXPECT_TRUE(task.IsCompletedSuccessfully()) << what << ": " << task.Error();
    } else {
      EXPECT_TRUE(task.IsFaulted() && HasErrorCode(task.Error(), ErrorCode::PermissionDenied)) << what << " was allowed";
    }
  }

  // These are destroyed before the members of the base fixture, so the backends close while the
  // loopback service and its directory still exist.
  std::unique_ptr<Backend> service, client;
  std::string me, other;
};

TEST_F(AccessRulesTest, ReadsOfPublicDocumentsEditableStatesOwnReadonlyAndOwnMatches) {
  // A missing table can be read, but a missing match is refused: access to a match depends on its
  // players list, and an absent document has none. The user stands second in the list of "mine",
  // so the position in it must not matter.
  const std::vector<std::pair<std::string, bool>> reads{
      {"tables/t1", true},  {"servers/s1", true},  {"global/general", true},      {"tables/absent", true},
      {"users/{me}/states/editable", true},        {"users/{other}/states/editable", true},
      {"users/{me}/states/readonly", true},        {"users/{other}/states/readonly", false},
      {"matches/mine", true},                      {"matches/theirs", false},  {"matches/absent", false},
      {"users/{me}", false},                       {"secrets/x", false},       {"users/{me}/states/other", false},
      {"escrows/t1_{me}", false}};
  for (const auto& [path, allowed] : reads) ExpectAllowed(client->documents().DocAt(Expand(path)).Get(), allowed, "read " + path);

  auto& db = client->documents();
  ExpectAllowed(db.Collection("tables").Get(), true, "query tables");
  ExpectAllowed(db.Collection("servers").Get(), true, "query servers");
  ExpectAllowed(db.Collection("global").Get(), true, "query global");
  // The filter is what makes this query allowed. Without it, or with another user's id, the query
  // is refused as a whole instead of being cut down to the matches the user may see.
  ExpectAllowed(db.Collection("matches").ArrayContains("players", me).Get(), true, "query own matches");
  ExpectAllowed(db.Collection("matches").Get(), false, "query all matches");
  ExpectAllowed(db.Collection("matches").ArrayContains("players", other).Get(), false, "query other's matches");
  ExpectAllowed(db.Collection("users").Doc(me).Collection("states").Get(), true, "query own states");
  // The other user's editable state can be read by its path, but a query of the collection would
  // also cover the readonly one, so it is refused.
  ExpectAllowed(db.Collection("users").Doc(other).Collection("states").Get(), false, "query other's states");
  ExpectAllowed(db.Collection("users").Get(), false, "query users");
  ExpectAllowed(db.Collection("escrows").Get(), false, "query escrows");
  auto own = Await(db.Collection("matches").ArrayContains("players", me).Get());
  // Fatal, because the next line indexes the first document.
  ASSERT_EQ(own.Result().documents.size(), 1u);
  EXPECT_EQ(own.Result().documents[0].id(), "mine");
}

TEST_F(AccessRulesTest, AUserWritesOnlyNicknameAndAvatarOfHisOwnEditableDocument) {
  auto& db = client->documents();
  const std::string editable = "users/" + me + "/states/editable";
  // Twenty Cyrillic letters take 40 bytes in UTF-8. The limit counts code points, so this nickname
  // just fits, and adding "a" makes 21.
  const std::string twenty = "абвгдеєжзиіїйклмнопр";
  ASSERT_EQ(ValueCodec::CodePointCount(twenty), AccessRules::kMaxNicknameLength);
  struct Case {
    std::string what;
    // The call starts when its case is built, so all the writes are posted before the first one is
    // awaited. Their order in the list matters, since the later accepted ones decide what is
    // stored.
    tasks::Task<void> task;
    bool allowed;
  };
  std::vector<Case> cases;
  cases.push_back({"nickname and avatar", db.DocAt(editable).Update({{"nickname", "Нік"}, {"avatar", 3}}), true});
  cases.push_back({"empty nickname", db.DocAt(editable).Update({{"nickname", ""}}), true});
  cases.push_back({"20 characters", db.DocAt(editable).Update({{"nickname", twenty}}), true});
  cases.push_back({"21 characters", db.DocAt(editable).Update({{"nickname", twenty + "a"}}), false});
  cases.push_back({"numeric nickname", db.DocAt(editable).Update({{"nickname", 5}}), false});
  cases.push_back({"text avatar", db.DocAt(editable).Update({{"avatar", "3"}}), false});
  // 1LL << 40 does not fit in 32 bits, and its low 32 bits are 0, the avatar a new account has. A
  // check that narrowed the number first would let it through.
  cases.push_back({"huge avatar", db.DocAt(editable).Update({{"avatar", Value(1LL << 40)}}), false});
  cases.push_back({"negative avatar", db.DocAt(editable).Update({{"avatar", -1}}), false});
  // The upper bound is exclusive: kAvatarCount is refused here, and kAvatarCount - 1 is accepted
  // below.
  cases.push_back({"avatar past the list", db.DocAt(editable).Update({{"avatar", AccessRules::kAvatarCount}}), false});
  cases.push_back({"fractional avatar", db.DocAt(editable).Update({{"avatar", 1.5}}), false});
  cases.push_back({"last avatar", db.DocAt(editable).Update({{"avatar", AccessRules::kAvatarCount - 1}}), true});
  // The case before stored the last avatar, so the final check for 3 holds only if this write is
  // applied after it.
  cases.push_back({"avatar 3 again", db.DocAt(editable).Update({{"avatar", 3}}), true});
  cases.push_back({"other field", db.DocAt(editable).Update({{"type", "x"}}), false});
  // Set and Delete are refused even on the user's own editable document and with a permitted
  // field; Update is the one way to change it.
  cases.push_back({"set own editable", db.DocAt(editable).Set({{"nickname", "x"}}), false});
  cases.push_back({"delete own editable", db.DocAt(editable).Delete(), false});
  cases.push_back({"own balance", db.DocAt("users/" + me + "/states/readonly").Update({{"balance", 1'000'000}}), false});
  cases.push_back({"own ban flag", db.DocAt("users/" + me + "/states/readonly").Update({{"isBanned", false}}), false});
  cases.push_back({"other's nickname", db.DocAt("users/" + other + "/states/editable").Update({{"nickname", "x"}}), false});
  cases.push_back({"a table", db.DocAt("tables/t1").Update({{"Name", "x"}}), false});
  cases.push_back({"a match", db.DocAt("matches/new").Set({{"players", Array{me}}}), false});
  cases.push_back({"own escrow", db.DocAt("escrows/t1_" + me).Update({{"Amount", 1'000'000}}), false});
  cases.push_back({"own escrow deleted", db.DocAt("escrows/t1_" + me).Delete(), false});
  cases.push_back({"a server record", db.DocAt("servers/s1").Update({{"Port", 1}}), false});
  for (const Case& c : cases) ExpectAllowed(c.task, c.allowed, c.what);

  const Document stored = Await(service->documents().DocAt(editable).Get()).Result();
  // The 20-letter name was the last nickname accepted; the longer, numeric and "x" ones after it
  // must not have replaced it.
  EXPECT_EQ(stored.FieldAs<std::string>("nickname"), twenty);
  EXPECT_EQ(stored.FieldAs<int>("avatar"), 3);
  // The fixture sets no starting balance, so 1000 is what a new account gets, untouched by the
  // refused attempt to write a million.
  EXPECT_EQ(Await(service->documents().DocAt("users/" + me + "/states/readonly").Get()).Result().FieldAs<int>("balance"), 1000);
}

TEST_F(AccessRulesTest, NobodySignedInMayDoAnythingAndSigningOutEndsProtectedListeners) {
  auto listener = client->documents().DocAt("users/" + me + "/states/readonly").Listen([](const Document&) {});
  auto publicListener = client->documents().Collection("tables").Listen([](const QueryResult&) {});
  // Gives both listeners time to be established, so that the sign-out ends running listeners and
  // not ones still starting.
  Settle();
  client->accounts().SignOut();
  auto finished = Await(listener.finished());
  ASSERT_TRUE(finished.IsFaulted());
  EXPECT_TRUE(HasErrorCode(finished.Error(), ErrorCode::Unauthenticated)) << finished.Error();
  // Even a listener on a public collection ends, because public documents are readable only to a
  // signed-in user, as the refused reads below show.
  EXPECT_TRUE(Await(publicListener.finished()).IsFaulted());
  ExpectError(client->documents().DocAt("tables/t1").Get(), ErrorCode::Unauthenticated);
  ExpectError(client->documents().Collection("tables").Get(), ErrorCode::Unauthenticated);
  ExpectError(client->documents().DocAt("users/" + me + "/states/editable").Update({{"avatar", 1}}), ErrorCode::Unauthenticated);
}

}  // namespace
