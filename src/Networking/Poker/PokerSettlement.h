#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One dealt player's part in a settlement, in session order.
struct PokerStake {
  std::string nickname;
  int handValue = 0;
  std::int64_t anteBet = 0;
  std::int64_t currentBet = 0;
  // The bet that decides which pots he competes for (a dark bet stands doubled once dark play
  // has been closed).
  std::int64_t evaluationBet = 0;
  // Not fallen, not fully disconnected, not left: only eligible players win.
  bool eligible = false;
  int tablePosition = 0;
};

// The tied best hands that play the swara.
struct PokerSwaraGroup {
  int handValue = 0;
  std::int64_t commonAnteBet = 0;
  std::int64_t commonCurrentBet = 0;
  std::vector<std::size_t> members;
};

// What a settlement pays, by stake index. Chips only move between the stakes, the swara bank
// and the commission: the sum of wins, refunds, commission and the new swara bank equals the
// antes, the bets and the old swara bank.
struct PokerSettlementResult {
  std::vector<std::int64_t> winAmount;
  std::vector<std::int64_t> commissionAmount;
  // Chips of a pot nobody could win, given back to the players who put them in.
  std::vector<std::int64_t> refund;
  // Every player who won a pot (a pot of 0 included), each once, by table position.
  std::vector<std::size_t> winners;
  // The old swara bank when nobody was left to play for it; its owners are the swara's.
  std::int64_t unplayableSwaraBank = 0;
  std::int64_t swaraBank = 0;
  std::int64_t commission = 0;
  // Set when a swara group stands and the swara bank is not empty.
  std::optional<PokerSwaraGroup> swara;
};

// The settlement of one game: the bet remainder, the pots by bet level with their winners and
// commission, and the swara rule. It logs the winners as it pays them.
class PokerSettlement {
 public:
  struct Remainder {
    std::size_t index = 0;
    std::int64_t amount = 0;
  };

  // The part of the top bet nobody matched, unless a dark bet stands doubled (dark play closed
  // and the table bet exactly twice the latest dark raise's).
  static std::optional<Remainder> CalculateBetRemainder(std::span<const PokerStake> stakes, std::int64_t maxDarkBet, std::int64_t tableBet,
                                                        bool canPlayDark, std::int64_t currentDarkBet);

  // `commission` in hundredths of a percent (0..10000); the swara bank never grows beyond
  // `swaraBankLimit` (a pot that would pass it is split between the tied hands instead).
  PokerSettlement(std::span<const PokerStake> stakes, int commission, std::int64_t swaraBankLimit);

  PokerSettlementResult CalculateWinners(std::int64_t oldSwaraBank);

 private:
  using Selector = std::int64_t (*)(const PokerStake&);
  using Contribution = std::int64_t (*)(const PokerStake&, std::int64_t prev, std::int64_t level);

  std::optional<PokerSwaraGroup> FindSwaraCandidate() const;
  std::int64_t CalculateWinnersForBank(Selector actual, Selector evaluation, int swaraHandValue, std::int64_t swaraCommonBet);
  // `contribution[k]` is what players[k] put into this pot.
  std::int64_t CalculateWinnersSet(std::span<const std::size_t> players, std::span<const std::int64_t> contribution, std::int64_t sum,
                                   std::int64_t bet, int swaraHandValue, std::int64_t swaraCommonBet);
  void AddWinner(std::size_t index);

  std::span<const PokerStake> stakes_;
  int commission_;
  std::int64_t swaraBankLimit_;
  PokerSettlementResult result_;
};
