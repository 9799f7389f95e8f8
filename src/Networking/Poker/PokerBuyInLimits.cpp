/*
 * Computes the buy-in bounds in 64 bits, so that sums and differences of large int amounts cannot
 * overflow before the final clamp.
 */
#include "Networking/Poker/PokerBuyInLimits.h"

#include <algorithm>
#include <cstdint>

#include "Networking/TableController.h"

// With balance 30, balanceToAdd 20, blind 10, limits 100 to 500 and totalBalance 300, have is 50,
// so min is 50 and max is 300, capped by the account.
PokerBuyInLimits PokerBuyInLimits::ForApproval(int balance, int balanceToAdd, int totalBalance, int blind, int minBuyIn, int maxBuyIn) {
  const std::int64_t have = std::int64_t{balanceToAdd} + balance;
  const std::int64_t least = std::max<std::int64_t>(0, std::max(minBuyIn, blind) - have);
  const std::int64_t most = std::max<std::int64_t>(0, std::min<std::int64_t>(totalBalance, maxBuyIn - have));
  return PokerBuyInLimits{TableController::ClampToInt(least), TableController::ClampToInt(most)};
}

PokerBuyInLimits PokerBuyInLimits::ForSwaraJoin(int balance, int totalBalance, int blind, int minBuyIn, int maxBuyIn, int swaraJoinCost) {
  const std::int64_t least = std::max<std::int64_t>(0, std::int64_t{std::max({blind, minBuyIn, swaraJoinCost})} - balance);
  const std::int64_t most = std::max<std::int64_t>(0, std::min<std::int64_t>(totalBalance, std::int64_t{swaraJoinCost} + maxBuyIn - balance));
  return PokerBuyInLimits{TableController::ClampToInt(least), TableController::ClampToInt(most)};
}
