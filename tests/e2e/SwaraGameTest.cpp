// The swara game played by real processes: the table server and three scripted clients over
// TLS play twenty whole games at one table; the store then holds every chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "Core/MatchActionEnum.h"
#include "EndToEndFixture.h"

namespace {

using namespace e2etest;

constexpr int kGames = 20;
// Seconds a client may go without printing a line before the test gives up on it.
constexpr auto kLineTimeout = 60s;

struct Player {
  std::string email;
  std::string userId;
  std::int64_t balanceBefore = 0;
};

class SwaraGameTest : public EndToEndTest {
 protected:
  // A user with the starting balance plus `credit`.
  Player AddPlayer(const std::string& email, std::int64_t credit) { return Player{email, AddUser(email, credit), 1000 + credit}; }

  std::int64_t Field(const backend::Document& document, const std::string& field) {
    return document.FieldAs<std::int64_t>(field).value_or(0);
  }
  std::vector<MatchHistory> MatchesOf(const std::string& table) {
    const auto read = Await(Service().documents().Collection("matches").EqualTo("tableId", table).Get(backend::ReadSource::Server));
    EXPECT_TRUE(read.IsCompletedSuccessfully()) << read.Error();
    std::vector<MatchHistory> matches;
    if (!read.IsCompletedSuccessfully()) return matches;
    for (const backend::Document& document : read.Result().documents) {
      auto match = document.ToRecord<MatchHistory>();
      EXPECT_TRUE(match) << document.id();
      if (match) matches.push_back(std::move(*match));
    }
    return matches;
  }

  void Play(int games, bool restartBackend);
};

// Reads a client's lines until its script ends; the lines it printed.
std::vector<std::string> RunToScriptEnd(ChildProcess& client) {
  while (const auto line = client.ReadLine(kLineTimeout)) {
    if (*line == "done" || line->rfind("error", 0) == 0) break;
  }
  return client.lines();
}

// One game's entries, as the table writes them: each dealt player's balance, three cards and
// hand value in seat order, one deal, his final balance last; no card dealt twice.
void ExpectWellFormed(const MatchHistory& match) {
  const std::size_t players = match.players.size();
  const std::vector<MatchHistoryEntry>& entries = match.history;
  ASSERT_GE(entries.size(), 5 * players + 1 + players) << match.id;
  std::set<int> cards;
  for (std::size_t p = 0; p < players; ++p) {
    const MatchHistoryEntry* deal = &entries[5 * p];
    EXPECT_EQ(deal[0].action, MatchActionEnum::BalanceValue) << match.id;
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(deal[c].action, MatchActionEnum::CardValue) << match.id;
      EXPECT_TRUE(cards.insert(deal[c].value).second) << match.id << " deals card " << deal[c].value << " twice";
    }
    EXPECT_EQ(deal[4].action, MatchActionEnum::HandValue) << match.id;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(deal[k].userIndex, p) << match.id;
    const MatchHistoryEntry& last = entries[entries.size() - players + p];
    EXPECT_EQ(last.action, MatchActionEnum::FinalBalanceValue) << match.id;
    EXPECT_EQ(last.userIndex, p) << match.id;
    EXPECT_GE(last.value, 0) << match.id;
  }
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const MatchHistoryEntry& e) { return e.action == MatchActionEnum::PokerCardsAreGiven; }),
            1)
      << match.id;
  for (const MatchHistoryEntry& entry : entries) EXPECT_LT(entry.userIndex, players) << match.id;
}

// Three scripted clients play `games` games at one table; with `restartBackend`, seka-backend is
// stopped and started again once the third game has ended. Every chip is then accounted for.
TEST_F(SwaraGameTest, ThreeScriptedClientsPlayTwentyGamesAndEveryChipIsAccountedFor) { Play(kGames, false); }

// The table server's writes during the restart wait for the service (they are retried within
// their bound), none is lost or counted twice, and the clients play on.
TEST_F(SwaraGameTest, TheBackendRestartsDuringTheGamesAndNoChipIsLostOrCountedTwice) { Play(8, true); }

// The server is stopped while a settled game's end is shown: it returns the table money at
// once, and each player's line still tells what the game left him on the table.
TEST_F(SwaraGameTest, AStopAtAGamesEndLeavesEachPlayersLineWithHisTableMoney) {
  const std::vector<Player> players{Player{kEmail, userId, 1000}, AddPlayer("bohdan@example.test", 1000)};
  const auto created = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "tables", "create",
                                             "--name", "Stop", "--server", kServerId, "--min-players", "2", "--blind", "10", "--min-buy-in", "100",
                                             "--max-buy-in", "1000"});
  ASSERT_TRUE(created);
  const std::string table = created->substr(0, created->find('\n'));
  // A long end of the game, so that the stop lands in it.
  const std::string config = dir.File("server.json");
  std::ofstream(config) << R"({"timings": {"turnTime": 10, "timeToStartMatch": 1, "timeToJoin": 30},
                               "gameTimings": {"defaultAnimationTime": 0.05, "gameFinishAnimationTime": 2}})";
  auto server = StartServer(SEKA_SERVER, {"--config", config});
  ASSERT_TRUE(server);

  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::string script = "await admitted; sit " + std::to_string(i) + "; approve 500; play 5 " + std::to_string(i + 1) + "; leave";
    clients.push_back(std::make_unique<ChildProcess>(
        SEKA_CLIENT, std::vector<std::string>{"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile-" + std::to_string(i)),
                                              "--email", players[i].email, "--password", kPassword, "--table", table, "--script", script}));
  }
  // The first settlement writes its match; the end of that game lasts seconds more.
  const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
  std::vector<MatchHistory> matches;
  while ((matches = MatchesOf(table)).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(matches.size(), 1u);
  Stop(*server);

  const MatchHistory& match = matches[0];
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::vector<std::string> lines = RunToScriptEnd(*clients[i]);
    const auto finished = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("game-finished 1 ", 0) == 0; });
    ASSERT_NE(finished, lines.end()) << clients[i]->Transcript();
    const auto index = std::find(match.players.begin(), match.players.end(), players[i].userId) - match.players.begin();
    const auto final = std::find_if(match.history.begin(), match.history.end(), [index](const MatchHistoryEntry& entry) {
      return entry.action == MatchActionEnum::FinalBalanceValue && entry.userIndex == index;
    });
    ASSERT_NE(final, match.history.end()) << players[i].email;
    EXPECT_GT(final->value, 0);
    EXPECT_EQ(*finished, "game-finished 1 balance " + std::to_string(final->value)) << clients[i]->Transcript();
    // The stop ended his script: the table has gone.
    EXPECT_EQ(clients[i]->Wait(kProcessTimeout), 1) << clients[i]->Transcript();
    // His table money went back to his account (and his share of a tie's bank with it).
    EXPECT_GE(Read("users/" + players[i].userId + "/states/readonly").ToRecord<UserReadonlyData>()->balance, players[i].balanceBefore - 500 + final->value);
  }
}

