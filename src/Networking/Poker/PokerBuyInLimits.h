#pragma once

// The least and the most a player may bring from his account: at a buy-in (first approval or a
// re-approval) and to join a pending swara. The client's windows offer these bounds and the
// table server holds every non-zero amount to them. When max is below min no amount fits.
struct PokerBuyInLimits {
  int min = 0;
  int max = 0;

  bool Allows(int amount) const { return amount >= min && amount <= max; }
  friend bool operator==(const PokerBuyInLimits&, const PokerBuyInLimits&) = default;

  // With have = balanceToAdd + balance: min = max(0, max(minBuyIn, blind) − have),
  // max = max(0, min(totalBalance, maxBuyIn − have)).
  static PokerBuyInLimits ForApproval(int balance, int balanceToAdd, int totalBalance, int blind, int minBuyIn, int maxBuyIn);
  // min = max(0, max(blind, minBuyIn, swaraJoinCost) − balance),
  // max = max(0, min(totalBalance, swaraJoinCost + maxBuyIn − balance)).
  static PokerBuyInLimits ForSwaraJoin(int balance, int totalBalance, int blind, int minBuyIn, int maxBuyIn, int swaraJoinCost);
};
