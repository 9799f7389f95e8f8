/*
 * Checks what callers may rely on from any storage: exact values, versions, atomic commits, marked
 * commits, change reports, accounts, sessions, keys and settings. Most tests write through the
 * fixture's connection and read through a second one, which proves that the data reached the
 * shared store. The concurrent tests give each thread its own connection and count outcomes in
 * atomics, asserting only after the threads are joined. The tests that send a commit repeatedly
 * follow a running balance, since a repeat shows there first.
 */
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>

#include "StorageContract.h"

namespace {

using namespace backend;
using namespace backendtest;

// A failed or empty read is recorded as a test failure and gives a default document, so the caller
// carries on with empty fields and not with an invalid optional.
StoredDocument Read(Storage& storage, const std::string& path) {
  auto read = storage.ReadDocument(ResourcePath::Parse(path));
  EXPECT_TRUE(read.ok()) << read.error().Message();
  EXPECT_TRUE(read.ok() && read.value().has_value()) << path << " is missing";
  return read.ok() && read.value() ? *read.value() : StoredDocument{};
}

// A read error fails the test in addition to giving false, so in a passing test false means that
// the document is really missing.
bool Exists(Storage& storage, const std::string& path) {
  auto read = storage.ReadDocument(ResourcePath::Parse(path));
  EXPECT_TRUE(read.ok()) << read.error().Message();
  return read.ok() && read.value().has_value();
}

// Polls `storage` until it reports a change made elsewhere; false after 5 s.
bool SeesChangeElsewhere(Storage& storage) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    auto changed = storage.ChangedElsewhere();
    // An error ends the polling as false right away; a reported change ends it as true. A quiet
    // answer is the only one that leads to another try.
    if (!changed.ok() || changed.value()) return changed.ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_P(StorageContract, EveryKindOfValueComesBackExactlyThroughAnotherConnection) {
  // The values sit at the edges of what a store can keep. The extreme integers would lose digits
  // as doubles, the time in "at" ends in single microseconds, and the time before 1970 is
  // negative. Quotes and SQL text must come back as plain data, in field names as well as in
  // values.
  const Map fields{
      {"null", nullptr},
      {"yes", true},
      {"smallest", std::numeric_limits<std::int64_t>::min()},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"tenth", 0.1},
      {"huge", 1e300},
      {"text", "Сека ♠ 'quoted' \"twice\"; DROP TABLE documents; --"},
      {"empty", ""},
      {"at", Timestamp::FromMicros(1'700'000'000'123'457)},
      {"before1970", Timestamp::FromMicros(-1)},
      {"list", Array{1, "two", Array{3.5}, Map{{"four", Timestamp::FromMicros(4)}}}},
      {"map", Map{{"$t", 1}, {"nested", Map{{"deep", nullptr}}}}},
      {"it's", "a field name with a quote"},
  };
  // The path has quotes, a comment sign, a space and a letter outside ASCII, so document ids get
  // the same test as the values.
  const std::string path = "users/o'brien; --/states/Ж 1";
  Write({SetOp(path, fields)});
  // A second connection cannot answer from anything the first one holds in memory, so this read
  // shows what was really stored.
  auto other = Connect();
  EXPECT_EQ(Read(*other, path).fields, fields);
  EXPECT_EQ(Read(*storage, path).fields, fields);
  auto missing = storage->ReadDocument(ResourcePath::Parse("users/nobody/states/editable"));
  // Absence is a successful read without a value, not an error; callers have to check both.
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing.value().has_value());
}

TEST_P(StorageContract, VersionsMoveWithEveryWriteOfTheirDocumentAndCollection) {
  Write({SetOp("tables/t1", {{"n", 1}}), SetOp("tables/t2", {{"n", 1}}), SetOp("servers/s1", {{"n", 1}})});
  auto versions = storage->CollectionVersions({"tables", "servers", "never"});
  ASSERT_TRUE(versions.ok());
  // A collection that was never written has version 0, so callers can ask about it without
  // creating it first.
  EXPECT_EQ(versions.value()["never"], 0u);
  const std::uint64_t t1 = Read(*storage, "tables/t1").version, t2 = Read(*storage, "tables/t2").version;

  Write({UpdateOp("tables/t1", {{"n", 1}})});  // the same value, still a write
  auto after = storage->CollectionVersions({"tables", "servers", "never"});
  ASSERT_TRUE(after.ok());
  // Only a difference is required, not a larger number: the version tells that something changed,
  // not how often.
  EXPECT_NE(after.value()["tables"], versions.value()["tables"]);
  // The write touched tables alone. If other collections moved too, everyone watching them would
  // read again for nothing.
  EXPECT_EQ(after.value()["servers"], versions.value()["servers"]);
  EXPECT_EQ(after.value()["never"], 0u);
  EXPECT_NE(Read(*storage, "tables/t1").version, t1);
  // A neighbour in the same collection keeps its own version although the version of the
  // collection moved.
  EXPECT_EQ(Read(*storage, "tables/t2").version, t2);

  Write({DeleteOp("tables/t2")});
  auto deleted = storage->CollectionVersions({"tables"});
  ASSERT_TRUE(deleted.ok());
  // A deleted document has no version of its own left, so the collection's version is what makes
  // its removal noticeable.
  EXPECT_NE(deleted.value()["tables"], after.value()["tables"]);
}

TEST_P(StorageContract, WritesCombineInOrderWithinACommit) {
  // Each operation sees the effect of those before it. The chips of w1 go from 100 to 70, wins
  // starts from nothing and becomes 1, and the update changes the name only. Deleting a document
  // that never existed is no error, and the second create of w3 succeeds because the delete before
  // it freed the id.
  Write({SetOp("wallets/w1", {{"chips", 100}, {"name", "ann"}}), IncrementOp("wallets/w1", {{"chips", -30}, {"wins", 1}}),
         UpdateOp("wallets/w1", {{"name", "Ann"}}), SetOp("wallets/w2", {{"chips", 5}}), DeleteOp("wallets/w2"),
         DeleteOp("wallets/never"), CreateOp("wallets/w3", {{"chips", 7}}), DeleteOp("wallets/w3"), CreateOp("wallets/w3", {{"chips", 8}})});
  EXPECT_EQ(Read(*storage, "wallets/w1").fields, (Map{{"chips", 70}, {"name", "Ann"}, {"wins", 1}}));
  EXPECT_FALSE(Exists(*storage, "wallets/w2"));
  EXPECT_EQ(Read(*storage, "wallets/w3").fields, (Map{{"chips", 8}}));
  // A debit down to its minimum exactly is allowed.
  Write({IncrementOp("wallets/w1", {{"chips", -70}}, 0)});
  // The balance was 70, so the debit of 70 lands on the minimum 0 itself; the bound is inclusive.
  EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(0));
}

