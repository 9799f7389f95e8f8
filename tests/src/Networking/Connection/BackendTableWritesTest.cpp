// The table server's writes against a real store.
#include "Networking/BackendTableWrites.h"

#include <gtest/gtest.h>

#include <tuple>

#include "ConnectionTestSupport.h"
#include "backend/FieldWriter.h"
#include "backend/SqliteStorage.h"
#include "platform/backend/FaultyStorage.h"

namespace connectiontest {
namespace {

class BackendTableWritesTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    writes = std::make_unique<BackendTableWrites>(std::shared_ptr<backend::Backend>(service.get(), [](backend::Backend*) {}));
  }
  void Drain() { ASSERT_TRUE(RunUntil([this] { return !writes->HasPendingWrites(); })); }
  backend::Document Read(const std::string& path) { return Await(service->documents().DocAt(path).Get()).Result(); }
  UserReadonlyData Account(const std::string& userId) { return *Read("users/" + userId + "/states/readonly").ToRecord<UserReadonlyData>(); }
  std::int64_t Escrow(const std::string& userId, const std::optional<net::Guid>& table = std::nullopt) {
    return Read("escrows/" + (table ? *table : tableId).ToString() + "_" + userId).FieldAs<std::int64_t>("Amount").value_or(0);
  }

  // The commit that gives `amount` of the user's escrow back to his account.
  TableMoneyCommit Return(const std::string& userId, std::int64_t amount) const {
    TableMoneyCommit commit;
    commit.tableId = tableId;
    commit.accountCredits[userId] = amount;
    commit.escrowChanges[userId] = -amount;
    return commit;
  }

  std::unique_ptr<BackendTableWrites> writes;
  const net::Guid tableId = *net::Guid::Parse(kTableId);
};

TEST_F(BackendTableWritesTest, MoneyActiveGameAndCountersLandOnTheUsersReadonlyDocument) {
  const std::string userId = CreateUser("zoriana@example.test");
  writes->OpenEscrow(tableId, userId);
  const tasks::Task<bool> taken = writes->TakeBalance(tableId, userId, 300);
  writes->SetActiveGame(userId, tableId);
  TableMoneyCommit commit = Return(userId, 120);
  commit.gamesPlayed = {{userId, true}, {userId, false}};
  commit.playerCommission[userId] = 15;
  writes->CommitMoney(commit);
  writes->UpdateOnlineTime(userId, clock.Now());
  Drain();
  UserReadonlyData account = Account(userId);
  EXPECT_TRUE(taken.Result());
  EXPECT_EQ(account.balance, 1000 - 300 + 120);
  EXPECT_EQ(Escrow(userId), 180);
  EXPECT_EQ(account.activeGame, kTableId);
  EXPECT_EQ(account.gamesPlayedCount, 2);
  EXPECT_EQ(account.gamesWonCount, 1);
  const auto readonly = Read("users/" + userId + "/states/readonly");
  EXPECT_EQ(readonly.FieldAs<int>("allTimeCommission"), 15);
  EXPECT_EQ(readonly.FieldAs<std::chrono::system_clock::time_point>("lastOnlineTime"), clock.Now());

  writes->SetActiveGame(userId, std::nullopt);
  Drain();
  EXPECT_FALSE(Account(userId).activeGame.has_value());
  EXPECT_EQ(writes->failedWrites(), 0u);
}

