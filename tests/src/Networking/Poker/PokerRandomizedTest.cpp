#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

#include "Networking/NetworkMessages.h"
#include "Networking/Poker/PokerBuyInLimits.h"
#include "PokerTestSupport.h"

namespace pokertest {
namespace {

constexpr int kAccount = 3000;
const std::vector<std::string> kUsers{"u0", "u1", "u2", "u3", "u4", "u5"};

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : std::strtoull(text, nullptr, 10);
}

// One table session of random play: moves of the current player (mostly allowed ones),
// stray moves of everybody else, seats taken and left, buy-ins of every kind, swara joins,
// accounts spent at other tables meanwhile, lost connections and returns, manual leaves,
// time-outs, stops and terminations.
class RandomSession {
 public:
  RandomSession(std::mt19937_64& random, const PokerTableOptions& options) : random_(random), f(options) {}

  // Plays until `games` have started here or the table has terminated, or until the table
  // server dies at step `crashAt`; returns the games started.
  int Play(int games, int crashAt = -1) {
    int started = 0;
    bool wasPlaying = false;
    for (int step = 0; step < games * 400 && started < games && f.tableRef; ++step, ++steps) {
      if (step == crashAt) {
        crashed = true;
        if (f.table->IsPlaying() && !f.table->IsFinishingGame()) ++seen.crashesInAGame;
        if (f.table->SwaraBank() > 0) ++seen.crashesWithASwaraBank;
        f.backend->Crash();
        // The answers already on their way arrive at a server whose writes are lost.
        f.Settle();
        return started;
      }
      Step();
      if (::testing::Test::HasFatalFailure()) return started;
      if (f.tableRef) {
        if (f.table->IsPlaying() && !wasPlaying) {
          ++started;
          if (f.table->IsSwaraActive()) ++seen.swaraGames;
        }
        wasPlaying = f.table->IsPlaying();
        Observe();
      }
      Check(step);
      if (::testing::Test::HasFatalFailure()) return started;
    }
    return started;
  }

  int steps = 0;
  bool crashed = false;
  std::size_t ClientCount() const { return f.clients.size(); }
  const std::shared_ptr<PokerBackend>& backend() const { return f.backend; }
  // Every chip the users had: what their accounts began with, less what other tables took.
  std::int64_t ChipsOfTheUsers() const { return static_cast<std::int64_t>(f.backend->accounts.size()) * kAccount - spentElsewhere_; }

  // What the random play reached, so that a run that never reaches the hard cases shows.
  struct Seen {
    int swaraGames = 0;
    int settlements = 0;
    int refusedBuyIns = 0;
    int crashes = 0;
    int crashesInAGame = 0;
    int crashesWithASwaraBank = 0;
  } seen;

