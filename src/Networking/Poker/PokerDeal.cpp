/*
 * Works out a whole deal in the constructor, in two passes over the seats: the first assigns roles
 * and finds the ante, the second takes it from each dealt player.
 */
#include "Networking/Poker/PokerDeal.h"

#include <algorithm>
#include <limits>

namespace {

// The order matters: a player off the game is left out even if approved, and an unapproved one
// goes to reserve even in a swara game.
PokerDealRole RoleOf(const PokerDealSeat& seat, bool normalGame) {
  if (seat.isOffGame) return PokerDealRole::LeftOut;
  if (!seat.isApproved) return PokerDealRole::Reserve;
  if (!normalGame && !seat.tookPartInSwara) return PokerDealRole::LeftOut;
  return PokerDealRole::Dealt;
}

}  // namespace

PokerDeal::PokerDeal(std::span<const PokerDealSeat> seats, bool normalGame, int blind) {
  roles_.reserve(seats.size());
  int anteHighest = 0;
  int anteSecond = 0;
  for (std::size_t i = 0; i < seats.size(); ++i) {
    const PokerDealRole role = RoleOf(seats[i], normalGame);
    roles_.push_back(role);
    if (role != PokerDealRole::Dealt) continue;
    dealt_.push_back(i);
    if (!normalGame) continue;
    // With blind 10 and balances 50, 5 and 20 the values are 10, 5 and 10, so the ante is 10 and
    // the second player is all in with 5. A single dealt player leaves it at 0.
    const int value = std::min(seats[i].balance, blind);
    if (value > anteHighest) {
      anteSecond = anteHighest;
      anteHighest = value;
    } else {
      anteSecond = std::max(anteSecond, value);
    }
  }
  if (dealt_.empty()) return;

  ante_ = anteSecond;
  int darkCap = std::numeric_limits<int>::max();
  int allIn = 0;
  for (const std::size_t seat : dealt_) {
    const int balance = seats[seat].balance;
    PokerDealStake stake;
    if (normalGame) {
      stake.anteBet = balance > ante_ ? ante_ : balance;
      stake.isAllIn = balance <= ante_;
    } else {
      stake.isAllIn = balance == 0;
    }
    stake.balanceAfter = balance - stake.anteBet;
    anteBank_ += stake.anteBet;
    if (stake.isAllIn) ++allIn;
    darkCap = std::min(darkCap, stake.balanceAfter / 2);
    stakes_.push_back(stake);
  }
  maxDarkBet_ = darkCap;
  // With three dealt, two all in are enough; a lone dealt player meets this too.
  finishesAfterDeal_ = allIn >= static_cast<int>(dealt_.size()) - 1;
}

std::optional<int> PokerDeal::DealerFromLastWinners(std::span<const int> winnerSessionIndexes) {
  for (const int index : winnerSessionIndexes) {
    if (index >= 0) return index;
  }
  return std::nullopt;
}
