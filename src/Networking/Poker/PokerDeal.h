#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A seated player as the deal sees him, in seat order.
struct PokerDealSeat {
  bool isOffGame = false;
  bool isApproved = false;
  // He played the swara that is about to be played on (only they are dealt into it).
  bool tookPartInSwara = false;
  int balance = 0;
};

// What the deal makes of a seat: dealt in, put in reserve until approved, or left out.
enum class PokerDealRole { Dealt, Reserve, LeftOut };

// A dealt player's ante, in session order.
struct PokerDealStake {
  int anteBet = 0;
  // Whether his ante took all he had; once all in he makes no move in this game.
  bool isAllIn = false;
  int balanceAfter = 0;
};

// The start of one game: who is dealt, the ante, each dealt player's stake, the dark cap and
// the dealer. The ante is the second highest of min(balance, blind) among the dealt, so at
// least two can pay it; a swara game takes no ante. The chips only move from the balances into
// the ante bank: the balances after plus the bank equal the balances before.
class PokerDeal {
 public:
  PokerDeal(std::span<const PokerDealSeat> seats, bool normalGame, int blind);

  // By seat.
  const std::vector<PokerDealRole>& roles() const { return roles_; }
  // Seat indexes of the dealt, in session order (a dealt player's index is his place here).
  const std::vector<std::size_t>& dealt() const { return dealt_; }
  // By session index.
  const std::vector<PokerDealStake>& stakes() const { return stakes_; }
  int ante() const { return ante_; }
  std::int64_t anteBank() const { return anteBank_; }
  // Half the smallest balance left after the antes: no dark bet may pass it.
  int maxDarkBet() const { return maxDarkBet_; }
  bool canPlayDark() const { return maxDarkBet_ > 0; }
  // All but at most one are all in: nobody can move, the game ends once the cards are dealt.
  bool finishesAfterDeal() const { return finishesAfterDeal_; }

  // The dealer is the first of the last game's winners still dealt in (their session indexes
  // in this game, -1 for one who is not); none: the caller draws one at random.
  static std::optional<int> DealerFromLastWinners(std::span<const int> winnerSessionIndexes);

 private:
  std::vector<PokerDealRole> roles_;
  std::vector<std::size_t> dealt_;
  std::vector<PokerDealStake> stakes_;
  int ante_ = 0;
  std::int64_t anteBank_ = 0;
  int maxDarkBet_ = 0;
  bool finishesAfterDeal_ = false;
};
