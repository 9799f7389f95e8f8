// A table server killed with SIGKILL in the middle of a game, and once while a swara waits: after
// a restart every chip is back in the accounts, none lost and none counted twice, and the table
// is open again. The deck is stacked so that the first game makes a swara.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EndToEndFixture.h"

namespace {

using namespace e2etest;

constexpr auto kLineTimeout = 30s;
// Alice and Bob get ace, king and queen of one colour each, Carol a weak hand; Bob is first.
constexpr const char* kSwaraDeal =
    "AceOfHearts,KingOfHearts,QueenOfHearts,AceOfClubs,KingOfClubs,QueenOfClubs,SixOfDiamonds,EightOfSpades,NineOfHearts";

class ServerCrashTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    players = {Player{kEmail, userId}, AddUser("bohdan@example.test"), AddUser("olesia@example.test")};
    const auto created = Admin({"tables", "create", "--name", "Crash", "--server", kServerId, "--min-players", "3", "--blind", "10",
                                "--min-buy-in", "100", "--max-buy-in", "1000"});
    ASSERT_TRUE(created);
    table = created->substr(0, created->find('\n'));
    // Long turns and a long countdown before the swara: the kill comes first.
    config = dir.File("server.json");
    std::ofstream(config) << R"({"timings": {"turnTime": 60, "timeToStartMatch": 1, "timeToJoin": 30},
                                 "gameTimings": {"defaultAnimationTime": 0.05, "gameFinishAnimationTime": 0.1,
                                                 "timeToStartSwaraMatch": 600}})";
  }

  struct Player {
    std::string email;
    std::string userId;
  };

  std::optional<std::string> Admin(std::vector<std::string> words) {
    std::vector<std::string> arguments{"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return RunToEnd(SEKA_ADMIN, arguments);
  }
  Player AddUser(const std::string& email) {
    const auto created = Admin({"users", "create", "--email", email, "--password", kPassword});
    EXPECT_TRUE(created);
    return Player{email, created ? created->substr(0, created->find('\n')) : std::string()};
  }

  // Seats the three players (seat i for player i) with a buy-in of 100 each, then each runs
  // his moves and waits.
  void Join(const std::array<std::string, 3>& moves) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      const std::string script = "await admitted; sit " + std::to_string(i) + "; approve 100; " + moves[i] + "pause";
      clients.push_back(std::make_unique<ChildProcess>(
          SEKA_CLIENT, std::vector<std::string>{"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile",
                                                dir.File("profile-" + std::to_string(i)), "--email", players[i].email, "--password",
                                                kPassword, "--table", table, "--script", script}));
    }
  }
  // SIGKILL: no chance to return anything. The clients go after it, so that no leave of theirs
  // reaches it.
  void KillAll(ChildProcess& server) {
    server.Signal(SIGKILL);
    server.Wait(kProcessTimeout);
    for (auto& client : clients) {
      client->Signal(SIGKILL);
      client->Wait(kProcessTimeout);
    }
  }

  std::int64_t Balance(const Player& player) { return Account(player).balance; }
  UserReadonlyData Account(const Player& player) { return *Read("users/" + player.userId + "/states/readonly").ToRecord<UserReadonlyData>(); }
  std::int64_t Escrow(const Player& player) {
    return Read("escrows/" + table + "_" + player.userId).FieldAs<std::int64_t>("Amount").value_or(0);
  }
  std::size_t EscrowsLeft() {
    return Await(Service().documents().Collection("escrows").EqualTo("TableId", table).Get(backend::ReadSource::Server)).Result().documents.size();
  }
  std::size_t Matches() {
    return Await(Service().documents().Collection("matches").EqualTo("tableId", table).Get(backend::ReadSource::Server)).Result().documents.size();
  }
  std::int64_t AllChips() {
    std::int64_t chips = 0;
    for (const Player& player : players) chips += Balance(player) + Escrow(player);
    return chips;
  }
  bool HasLine(ChildProcess& client, const std::string& suffix) {
    while (const auto line = client.ReadLine(kLineTimeout)) {
      if (line->size() >= suffix.size() && line->compare(line->size() - suffix.size(), suffix.size(), suffix) == 0) return true;
    }
    return false;
  }
  void RestartAndExpectOpen() {
    auto restarted = StartServer(SEKA_STACKED_SERVER, {"--config", config});
    ASSERT_TRUE(restarted);
    EXPECT_EQ(Read("tables/" + table).ToRecord<PokerTableSetup>()->Status, TableStatus::Active);
    EXPECT_EQ(EscrowsLeft(), 0u);
    Stop(*restarted);
  }

  std::vector<Player> players;
  std::vector<std::unique_ptr<ChildProcess>> clients;
  std::string table;
  std::string config;
};

TEST_F(ServerCrashTest, AKillDuringAPendingSwaraGivesEachOwnerHisShareOfTheBankAfterTheRestart) {
  auto server = StartServer(SEKA_STACKED_SERVER, {"--config", config, "--deal", kSwaraDeal, "--draws", "0"});
  ASSERT_TRUE(server);
  // Bob raises 10, Carol and Alice match: equal best hands, a bank of 60 for Alice and Bob.
  Join({"match; ", "raise 10; ", "match; "});
  // The escrows hold the table money and each owner's share of the pending bank.
  ASSERT_TRUE(PumpUntil([&] { return Escrow(players[0]) == 110 && Escrow(players[1]) == 110 && Escrow(players[2]) == 80; }, kLineTimeout))
      << Escrow(players[0]) << " " << Escrow(players[1]) << " " << Escrow(players[2]) << "\n" << server->Transcript();
  EXPECT_EQ(AllChips(), 3000);
  KillAll(*server);
  EXPECT_EQ(Balance(players[0]) + Balance(players[1]) + Balance(players[2]), 2700) << "the table's chips are in the escrows only";

  RestartAndExpectOpen();
  EXPECT_EQ(Balance(players[0]), 1010);
  EXPECT_EQ(Balance(players[1]), 1010);
  EXPECT_EQ(Balance(players[2]), 980);
  EXPECT_EQ(AllChips(), 3000);
}

TEST_F(ServerCrashTest, AKillInTheMiddleOfAGameVoidsItAndEveryoneGetsBackWhatHeHeldBefore) {
  auto server = StartServer(SEKA_STACKED_SERVER, {"--config", config, "--deal", kSwaraDeal, "--draws", "0"});
  ASSERT_TRUE(server);
  // Bob raises and says so; Carol, whose turn it is then, and Alice wait.
  Join({"", "raise 10; say raised; ", ""});
  ASSERT_TRUE(HasLine(*clients[2], ": raised")) << clients[2]->Transcript();
  // Ante and raise are stakes of the running game: still held for their owners.
  EXPECT_EQ(Escrow(players[0]) + Escrow(players[1]) + Escrow(players[2]), 300);
  EXPECT_EQ(AllChips(), 3000);
  KillAll(*server);

  RestartAndExpectOpen();
  for (const Player& player : players) {
    const UserReadonlyData account = Account(player);
    EXPECT_EQ(account.balance, 1000) << player.email;
    EXPECT_EQ(account.gamesPlayedCount, 0) << player.email;
  }
  EXPECT_EQ(Matches(), 0u);
}

}  // namespace