TEST_P(StorageContract, AFailingWriteLeavesNothingOfItsCommit) {
  // The balance of 50 is what each case must find again afterwards, so the cases do not build on
  // one another.
  Write({SetOp("wallets/w1", {{"chips", 50}, {"label", "x"}})});
  struct Case {
    const char* what;
    WriteOperation failing;
    ErrorCode code;
  };
  // Each case names the code a caller can act on: NotFound for a missing target,
  // FailedPrecondition when the stored state forbids the write, InvalidArgument when the request
  // itself is malformed.
  const std::vector<Case> cases{
      {"update of a missing document", UpdateOp("wallets/none", {{"a", 1}}), ErrorCode::NotFound},
      {"increment of a missing document", IncrementOp("wallets/none", {{"a", 1}}), ErrorCode::NotFound},
      {"increment of a text", IncrementOp("wallets/w1", {{"label", 1}}), ErrorCode::FailedPrecondition},
      {"increment past the integer range", IncrementOp("wallets/w1", {{"chips", std::numeric_limits<std::int64_t>::max()}}),
       ErrorCode::FailedPrecondition},
      {"debit below the minimum", IncrementOp("wallets/w1", {{"chips", -51}}, 0), ErrorCode::FailedPrecondition},
      {"create of an existing document", CreateOp("wallets/w1", {{"chips", 1}}), ErrorCode::FailedPrecondition},
      {"collection path", SetOp("wallets", {{"a", 1}}), ErrorCode::InvalidArgument},
  };
  for (const Case& c : cases) {
    // The failing write comes last, after two good ones have taken effect within the commit. The
    // debit case therefore meets a balance of 40, and the overflow case adds the largest integer
    // to 40.
    auto done = storage->Commit({SetOp("wallets/w2", {{"chips", 1}}), IncrementOp("wallets/w1", {{"chips", -10}}), c.failing});
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.error().code, c.code) << c.what << ": " << done.error().Message();
    EXPECT_FALSE(Exists(*storage, "wallets/w2")) << c.what;
    EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(50)) << c.what;
    // Nor is anything of it left in the indexes.
    QuerySpec query = Spec("wallets");
    // The value 1 is what the discarded w2 held. The surviving w1 holds 50, so a single hit would
    // mean that an index entry outlived its document.
    query.filters = {{"chips", FilterOp::EqualTo, 1}};
    auto found = storage->RunQuery(query);
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value().empty()) << c.what;
  }
}