// Buy-ins at two tables at once: the store takes only what the balance covers, into the escrow
// of the table; a refusal is an answer (nothing taken, nothing logged as failed), a missing
// account a failed write.
TEST_F(BackendTableWritesTest, ABuyInIsTakenOnlyWhileTheBalanceCoversIt) {
  const std::string userId = CreateUser("yaryna@example.test");
  const net::Guid otherTable = net::Guid::NewGuid();
  writes->OpenEscrow(tableId, userId);
  writes->OpenEscrow(otherTable, userId);
  const std::vector<std::tuple<net::Guid, std::int64_t, bool>> buyIns{
      {tableId, 600, true}, {otherTable, 600, false}, {otherTable, 400, true}, {tableId, 1, false}};
  std::vector<tasks::Task<bool>> answers;
  for (const auto& [table, amount, taken] : buyIns) answers.push_back(writes->TakeBalance(table, userId, amount));
  writes->OpenEscrow(tableId, "nobody");
  const tasks::Task<bool> nobody = writes->TakeBalance(tableId, "nobody", 10);
  Drain();
  for (std::size_t i = 0; i < buyIns.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i].IsCompletedSuccessfully());
    EXPECT_EQ(answers[i].Result(), std::get<2>(buyIns[i]));
  }
  EXPECT_EQ(Account(userId).balance, 0);
  EXPECT_EQ(Escrow(userId), 600);
  EXPECT_EQ(Escrow(userId, otherTable), 400);
  ASSERT_TRUE(nobody.IsCompletedSuccessfully());
  EXPECT_FALSE(nobody.Result());
  EXPECT_EQ(Escrow("nobody"), 0);
  EXPECT_EQ(writes->failedWrites(), 1u);
  EXPECT_TRUE(log.Contains("Backend write failed (take 10 from nobody)", engine::LogLevel::Error));
}

// The server waits for its writes before it exits: a buy-in counts as pending until its caller
// has had the answer, so a return the caller makes on it is waited for too.
TEST_F(BackendTableWritesTest, ABuyInIsPendingUntilItsCallerHasActedOnTheAnswer) {
  const std::string userId = CreateUser("ustyna@example.test");
  bool answered = false;
  writes->OpenEscrow(tableId, userId);
  writes->TakeBalance(tableId, userId, 250).ContinueWithOnMainThread([this, userId, &answered](const tasks::Task<bool>& answer) {
    answered = true;
    if (answer.Result()) writes->CommitMoney(Return(userId, 250));
  });
  Drain();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Account(userId).balance, 1000);
  EXPECT_EQ(Escrow(userId), 0);
  EXPECT_EQ(writes->failedWrites(), 0u);
}

TEST_F(BackendTableWritesTest, TableCountsCommissionAndTheMatchDocument) {
  PokerTableSetup table;
  table.Id = kTableId;
  ExpectOk(service->documents().Collection("tables").Doc(kTableId).Set(backend::ToFields(table)));
  writes->UpdatePlayersCount(tableId, 3, 2);
  MatchHistory match;
  match.id = "m1";
  match.tableId = kTableId;
  match.gameMode = TableGameMode::Poker21;
  match.startTime = clock.Now();
  match.endTime = clock.Now() + std::chrono::seconds(90);
  match.players = {"u1", "u2"};
  match.history = {{0, MatchActionEnum::PokerRaise, 20}, {254, MatchActionEnum::PokerAnteBank, 40}};
  TableMoneyCommit commit;
  commit.tableId = tableId;
  commit.tableCommission = 40;
  commit.matches = {match};
  writes->CommitMoney(commit);
  commit.tableCommission = 2;
  commit.matches.clear();
  writes->CommitMoney(commit);
  Drain();

  const auto stored = Read(std::string("tables/") + kTableId);
  EXPECT_EQ(stored.ToRecord<PokerTableSetup>()->PlayersCount, 3);
  EXPECT_EQ(stored.ToRecord<PokerTableSetup>()->ViewersCount, 2);
  EXPECT_EQ(stored.FieldAs<int>("CommissionBalance"), 42);
  const auto written = Read("matches/m1").ToRecord<MatchHistory>();
  ASSERT_TRUE(written);
  EXPECT_EQ(backend::ToFields(*written), backend::ToFields(match));
}

