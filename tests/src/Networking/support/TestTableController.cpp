/*
 * Plays a minimal game on the table framework so tests can follow chips through it. Starting a
 * game moves stakes from balances into a pot held in the table's ledger; ending it pays the pot to
 * a winner or hands the stakes back. Both endings pass through SetIsPlaying(false), and the
 * settled flag tells them apart. Approval is a separate path: it may wait for a buy-in's answer
 * and checks the player's money once that arrives.
 */
#include "support/TestTableController.h"

#include <any>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "net/MatchInterest.h"
#include "support/TestTablePlayer.h"

namespace tabletest {

void TestTableController::AutoReApproveServer(TablePlayer& player) {
  calls.push_back("AutoReApprove(" + player.userId + ")");
  // Widened to 64 bits so the sum can't overflow. A short player buys in the full autoBuyIn, not
  // the difference: with 60 and the default rules he asks for 100 more. At 100 or above the amount
  // is 0, which approves without a buy-in.
  const bool short_ = std::int64_t{player.balance} + player.balanceToAdd < rules_.minBuyIn;
  ApproveJoin(player, short_ ? rules_.autoBuyIn : 0);
}

bool TestTableController::ApproveJoin(TablePlayer& player, int amount) {
  if (!player.isInTable || player.hasLeftSession || !player.isAllowedToParticipate) return false;
  if (amount <= 0) return ApproveIfEnough(player);
  // The answer comes in a later frame, when the table or the player may be gone, so the callback
  // holds Refs and tests both before using them.
  return TakeUserBalance(player, amount,
                         [table = engine::Ref<TestTableController>(this), answered = engine::Ref<TablePlayer>(player)](bool taken) {
                           if (taken && table && answered) table->ApproveIfEnough(*answered);
                         });
}

bool TestTableController::ApproveIfEnough(TablePlayer& player) {
  if (std::int64_t{player.balance} + player.balanceToAdd < rules_.minBuyIn) return false;
  ApproveJoinServer(player);
  return true;
}

void TestTableController::SetIsPlaying(bool value) {
  TableController::SetIsPlaying(value);
  if (value) {
    stakes_.clear();
    dealtUsers_.clear();
    settled_ = false;
    matchStartTime = engine::Time::UtcNow();
    ClearMatchHistory();
    for (const std::string& userId : UsersList()) {
      TablePlayer* player = FindPlayer(userId);
      if (player == nullptr || !player->isInTable || player->isInReserve || !player->isApproved || player->isOffGame) continue;
      // A player with less than the stake puts in what he has: 6 chips against a stake of 10 stake
      // 6.
      const int amount = std::min(rules_.stake, player->balance.value());
      // A player whose chips the ledger won't move is left out of the game, with no stake to pay
      // back later.
      if (!WriteChips().Move(TableChips::BalanceOf(*player), ChipPlace::Record(potChips_), amount)) continue;
      player->isPlaying = true;
      // The chips have already moved, so the amount is added back to record the balance before the
      // stake: 90 + 10 = 100. The index is taken before the user is appended, so the first dealt
      // player gets 0.
      AddHistoryEntry(static_cast<int>(dealtUsers_.size()), MatchActionEnum::BalanceValue, player->balance + amount);
      stakes_.push_back(Stake{player, userId, amount});
      dealtUsers_.push_back(userId);
    }
    return;
  }
  // Not settled: every stake goes back to its player.
  if (!settled_) {
    for (const Stake& stake : stakes_) PayTo(stake, stake.amount);
  }
  for (const Stake& stake : stakes_) {
    if (stake.player) stake.player->isPlaying = false;
  }
  // With the stakes gone, a repeated SetIsPlaying(false) pays nothing back twice. The dealt users
  // stay readable until the next start.
  stakes_.clear();
  settled_ = false;
}

// The winner has to be one of the dealt users, because only the holder of a stake is paid. With
// two stakes of 10 from balances of 100, the winner ends at 110 and the loser at 90.
void TestTableController::FinishGame(const std::string& winnerUserId) {
  if (!IsPlaying()) return;
  const int pot = Pot();
  for (const Stake& stake : stakes_) {
    if (stake.userId == winnerUserId) PayTo(stake, pot);
    IncrementPlayerGamesCount(stake.userId, stake.userId == winnerUserId);
  }
  BuildAndSendMatchHistory(dealtUsers_);
  // Must be set before the game ends, or SetIsPlaying would also hand back the stakes that have
  // just been paid out as the pot.
  settled_ = true;
  SetIsPlaying(false);
}

void TestTableController::PayTo(const Stake& stake, int amount) {
  if (amount <= 0) return;
  if (stake.player) {
    // What his balance cannot take goes to his account.
    if (!WriteChips().Move(ChipPlace::Record(potChips_), TableChips::BalanceOf(*stake.player), amount)) ReturnToAccount(*stake.player, amount);
  } else {
    ReturnUserBalance(ChipPlace::Record(potChips_), stake.userId, amount);
  }
}

bool TestTableController::GiveChips(TablePlayer& player, int amount) { return WriteChips().Credit(TableChips::BalanceOf(player), amount); }

// Summed from the stakes, so it is 0 between games.
int TestTableController::Pot() const {
  int pot = 0;
  for (const Stake& stake : stakes_) pot += stake.amount;
  return pot;
}

bool TestTableController::AddUserValidate(net::ClientConnection&, const AuthenticationData& authData) {
  return !refusedUsers.contains(authData.userId);
}

TablePlayer* TestTableController::CreateTableUserPlayer(const AuthenticationData& authData) {
  engine::GameObject& object = engine::Instantiate(&BuildTestPlayer);
  auto* player = object.GetComponent<TestTablePlayer>();
  player->isAllowedToParticipate = authData.initialBalance >= rules_.minBuyIn;
  return player;
}

void TestTableController::ReconnectTableUserPlayer(const std::string& userId) { calls.push_back("Reconnect(" + userId + ")"); }

// The stake stays in the pot; PayTo sends it to the account by user id once the player's Ref is
// empty.
void TestTableController::DeleteTableUserPlayer(TablePlayer& player) {
  calls.push_back("Delete(" + player.userId + ")");
  player.isPlaying = false;
}

// Counts totalBalance too, unlike the two checks below: with a minimum of 100, a player holding 20
// with 80 in totalBalance may stay, yet needs a new approval.
bool TestTableController::IsPlayerAllowedToParticipateFurther(TablePlayer& player) {
  return std::int64_t{player.balance} + player.balanceToAdd + player.totalBalance >= rules_.minBuyIn;
}

// Leaves out balanceToAdd, which the next check includes: at a minimum of 100, a balance of 50
// with 50 to add needs re-approval and qualifies for the automatic one.
bool TestTableController::ShouldReapprovePlayer(TablePlayer& player) { return player.balance < rules_.minBuyIn; }

bool TestTableController::ShouldAutoReapprovePlayerOnStart(TablePlayer& player) {
  return std::int64_t{player.balance} + player.balanceToAdd >= rules_.minBuyIn;
}

std::optional<std::string> TestTableController::ApplyGameSettings(const TableSettings& settings) {
  mode_ = settings.mode;
  // Settings holding another type leave the current rules in place. A returned text is the reason
  // for refusal; nullopt accepts.
  if (const auto* rules = std::any_cast<TestGameSettings>(&settings.gameSettings)) rules_ = *rules;
  if (rules_.minBuyIn < 1) return "the minimum buy-in is below 1";
  return std::nullopt;
}

void BuildTestTable(engine::GameObject& root) {
  root.SetName("TestTable");
  root.AddComponent<net::NetworkObject>(kTestTableAsset);
  root.AddComponent<net::MatchInterest>();
  root.AddComponent<TestTableController>().syncInterval = 0;
}

}  // namespace tabletest