void SwaraGameTest::Play(int games, bool restartBackend) {
  // Accounts deep enough that no player runs dry over twenty games at a buy-in of at most 1000.
  std::vector<Player> players{Player{kEmail, userId, 1000 + 20'000}, AddPlayer("bohdan@example.test", 30'000),
                              AddPlayer("olesia@example.test", 40'000)};
  ASSERT_TRUE(RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users", "credit", "--email", kEmail, "--amount", "20000"}));
  const auto created = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "tables", "create", "--name", "Swara", "--server", kServerId,
                                             "--min-players", "3", "--max-players", "6", "--blind", "10", "--min-buy-in", "100",
                                             "--max-buy-in", "1000", "--commission", "500"});
  ASSERT_TRUE(created);
  const std::string table = created->substr(0, created->find('\n'));

  auto server = StartServer(SEKA_SERVER, {"--config", WriteQuickTimings(dir.File("server.json"))});
  ASSERT_TRUE(server);
  EXPECT_EQ(Read("tables/" + table).ToRecord<PokerTableSetup>()->Status, TableStatus::Active);

  std::vector<std::unique_ptr<ChildProcess>> clients;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::string script = "await admitted; sit " + std::to_string(i) + "; approve 500; play " + std::to_string(games) + " " +
                               std::to_string(i + 1) + "; leave";
    clients.push_back(std::make_unique<ChildProcess>(
        SEKA_CLIENT, std::vector<std::string>{"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile-" + std::to_string(i)),
                                              "--email", players[i].email, "--password", kPassword, "--table", table, "--script", script}));
  }
  if (restartBackend) {
    ASSERT_TRUE(clients[0]->WaitForLine("game-finished 3", kLineTimeout)) << clients[0]->Transcript();
    StopBackend();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(StartBackend());
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const std::vector<std::string> lines = RunToScriptEnd(*clients[i]);
    ASSERT_EQ(clients[i]->Wait(kProcessTimeout), 0) << clients[i]->Transcript();
    std::vector<std::string> finished;
    for (const std::string& line : lines) {
      if (line.rfind("game-finished ", 0) == 0) finished.push_back(line.substr(0, line.find(" balance")));
    }
    ASSERT_EQ(finished.size(), static_cast<std::size_t>(games)) << clients[i]->Transcript();
    for (int game = 1; game <= games; ++game) EXPECT_EQ(finished[game - 1], "game-finished " + std::to_string(game));
    EXPECT_EQ(lines.back(), "done");
  }
  // The server waits for its writes before it exits: the store is complete.
  Stop(*server);

  const std::int64_t commission = Field(Read("tables/" + table), "CommissionBalance");
  std::int64_t before = 0;
  std::int64_t after = 0;
  std::int64_t paidCommission = 0;
  std::int64_t gamesPlayed = 0;
  std::set<std::string> userIds;
  for (const Player& player : players) {
    const backend::Document account = Read("users/" + player.userId + "/states/readonly");
    EXPECT_FALSE(account.ToRecord<UserReadonlyData>()->activeGame.has_value()) << player.email;
    before += player.balanceBefore;
    after += Field(account, "balance");
    paidCommission += Field(account, "allTimeCommission");
    gamesPlayed += Field(account, "gamesPlayedCount");
    userIds.insert(player.userId);
  }
  EXPECT_EQ(before, after + commission) << "after " << after << ", commission " << commission;
  EXPECT_EQ(paidCommission, commission);

  const std::vector<MatchHistory> matches = MatchesOf(table);
  EXPECT_GE(matches.size(), static_cast<std::size_t>(games));
  std::int64_t dealt = 0;
  for (const MatchHistory& match : matches) {
    EXPECT_EQ(match.gameMode, TableGameMode::Poker36);
    EXPECT_LE(match.startTime, match.endTime);
    EXPECT_GE(match.players.size(), 2u) << match.id;
    for (const std::string& id : match.players) EXPECT_TRUE(userIds.contains(id)) << match.id << " lists " << id;
    dealt += static_cast<std::int64_t>(match.players.size());
    ExpectWellFormed(match);
  }
  // Every dealt player counted the game he was dealt into.
  EXPECT_EQ(gamesPlayed, dealt);
}

}  // namespace