// Eight tables' money at once over the server's several backend calls: each table's escrows,
// buy-ins, game result and returns land in their order, and every chip ends where it belongs.
TEST_F(BackendTableWritesTest, ManyTablesAtOnceEndWithEveryChipInPlace) {
  const std::vector<std::string> users{CreateUser("vira@example.test"), CreateUser("oleh@example.test"), CreateUser("petro@example.test")};
  std::vector<net::Guid> tables;
  for (int i = 0; i < 8; ++i) {
    tables.push_back(net::Guid::NewGuid());
    ExpectOk(service->documents().Collection("tables").Doc(tables.back().ToString()).Set({{"CommissionBalance", 0}}));
  }
  std::vector<tasks::Task<bool>> buyIns;
  for (const net::Guid& table : tables) {
    for (const std::string& user : users) {
      writes->OpenEscrow(table, user);
      buyIns.push_back(writes->TakeBalance(table, user, 100));
    }
    TableMoneyCommit game;
    game.tableId = table;
    game.escrowChanges = {{users[0], 72}, {users[1], -40}, {users[2], -40}};
    game.tableCommission = 8;
    writes->CommitMoney(game);
    TableMoneyCommit leave;
    leave.tableId = table;
    leave.accountCredits = {{users[0], 172}, {users[1], 60}, {users[2], 60}};
    leave.escrowChanges = {{users[0], -172}, {users[1], -60}, {users[2], -60}};
    writes->CommitMoney(leave);
  }
  Drain();
  for (const auto& taken : buyIns) EXPECT_TRUE(taken.Result());
  EXPECT_EQ(writes->failedWrites(), 0u);
  EXPECT_EQ(Account(users[0]).balance, 1000 + 8 * 72);
  EXPECT_EQ(Account(users[1]).balance, 1000 - 8 * 40);
  EXPECT_EQ(Account(users[2]).balance, 1000 - 8 * 40);
  for (const net::Guid& table : tables) {
    for (const std::string& user : users) EXPECT_EQ(Escrow(user, table), 0) << user << " at " << table.ToString();
    EXPECT_EQ(Read("tables/" + table.ToString()).FieldAs<int>("CommissionBalance"), 8);
  }
}

// A commit is all or nothing: one part that cannot be written (an account that does not exist)
// leaves every other part unwritten too, and is logged and counted once, after its tries.
TEST_F(BackendTableWritesTest, AFailedCommitChangesNothingAndIsLoggedAndNeverLeftPending) {
  const std::string userId = CreateUser("tetiana@example.test");
  writes->OpenEscrow(tableId, userId);
  writes->TakeBalance(tableId, userId, 100);
  TableMoneyCommit commit;
  commit.tableId = tableId;
  commit.accountCredits = {{userId, 100}, {"nobody", 100}};
  commit.escrowChanges[userId] = -200;
  writes->CommitMoney(commit);
  Drain();
  EXPECT_EQ(writes->failedWrites(), 1u);
  EXPECT_TRUE(log.Contains("Backend write failed (money of table " + std::string(kTableId), engine::LogLevel::Error));
  EXPECT_TRUE(log.Contains("return 100 to nobody", engine::LogLevel::Error));
  EXPECT_EQ(Account(userId).balance, 900);
  EXPECT_EQ(Escrow(userId), 100);
}

// What a server does before it opens a table again: every escrow of that table, whoever wrote
// it, back to its account, and none left; other tables' escrows stay.
TEST_F(BackendTableWritesTest, TheEscrowsOfATableGoBackToTheirAccounts) {
  const std::string anna = CreateUser("anna@example.test");
  const std::string borys = CreateUser("borys@example.test");
  const net::Guid otherTable = net::Guid::NewGuid();
  for (const auto& [user, table, amount] : std::vector<std::tuple<std::string, net::Guid, int>>{
           {anna, tableId, 300}, {borys, tableId, 500}, {anna, otherTable, 200}}) {
    writes->OpenEscrow(table, user);
    writes->TakeBalance(table, user, amount);
  }
  Drain();
  const auto read = Await(writes->ReadEscrows(tableId));
  ASSERT_TRUE(read.IsCompletedSuccessfully()) << read.Error();
  ASSERT_EQ(read.Result().size(), 2u);
  ExpectOk(writes->ReturnEscrows(tableId, read.Result()));
  EXPECT_EQ(Account(anna).balance, 1000 - 200);
  EXPECT_EQ(Account(borys).balance, 1000);
  EXPECT_TRUE(Await(writes->ReadEscrows(tableId)).Result().empty());
  EXPECT_EQ(Escrow(anna, otherTable), 200);
}