 private:
  int Roll(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  template <class T>
  T* Pick(const std::vector<T*>& items) {
    return items.empty() ? nullptr : items[static_cast<std::size_t>(Roll(static_cast<int>(items.size())))];
  }

  // The latest client of each user whose connection is up.
  std::vector<PokerClient*> Connected() const {
    std::vector<PokerClient*> connected;
    for (const auto& [user, client] : clients_) {
      if (client->wire->client->isConnected() && client->Local() != nullptr) connected.push_back(client);
    }
    return connected;
  }

  void Step() {
    const PokerTablePlayer* current = f.table->CurrentPlayer();
    const bool betting = f.table->IsPlaying() && current != nullptr && current->isTurnTime && f.table->CardsAreGiven();
    const int roll = Roll(100);
    if (f.table->IsFinishingGame() && Roll(50) == 0) {
      // A stop in the end wait: the pots are paid already.
      f.table->StopGame();
      f.Pump();
    } else if (betting && roll < 60) {
      MoveOfTheCurrentPlayer();
    } else if (roll < (betting ? 85 : 50)) {
      f.Frame();
    } else {
      OtherAction();
    }
  }

  void MoveOfTheCurrentPlayer() {
    PokerTablePlayer* current = f.table->CurrentPlayer();
    if (current == nullptr || !current->isTurnTime || !current->data) return;
    const auto found = clients_.find(current->userId);
    if (found == clients_.end() || found->second->Local() == nullptr) return;
    PokerTablePlayer& local = *found->second->Local();
    const PokerTablePlayerData& data = *current->data;
    std::vector<PokerMoves> allowed;
    for (PokerMoves move : {PokerMoves::Fall, PokerMoves::Match, PokerMoves::Raise, PokerMoves::AllIn, PokerMoves::ViewCards, PokerMoves::DarkCheck}) {
      if (Can(data.availableMoves, move) && (move != PokerMoves::Fall || Roll(4) == 0)) allowed.push_back(move);
    }
    const PokerMoves move = allowed.empty() || Roll(10) == 0 ? static_cast<PokerMoves>(1 << Roll(6)) : allowed[static_cast<std::size_t>(Roll(static_cast<int>(allowed.size())))];
    SendMove(local, move, data.minRaise, data.maxRaise);
    f.Pump();
  }

  void SendMove(PokerTablePlayer& local, PokerMoves move, int minRaise, int maxRaise) {
    switch (move) {
      case PokerMoves::Fall: local.FallCmd(); break;
      case PokerMoves::Match: local.MatchCmd(); break;
      case PokerMoves::AllIn: local.AllInCmd(); break;
      case PokerMoves::ViewCards: local.ViewCardsCmd(); break;
      case PokerMoves::DarkCheck: local.DarkCheckCmd(); break;
      default: {
        const int span = std::max(0, maxRaise - minRaise);
        const int amount = Roll(8) == 0 ? maxRaise + 1 : minRaise + (span == 0 ? 0 : Roll(std::min(span, 1 << 20) + 1));
        local.RaiseCmd(amount);
      }
    }
  }

  void OtherAction() {
    const std::string& user = kUsers[static_cast<std::size_t>(Roll(static_cast<int>(kUsers.size())))];
    const auto found = clients_.find(user);
    PokerClient* client = found == clients_.end() ? nullptr : found->second;
    if (client == nullptr || !client->wire->client->isConnected() || client->Local() == nullptr) {
      if (Roll(2) == 0) clients_[user] = &f.Connect(user, kAccount);
      return;
    }
    PokerTablePlayer& local = *client->Local();
    const PokerTablePlayer* server = f.Player(user);
    const int roll = Roll(1000);
    if (roll < 300) {
      GetReady(local, server);
    } else if (roll < 550) {
      Approve(local, server);
    } else if (roll < 680) {
      SendMove(local, static_cast<PokerMoves>(1 << Roll(6)), 0, 50);
    } else if (roll < 700) {
      SpendElsewhere(user);
    } else if (roll < 800) {
      switch (Roll(4)) {
        case 0: local.RequestReApproveCmd(); break;
        case 1: local.AcceptSwaraJoinCmd(Roll(3) == 0 ? Roll(400) : 0); break;
        case 2: local.RefuseSwaraJoinCmd(); break;
        default: local.ReturnToGameCmd();
      }
    } else if (roll < 880) {
      client->wire->client->Disconnect();
    } else if (roll < 920) {
      local.LeaveTableCmd();
    } else if (roll < 950) {
      client->wire->client->Send(ManualDisconnectMessage{});
    } else if (roll < 980) {
      f.Advance(0.25 * (4 + Roll(36)));
    } else if (roll < 995) {
      f.table->StopGame();
    } else if (Roll(2) == 0) {
      f.table->TerminateServer();
    } else {
      f.harness.tables->ForceTerminateTable(f.table->TableID());
    }
    f.Pump();
  }

  // Whatever brings the user closer to playing: a seat, a valid buy-in, a return to the game.
  void GetReady(PokerTablePlayer& local, const PokerTablePlayer* server) {
    if (server == nullptr) return;
    if (server->isOffGame) {
      local.ReturnToGameCmd();
    } else if (!server->isInTable) {
      local.JoinTableCmd(static_cast<std::int16_t>(Roll(4)));
    } else if (!server->isApproved) {
      const PokerBuyInLimits limits = Limits(*server);
      local.ApproveJoinCmd(limits.max < limits.min ? 0 : limits.min + Roll(limits.max - limits.min + 1));
    }
  }

  // A buy-in of every kind: nothing, the bounds, just outside them, negative.
  void Approve(PokerTablePlayer& local, const PokerTablePlayer* server) {
    if (server == nullptr) return;
    const PokerBuyInLimits limits = Limits(*server);
    const int choices[] = {0, limits.min, limits.max, limits.max + 1, limits.min - 1, -7};
    local.ApproveJoinCmd(choices[Roll(6)]);
  }

  // Another table takes chips from his account: what this table knows of it is out of date.
  void SpendElsewhere(const std::string& user) {
    std::int64_t& account = f.backend->accounts[user];
    const std::int64_t taken = Roll(static_cast<int>(std::min<std::int64_t>(account, 1 << 20)) + 1);
    account -= taken;
    spentElsewhere_ += taken;
  }

  PokerBuyInLimits Limits(const PokerTablePlayer& server) const {
    return PokerBuyInLimits::ForApproval(server.balance, server.balanceToAdd, server.totalBalance, f.table->Blind(), f.table->MinBuyIn(),
                                         f.table->MaxBuyIn());
  }

  void Observe() {
    seen.settlements = static_cast<int>(f.backend->matches.size());
    seen.refusedBuyIns = f.backend->refusedDebits;
  }

  void Check(int step) {
    ASSERT_EQ(f.AllChips(), ChipsOfTheUsers()) << "step " << step;
    // The backend holds what is on the table, and the buy-ins on their way to it.
    ASSERT_EQ(f.backend->EscrowsTotal(), f.TableChips() + *f.backend->debitsInFlight) << "step " << step;
    int turns = 0;
    for (const PokerTablePlayer* player : f.LivePlayers()) {
      ASSERT_GE(player->balance, 0);
      ASSERT_GE(player->balanceToAdd, 0);
      ASSERT_LE(std::int64_t{player->balance} + player->balanceToAdd, std::numeric_limits<int>::max());
      if (player->isTurnTime) ++turns;
      if (f.tableRef && player != f.table->CurrentPlayer()) {
        ASSERT_EQ(player->data->availableMoves, PokerMoves::None);
      }
    }
    ASSERT_LE(turns, 1);
    if (f.tableRef && !f.table->IsPlaying()) {
      ASSERT_EQ(turns, 0);
      ASSERT_FALSE(f.table->CardsAreGiven());
      ASSERT_FALSE(f.table->IsGivingCards());
    }
  }

  std::mt19937_64& random_;
  PokerFixture f;
  std::map<std::string, PokerClient*> clients_;
  std::int64_t spentElsewhere_ = 0;
};

// Thousands of random games; after every step every chip is where the invariant says: in an
// account, on a table balance or pending top-up, in the running game's stakes, in the swara
// bank, or taken as commission, and the escrows hold what is on the table. Some sessions end
// with the table server dying at a random step: once the escrows are returned, every chip is
// in an account or the commission. POKER_RANDOM_GAMES and POKER_RANDOM_SEED change the run.
TEST(PokerRandomizedTest, EveryChipIsAccountedForAfterEveryStep) {
  const std::uint64_t seed = FromEnvironment("POKER_RANDOM_SEED", 20260301);
  const int games = static_cast<int>(FromEnvironment("POKER_RANDOM_GAMES", 3000));
  std::mt19937_64 random(seed);
  int played = 0;
  RandomSession::Seen seen;
  for (int session = 0; played < games; ++session) {
    SCOPED_TRACE("session " + std::to_string(session) + " of seed " + std::to_string(seed));
    PokerTableOptions options;
    options.maxBuyIn = 400;
    options.commission = static_cast<int>(random() % 1001);
    options.turnTime = 3;
    options.maxInactiveTime = 8;
    options.timeToJoin = 4;
    options.timeToStartMatch = 0.5f;
    options.templateSettings.defaultAnimationTime = 0.25f;
    options.templateSettings.gameFinishAnimationTime = 0.25f;
    options.templateSettings.timeToStartSwaraMatch = 1;
    auto table = std::make_unique<RandomSession>(random, options);
    engine::ScopedRandomSource deal(std::make_unique<engine::SeededRandomSource>(random()));
    // Every other session the table server dies at a random step.
    const int crashAt = session % 2 == 1 ? static_cast<int>(random() % 3000) : -1;
    const int started = table->Play(std::min(100, games - played), crashAt);
    if (::testing::Test::HasFatalFailure()) return;
    played += std::max(started, 1);
    seen.swaraGames += table->seen.swaraGames;
    seen.settlements += table->seen.settlements;
    seen.refusedBuyIns += table->seen.refusedBuyIns;
    seen.crashesInAGame += table->seen.crashesInAGame;
    seen.crashesWithASwaraBank += table->seen.crashesWithASwaraBank;
    if (table->crashed) {
      ++seen.crashes;
      const std::shared_ptr<PokerBackend> backend = table->backend();
      const std::int64_t chips = table->ChipsOfTheUsers();
      table.reset();  // the dead server's memory: nothing of it reaches the backend
      // A server that opens the table again returns the escrows first: every chip is back in
      // the accounts (or taken as commission by a game that settled before the crash).
      backend->ReturnEscrows();
      ASSERT_EQ(backend->AccountsTotal() + backend->commission, chips) << "crash at step " << crashAt;
      for (const auto& [user, account] : backend->accounts) ASSERT_GE(account, 0) << user;
    }
  }
  if (std::getenv("POKER_RANDOM_TRACE")) {
    std::fprintf(stderr, "%d games: %d settled, %d swara games, %d buy-ins refused, %d crashes (%d in a game, %d with a swara bank)\n", played,
                 seen.settlements, seen.swaraGames, seen.refusedBuyIns, seen.crashes, seen.crashesInAGame, seen.crashesWithASwaraBank);
  }
  // The default run reaches the rare paths.
  if (games >= 1000) {
    EXPECT_GT(seen.settlements, games / 3);
    EXPECT_GT(seen.swaraGames, 0);
    EXPECT_GT(seen.refusedBuyIns, 0);
    EXPECT_GT(seen.crashesInAGame, 0);
  }
}

}  // namespace
}  // namespace pokertest