// Two connections (as two processes would) debit one balance at once: a debit that would
// overdraw fails, and no debit or increment is lost.
TEST_P(StorageContract, ConcurrentDebitsNeverOverdrawAndIncrementsAreNeverLost) {
  // The balance covers 20 debits of 10, while the two threads together try 60.
  Write({SetOp("wallets/shared", {{"chips", 200}, {"count", 0}})});
  std::vector<std::unique_ptr<Storage>> connections;
  connections.push_back(Connect());
  connections.push_back(Connect());
  std::atomic<int> debited{0}, refused{0}, failed{0};
  std::vector<std::thread> threads;
  for (auto& connection : connections) {
    // The raw pointer is copied into the thread, while the connections vector keeps ownership
    // until after the join. No connection is used by two threads.
    threads.emplace_back([&, raw = connection.get()] {
      for (int i = 0; i < 30; ++i) {
        auto debit = raw->Commit({IncrementOp("wallets/shared", {{"chips", -10}}, 0)});
        if (debit.ok()) {
          ++debited;
        } else if (debit.error().code == ErrorCode::FailedPrecondition) {
          ++refused;
        } else {
          // Anything other than a refusal for lack of balance lands here, for example a lock
          // conflict passed on to the caller. It must stay zero, so the storage has to settle
          // contention itself.
          ++failed;
        }
        if (!raw->Commit({IncrementOp("wallets/shared", {{"count", 1}})}).ok()) ++failed;
      }
    });
  }
  // All threads are joined before the counters and the document are read, so the numbers are
  // final.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(debited.load(), 20);
  // Of 60 tries 20 succeed and 40 are refused, however the threads interleave, because the balance
  // never rises in between.
  EXPECT_EQ(refused.load(), 40);
  EXPECT_EQ(Read(*storage, "wallets/shared").fields, (Map{{"chips", 0}, {"count", 60}}));
}

