// The table server's writes against a real store.
#include "Networking/BackendTableWrites.h"

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "backend/FieldWriter.h"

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

  std::unique_ptr<BackendTableWrites> writes;
  const net::Guid tableId = *net::Guid::Parse(kTableId);
};

TEST_F(BackendTableWritesTest, MoneyActiveGameAndCountersLandOnTheUsersReadonlyDocument) {
  const std::string userId = CreateUser("zoriana@example.test");
  const tasks::Task<bool> taken = writes->TakeBalance(userId, 300);
  writes->SetActiveGame(userId, tableId);
  writes->ReturnBalance(userId, 120);
  writes->IncrementPlayerGamesCount(userId, true);
  writes->IncrementPlayerGamesCount(userId, false);
  writes->IncrementPlayerAllTimeCommission(userId, 15);
  writes->UpdateOnlineTime(userId, clock.Now());
  Drain();
  UserReadonlyData account = Account(userId);
  EXPECT_TRUE(taken.Result());
  EXPECT_EQ(account.balance, 1000 - 300 + 120);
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

// Buy-ins at two tables at once: the store takes only what the balance covers; a refusal is an
// answer (nothing taken, nothing logged as failed), a missing account a failed write.
TEST_F(BackendTableWritesTest, ABuyInIsTakenOnlyWhileTheBalanceCoversIt) {
  const std::string userId = CreateUser("yaryna@example.test");
  const std::vector<std::pair<std::int64_t, bool>> buyIns{{600, true}, {600, false}, {400, true}, {1, false}};
  std::vector<tasks::Task<bool>> answers;
  for (const auto& [amount, taken] : buyIns) answers.push_back(writes->TakeBalance(userId, amount));
  const tasks::Task<bool> nobody = writes->TakeBalance("nobody", 10);
  Drain();
  for (std::size_t i = 0; i < buyIns.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(answers[i].IsCompletedSuccessfully());
    EXPECT_EQ(answers[i].Result(), buyIns[i].second);
  }
  EXPECT_EQ(Account(userId).balance, 0);
  ASSERT_TRUE(nobody.IsCompletedSuccessfully());
  EXPECT_FALSE(nobody.Result());
  EXPECT_EQ(writes->failedWrites(), 1u);
  EXPECT_TRUE(log.Contains("Backend write failed (take 10 from nobody)", engine::LogLevel::Error));
}

// The server waits for its writes before it exits: a buy-in counts as pending until its caller
// has had the answer, so a return the caller makes on it is waited for too.
TEST_F(BackendTableWritesTest, ABuyInIsPendingUntilItsCallerHasActedOnTheAnswer) {
  const std::string userId = CreateUser("ustyna@example.test");
  bool answered = false;
  writes->TakeBalance(userId, 250).ContinueWithOnMainThread([this, userId, &answered](const tasks::Task<bool>& answer) {
    answered = true;
    if (answer.Result()) writes->ReturnBalance(userId, 250);
  });
  Drain();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Account(userId).balance, 1000);
  EXPECT_EQ(writes->failedWrites(), 0u);
}

TEST_F(BackendTableWritesTest, TableCountsCommissionAndTheMatchDocument) {
  PokerTableSetup table;
  table.Id = kTableId;
  ExpectOk(service->documents().Collection("tables").Doc(kTableId).Set(backend::ToFields(table)));
  writes->UpdatePlayersCount(tableId, 3, 2);
  writes->IncrementCommissionBalance(tableId, 40);
  writes->IncrementCommissionBalance(tableId, 2);
  MatchHistory match;
  match.id = "m1";
  match.tableId = kTableId;
  match.gameMode = TableGameMode::Poker21;
  match.startTime = clock.Now();
  match.endTime = clock.Now() + std::chrono::seconds(90);
  match.players = {"u1", "u2"};
  match.history = {{0, MatchActionEnum::PokerRaise, 20}, {254, MatchActionEnum::PokerAnteBank, 40}};
  writes->SendMatchHistory(match);
  Drain();

  const auto stored = Read(std::string("tables/") + kTableId);
  EXPECT_EQ(stored.ToRecord<PokerTableSetup>()->PlayersCount, 3);
  EXPECT_EQ(stored.ToRecord<PokerTableSetup>()->ViewersCount, 2);
  EXPECT_EQ(stored.FieldAs<int>("CommissionBalance"), 42);
  const auto written = Read("matches/m1").ToRecord<MatchHistory>();
  ASSERT_TRUE(written);
  EXPECT_EQ(backend::ToFields(*written), backend::ToFields(match));
}

TEST_F(BackendTableWritesTest, AFailedWriteIsLoggedAndCountedAndNeverLeftPending) {
  writes->ReturnBalance("nobody", 100);
  Drain();
  EXPECT_EQ(writes->failedWrites(), 1u);
  EXPECT_TRUE(log.Contains("Backend write failed (return 100 to nobody)", engine::LogLevel::Error));
}

}  // namespace
}  // namespace connectiontest