// The service applies a money commit but its answer never reaches the server (the service
// reports a fault after applying it, or answers after the server stopped waiting): the server
// sends it again under its id until answered, each commit is applied once, the table's later
// commits wait behind the repeats (an escrow opened late would wipe the buy-in), and every chip
// ends where it belongs. A buy-in gets its first answer, taken or refused.
TEST_F(BackendTableWritesTest, AMoneyCommitWhoseAnswerIsLostIsSentAgainAndAppliedOnce) {
  struct Case {
    const char* what;
    std::chrono::milliseconds delay;
  };
  const std::vector<Case> cases{{"a fault reported after applying", std::chrono::milliseconds(0)},
                                {"an answer later than the call timeout", std::chrono::milliseconds(600)}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string userId = CreateUser("lost" + std::to_string(i) + "@example.test");
    auto lost = std::make_shared<backendtest::LostAnswers>();
    lost->delay = cases[i].delay;
    backendtest::LoopbackService& loopback = backendtest::BackendTest::service;
    loopback.Stop();
    loopback.factory() = [file = dir.File("store.db"), lost] {
      return std::make_unique<backendtest::FaultyStorage>(std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file}),
                                                          std::make_shared<std::atomic<bool>>(false), lost);
    };
    loopback.Start();
    auto options = Options(backend::BackendOptions::Mode::Service);
    options.callTimeout = std::chrono::milliseconds(400);
    options.concurrentCalls = 8;
    auto impatient = std::make_shared<backend::Backend>(options);
    BackendTableWrites lossy(impatient);
    ExpectOk(service->documents().Collection("tables").Doc(kTableId).Set({{"CommissionBalance", 0}}));

    lossy.OpenEscrow(tableId, userId);
    const tasks::Task<bool> taken = lossy.TakeBalance(tableId, userId, 300);
    const tasks::Task<bool> refused = lossy.TakeBalance(tableId, userId, 800);
    lossy.CommitMoney(Return(userId, 120));
    TableMoneyCommit game;
    game.tableId = tableId;
    game.escrowChanges[userId] = -10;
    game.tableCommission = 10;
    lossy.CommitMoney(game);
    ASSERT_TRUE(RunUntil([&] { return !lossy.HasPendingWrites(); }));
    lost->armed = false;

    EXPECT_EQ(lost->lost.load(), 5) << "every commit lost its first answer";
    EXPECT_TRUE(taken.Result());
    EXPECT_FALSE(refused.Result());
    EXPECT_EQ(lossy.failedWrites(), 0u);
    EXPECT_EQ(Account(userId).balance, 1000 - 300 + 120);
    EXPECT_EQ(Escrow(userId), 300 - 120 - 10);
    EXPECT_EQ(Read(std::string("tables/") + kTableId).FieldAs<int>("CommissionBalance"), 10);
    EXPECT_TRUE(log.Contains("Backend commit not answered (take 300 from " + userId + ")", engine::LogLevel::Warning));
  }
}

// Once another process has claimed the server's id, no money commit of this one moves a chip.
TEST_F(BackendTableWritesTest, MoneyCommitsStopOnceAnotherProcessHasClaimedTheServersId) {
  const std::string userId = CreateUser("sofiia@example.test");
  writes = std::make_unique<BackendTableWrites>(std::shared_ptr<backend::Backend>(service.get(), [](backend::Backend*) {}), "srv-1");
  ExpectOk(service->documents().Collection("servers").Doc("srv-1").Set({{"LeaseFence", -3}}));
  writes->SetLeaseFence(-3);
  writes->OpenEscrow(tableId, userId);
  writes->TakeBalance(tableId, userId, 100);
  Drain();
  EXPECT_EQ(Account(userId).balance, 900);
  ExpectOk(service->documents().Collection("servers").Doc("srv-1").Increment({{"LeaseFence", -1}}));
  const tasks::Task<bool> taken = writes->TakeBalance(tableId, userId, 100);
  writes->CommitMoney(Return(userId, 100));
  Drain();
  EXPECT_FALSE(taken.Result());
  EXPECT_EQ(Account(userId).balance, 900);
  EXPECT_EQ(Escrow(userId), 100);
}

}  // namespace
}  // namespace connectiontest