// A commit sent again under its mark (its answer was lost) is applied once, and the repeat,
// through any connection, gets the first answer: a debit that was refused stays refused even
// once the balance covers it, one that was taken is not taken twice.
TEST_P(StorageContract, AMarkedCommitIsAppliedOnceAndARepeatGetsTheFirstAnswer) {
  Write({SetOp("wallets/w1", {{"chips", 50}})});
  auto other = Connect();
  // All marks get the time 1000 and the horizon 0. No mark is older than that, so none is
  // forgotten while the test still repeats it.
  const auto commit = [&](Storage& through, const std::string& key, std::vector<WriteOperation> writes) {
    return through.CommitMarked(writes, CommitMark{key, 1'000, 0});
  };
  struct Case {
    const char* what;
    std::vector<WriteOperation> writes;
    // Empty means that the commit succeeds; otherwise it holds the error that each repeat must
    // return as well.
    std::optional<ErrorCode> answer;
    std::int64_t change;  // of wallets/w1, when applied
  };
  // Each case is sent twice, then once more through another connection after the balance was
  // topped up by 100 (enough for the refused debit, which must stay refused all the same).
  const std::vector<Case> cases{
      {"a credit", {IncrementOp("wallets/w1", {{"chips", 30}})}, std::nullopt, 30},
      {"a debit that the balance covers", {IncrementOp("wallets/w1", {{"chips", -70}}, 0)}, std::nullopt, -70},
      {"a debit refused halfway through its commit", {SetOp("wallets/w2", {{"chips", 1}}), IncrementOp("wallets/w1", {{"chips", -250}}, 0)},
       ErrorCode::FailedPrecondition, -250},
      {"an increment of a missing document", {IncrementOp("wallets/none", {{"chips", 1}})}, ErrorCode::NotFound, 0},
  };
  // Traced through the cases: 50 and 30 make 80, topped up to 180; less 70 is 110, topped up to
  // 210. The debit of 250 is refused at 210 and again at 310, where it would be covered. After the
  // last case 410 remains.
  std::int64_t chips = 50;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Added once per case although the commit is sent three times; a second application would
    // break the balance check after the next attempt.
    if (!c.answer) chips += c.change;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt == 2) {
        Write({IncrementOp("wallets/w1", {{"chips", 100}})});
        chips += 100;
      }
      // The key depends on the case alone, so all three attempts carry the same one. The last goes
      // through the other connection, so the answer must have been kept in the store.
      auto done = commit(attempt == 2 ? *other : *storage, "service/case-" + std::to_string(i), c.writes);
      EXPECT_EQ(done.ok(), !c.answer) << c.what << ", attempt " << attempt;
      if (c.answer && !done.ok()) {
        EXPECT_EQ(done.error().code, *c.answer) << c.what << ": " << done.error().Message();
      }
      EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(chips)) << c.what << ", attempt " << attempt;
    }
    // The write of w2 came before the refused debit in the same commit. It must be absent after
    // the first refusal and must not appear through the repeats.
    EXPECT_FALSE(Exists(*storage, "wallets/w2")) << c.what;
  }
  // The same kind of credit under an unused key applies normally, so it is the key that decides
  // and not the content of the writes.
  auto fresh = commit(*storage, "service/another", {IncrementOp("wallets/w1", {{"chips", 1}})});
  EXPECT_TRUE(fresh.ok());
  EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(chips + 1)) << "a new key is a new commit";
}

// Marks made before the horizon are forgotten by later marked commits, a few at each.
TEST_P(StorageContract, MarksOlderThanTheHorizonAreForgottenAsLaterCommitsAreMarked) {
  Write({SetOp("wallets/w1", {{"chips", 0}})});
  const std::vector<WriteOperation> credit{IncrementOp("wallets/w1", {{"chips", 1}})};
  // Three marks are made at times 1000, 1001 and 1002. The horizon 0 lets these commits forget
  // nothing.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(storage->CommitMarked(credit, CommitMark{"old-" + std::to_string(i), 1'000 + i, 0}).ok());
  // The horizon 5000 lies above all three old times and below 9000, so these two commits may drop
  // the old marks but not each other's.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(storage->CommitMarked(credit, CommitMark{"new-" + std::to_string(i), 9'000, 5'000}).ok());
  EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(5));
  // Two new commits forgot up to four old marks: all three, so their repeats apply again; the
  // new marks stand.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(storage->CommitMarked(credit, CommitMark{"old-" + std::to_string(i), 9'001, 0}).ok());
  // The old keys were credited again and raised 5 to 8, while these two still find their marks and
  // add nothing. The horizon 0 in both rounds keeps the repeats from forgetting marks themselves.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(storage->CommitMarked(credit, CommitMark{"new-" + std::to_string(i), 9'001, 0}).ok());
  EXPECT_EQ(Read(*storage, "wallets/w1").fields.at("chips"), Value(8));
}

// Several connections send one marked commit at once (a repeat racing the first try): it is
// applied exactly once.
TEST_P(StorageContract, OneMarkSentThroughSeveralConnectionsAtOnceIsAppliedOnce) {
  // Four connections send the same 20 keys, 80 commits in all, of which 20 may take effect.
  Write({SetOp("wallets/shared", {{"chips", 0}})});
  std::vector<std::unique_ptr<Storage>> connections;
  for (int i = 0; i < 4; ++i) connections.push_back(Connect());
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (auto& connection : connections) {
    threads.emplace_back([&, raw = connection.get()] {
      // The threads go through the keys in the same order, so they tend to meet at the same key at
      // the same time.
      for (int i = 0; i < 20; ++i) {
        // The commits that lose the race must succeed too, with the answer of the winner; an error
        // about the duplicate key would be counted as a failure.
        if (!raw->CommitMarked({IncrementOp("wallets/shared", {{"chips", 1}})}, CommitMark{"race-" + std::to_string(i), 1'000, 0}).ok()) ++failed;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(Read(*storage, "wallets/shared").fields.at("chips"), Value(20));
}

TEST_P(StorageContract, ChangedElsewhereReportsOtherConnectionsCommitsOnly) {
  auto other = Connect();
  // The first call sets the starting point, so that only what is written after it counts as news.
  ASSERT_TRUE(other->ChangedElsewhere().ok());
  Write({SetOp("tables/t1", {{"n", 1}})});
  // Polled, because word of another connection's commit need not arrive at once.
  EXPECT_TRUE(SeesChangeElsewhere(*other));
  // Reporting a change also uses it up. A caller that gets true has to act on it, as the next call
  // will not repeat it.
  EXPECT_FALSE(other->ChangedElsewhere().value());  // reported once

  // Brings the first connection up to date before the roles are swapped.
  ASSERT_TRUE(storage->ChangedElsewhere().ok());
  ASSERT_TRUE(other->Commit({SetOp("tables/t2", {{"n", 2}})}).ok());
  // Being told of its own commits would make a service read again after each write it made.
  EXPECT_FALSE(other->ChangedElsewhere().value());  // its own commit
  EXPECT_TRUE(SeesChangeElsewhere(*storage));
  auto versions = storage->CollectionVersions({"tables"});
  ASSERT_TRUE(versions.ok());
  // Once the change is reported, the document behind it can already be read.
  EXPECT_EQ(Read(*storage, "tables/t2").fields.at("n"), Value(2));
}

TEST_P(StorageContract, AccountsAreUniqueByEmailAndCreatedWithTheirDocuments) {
  const AccountRecord ann{"uid-ann", "ann@example.com", "$argon2id$hash-a", 1'700'000'000'000'001};
  ASSERT_TRUE(storage->CreateAccount(ann, {SetOp("users/uid-ann/states/readonly", {{"balance", 1000}})}).ok());
  // A different user id with an address already in use: the address alone decides that the account
  // is refused.
  auto taken = storage->CreateAccount(AccountRecord{"uid-other", "ann@example.com", "h", 2},
                                      {SetOp("users/uid-other/states/readonly", {{"balance", 1000}})});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().code, ErrorCode::AlreadyExists);
  // The account and its first documents stand or fall together, so the refused attempt leaves no
  // document behind.
  EXPECT_FALSE(Exists(*storage, "users/uid-other/states/readonly"));
  // An account whose documents cannot be written is not made either.
  auto broken = storage->CreateAccount(AccountRecord{"uid-bob", "bob@example.com", "h", 3}, {UpdateOp("users/uid-bob/states/none", {})});
  // The update has no document to change and fails the whole call. The lookups below check that
  // neither the address nor the id of this account was kept.
  EXPECT_FALSE(broken.ok());
  // An account may also be created without documents.
  ASSERT_TRUE(storage->CreateAccount(AccountRecord{"uid-zed", "Zed@example.com", "h", 4}, {}).ok());

  auto other = Connect();
  auto byEmail = other->FindAccountByEmail("ann@example.com");
  ASSERT_TRUE(byEmail.ok() && byEmail.value());
  EXPECT_EQ(byEmail.value()->userId, "uid-ann");
  EXPECT_EQ(byEmail.value()->passwordHash, ann.passwordHash);
  EXPECT_EQ(byEmail.value()->createdMicros, ann.createdMicros);
  auto byId = other->FindAccountById("uid-ann");
  ASSERT_TRUE(byId.ok() && byId.value());
  EXPECT_EQ(byId.value()->email, "ann@example.com");
  EXPECT_FALSE(other->FindAccountByEmail("bob@example.com").value().has_value());
  EXPECT_FALSE(other->FindAccountById("uid-bob").value().has_value());
  EXPECT_EQ(Read(*other, "users/uid-ann/states/readonly").fields.at("balance"), Value(1000));
  auto all = other->ListAccounts();
  ASSERT_TRUE(all.ok());
  std::vector<std::string> emails;
  for (const auto& account : all.value()) emails.push_back(account.email);
  // In byte order the capital Z comes before the small a. Sorting by the rules of a language would
  // give the reverse and could differ between servers.
  EXPECT_EQ(emails, (std::vector<std::string>{"Zed@example.com", "ann@example.com"}));  // by bytes
}

TEST_P(StorageContract, SessionsSigningKeysAndSettingsAreKeptForEveryConnection) {
  // Zero bytes at the start and in the middle show whether secrets are kept with their full length
  // or cut off like a C string.
  const std::vector<unsigned char> secret{0, 255, 1, 0, 7};
  ASSERT_TRUE(storage->SaveSession(SessionRecord{"s1", "uid-ann", secret, 11}).ok());
  // Saving under a known id replaces the secret and the time together; the other connection must
  // find {9} and 12 below.
  ASSERT_TRUE(storage->SaveSession(SessionRecord{"s1", "uid-ann", {9}, 12}).ok());  // replaced
  ASSERT_TRUE(storage->SaveSession(SessionRecord{"s2", "uid-bob", secret, 13}).ok());
  ASSERT_TRUE(storage->DeleteSession("s2").ok());
  // Deleting an unknown session succeeds, so signing out twice needs no special handling.
  ASSERT_TRUE(storage->DeleteSession("never").ok());

  // A null candidate only asks. With no key stored yet the answer is empty, and nothing is
  // created.
  EXPECT_FALSE(storage->CurrentSigningKey(nullptr).value().has_value());
  const SigningKey first{"k1", {1, 2, 0, 3}, std::vector<unsigned char>(64, 0xab)};
  const SigningKey second{"k2", {4}, {5}};
  // With a candidate given, it is stored only if no key exists yet, and the key in force is
  // returned. Callers must use the returned key and not their candidate.
  auto made = storage->CurrentSigningKey(&first);
  ASSERT_TRUE(made.ok() && made.value());
  EXPECT_EQ(made.value()->keyId, "k1");

  ASSERT_TRUE(storage->WriteSetting("bonus", Value(5)).ok());
  // The second write replaces a number with a map, so a setting is not bound to the kind of its
  // first value.
  ASSERT_TRUE(storage->WriteSetting("bonus", Value(Map{{"amount", 7}, {"at", Timestamp::FromMicros(3)}})).ok());

  auto other = Connect();
  auto session = other->FindSession("s1");
  ASSERT_TRUE(session.ok() && session.value());
  EXPECT_EQ(session.value()->secretHash, std::vector<unsigned char>{9});
  EXPECT_EQ(session.value()->createdMicros, 12);
  EXPECT_FALSE(other->FindSession("s2").value().has_value());

  auto kept = other->CurrentSigningKey(&second);  // one key already exists: it stays
  ASSERT_TRUE(kept.ok() && kept.value());
  // Two services starting with different candidates must agree on one key, or each would reject
  // what the other signed.
  EXPECT_EQ(kept.value()->keyId, "k1");
  auto found = other->FindSigningKey("k1");
  ASSERT_TRUE(found.ok() && found.value());
  EXPECT_EQ(found.value()->publicKey, first.publicKey);
  EXPECT_EQ(found.value()->secretKey, first.secretKey);
  // The losing candidate is not stored at all, not even as a key that could be looked up by its
  // id.
  EXPECT_FALSE(other->FindSigningKey("k2").value().has_value());

  auto setting = other->ReadSetting("bonus");
  ASSERT_TRUE(setting.ok() && setting.value());
  EXPECT_EQ(*setting.value(), Value(Map{{"amount", 7}, {"at", Timestamp::FromMicros(3)}}));
  EXPECT_FALSE(other->ReadSetting("never").value().has_value());
}

TEST_P(StorageContract, NothingWorksBeforeOpen) {
  // Taken from the store directly, since the fixture's Connect would already have opened it.
  auto closed = store->Connect();
  auto read = closed->ReadDocument(ResourcePath::Parse("tables/t1"));
  ASSERT_FALSE(read.ok());
  // The same code as for a server that cannot be reached, so callers need only one way to treat a
  // storage that is not ready.
  EXPECT_EQ(read.error().code, ErrorCode::Unavailable);
  auto commit = closed->Commit({SetOp("tables/t1", {})});
  ASSERT_FALSE(commit.ok());
  EXPECT_EQ(commit.error().code, ErrorCode::Unavailable);
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageContract, testing::Values("sqlite", "postgres"), StoreKindName);

}  // namespace
