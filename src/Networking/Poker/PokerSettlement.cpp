/*
 * Divides the chips of a finished game into pots and decides where each pot goes. CalculateWinners
 * first looks for tied hands that could play a swara, then passes the old swara bank, the antes
 * and the bets through CalculateWinnersSet, which adds its outcome to the shared result_. The
 * antes and the bets are cut into levels separately, so a player can compete for all antes and
 * only for some bet levels. The bet remainder is a separate static step that the table runs
 * beforehand, on the bets before they are pooled.
 */
#include "Networking/Poker/PokerSettlement.h"

#include <algorithm>
#include <map>

#include "Core/GamesHelperTools.h"
#include "Logger/Logger.h"

namespace {

std::int64_t AnteOf(const PokerStake& stake) { return stake.anteBet; }
std::int64_t BetOf(const PokerStake& stake) { return stake.currentBet; }
std::int64_t EvaluationBetOf(const PokerStake& stake) { return stake.evaluationBet; }

std::string Text(std::int64_t value) { return std::to_string(value); }

}  // namespace

// One pass keeps the two highest bets. Bets of 50, 80 and 30 give index 1 and amount 30; a tie at
// the top gives nothing back, because the top bet was matched.
std::optional<PokerSettlement::Remainder> PokerSettlement::CalculateBetRemainder(std::span<const PokerStake> stakes, std::int64_t maxDarkBet,
                                                                                 std::int64_t tableBet, bool canPlayDark,
                                                                                 std::int64_t currentDarkBet) {
  // Here the table bet exceeds the dark bet only because a dark bet counts double, so the
  // difference was not left unmatched.
  if (maxDarkBet > 0 && tableBet > 0 && !canPlayDark && tableBet == 2 * currentDarkBet) return std::nullopt;
  if (stakes.size() < 2) return std::nullopt;
  std::size_t top = 0;
  std::int64_t highest = stakes[0].currentBet;
  std::int64_t second = -1;
  for (std::size_t i = 1; i < stakes.size(); ++i) {
    const std::int64_t bet = stakes[i].currentBet;
    if (bet > highest) {
      second = highest;
      highest = bet;
      top = i;
    } else {
      second = std::max(second, bet);
    }
  }
  if (second == highest) return std::nullopt;
  return Remainder{top, highest - second};
}

// The span is kept, not copied, so the caller's stakes must outlive this object. The three amount
// lists are sized here because the pots add to them by stake index.
PokerSettlement::PokerSettlement(std::span<const PokerStake> stakes, int commission, std::int64_t swaraBankLimit)
    : stakes_(stakes), commission_(commission), swaraBankLimit_(swaraBankLimit) {
  result_.winAmount.assign(stakes.size(), 0);
  result_.commissionAmount.assign(stakes.size(), 0);
  result_.refund.assign(stakes.size(), 0);
}

std::optional<PokerSwaraGroup> PokerSettlement::FindSwaraCandidate() const {
  std::map<int, std::vector<std::size_t>> byHand;
  for (std::size_t i = 0; i < stakes_.size(); ++i) {
    if (stakes_[i].eligible) byHand[stakes_[i].handValue].push_back(i);
  }
  // The map is sorted by hand value, so walking it backwards finds the highest hand held by at
  // least two eligible players. A single higher hand does not stop the search; CalculateWinners
  // judges that afterwards.
  for (auto it = byHand.rbegin(); it != byHand.rend(); ++it) {
    if (it->second.size() < 2) continue;
    PokerSwaraGroup group;
    group.handValue = it->first;
    group.members = it->second;
    group.commonAnteBet = stakes_[group.members.front()].anteBet;
    group.commonCurrentBet = stakes_[group.members.front()].evaluationBet;
    for (std::size_t member : group.members) {
      // The group plays for what all its members reached: bets of 50, 80 and 80 give a common bet
      // of 50, and the pots above that level are won in the ordinary way.
      group.commonAnteBet = std::min(group.commonAnteBet, stakes_[member].anteBet);
      group.commonCurrentBet = std::min(group.commonCurrentBet, stakes_[member].evaluationBet);
    }
    return group;
  }
  return std::nullopt;
}

PokerSettlementResult PokerSettlement::CalculateWinners(std::int64_t oldSwaraBank) {
  std::optional<PokerSwaraGroup> candidate = FindSwaraCandidate();
  // A higher hand that stayed in for at least the group's stakes, fallen or not, cancels it.
  if (candidate) {
    const bool outranked = std::any_of(stakes_.begin(), stakes_.end(), [&](const PokerStake& stake) {
      return stake.handValue > candidate->handValue && stake.anteBet >= candidate->commonAnteBet &&
             stake.evaluationBet >= candidate->commonCurrentBet;
    });
    if (outranked) candidate.reset();
  }
  // Levels come from bets, which are not negative, so −1 as the common bet keeps every ante and
  // bet pot out of the swara when no group stands.
  const int swaraHandValue = candidate ? candidate->handValue : -1;
  const std::int64_t commonAnte = candidate ? candidate->commonAnteBet : -1;
  const std::int64_t commonBet = candidate ? candidate->commonCurrentBet : -1;

  result_.swaraBank = 0;
  std::vector<std::size_t> everyone(stakes_.size());
  for (std::size_t i = 0; i < everyone.size(); ++i) everyone[i] = i;
  // The old bank goes first, with level 0 and common bet 0, so the level test cannot keep it out
  // of a new swara; only the hand and the bank limit decide. The empty contribution list marks it
  // as a bank without payers among these stakes.
  std::int64_t commission = CalculateWinnersSet(everyone, {}, oldSwaraBank, 0, swaraHandValue, 0);
  commission += CalculateWinnersForBank(&AnteOf, &AnteOf, swaraHandValue, commonAnte);
  commission += CalculateWinnersForBank(&BetOf, &EvaluationBetOf, swaraHandValue, commonBet);
  result_.commission = commission;

  if (candidate && result_.swaraBank > 0) {
    std::string names;
    for (std::size_t member : candidate->members) {
      if (!names.empty()) names += ", ";
      names += stakes_[member].nickname;
    }
    Logger::LogInfo("Swara group found with hand value " + Text(candidate->handValue) + " and ante bet " + Text(commonAnte) +
                    ", current bet " + Text(commonBet) + ", players " + names);
    Logger::LogInfo("Swara bank: " + Text(result_.swaraBank));
    result_.swara = std::move(candidate);
  }
  std::stable_sort(result_.winners.begin(), result_.winners.end(),
                   [this](std::size_t a, std::size_t b) { return stakes_[a].tablePosition < stakes_[b].tablePosition; });
  // The result is moved out, which leaves this object spent: one instance settles one game.
  return std::move(result_);
}

// Each distinct actual amount closes one pot. Bets of 50, 80 and 80 give levels 50 and 80 with
// pots of 150 and 60, and the first player competes for the 150 only. Fallen players still
// contribute, since eligibility is tested later.
std::int64_t PokerSettlement::CalculateWinnersForBank(Selector actual, Selector evaluation, int swaraHandValue, std::int64_t swaraCommonBet) {
  std::vector<std::int64_t> levels;
  levels.reserve(stakes_.size());
  for (const PokerStake& stake : stakes_) levels.push_back(actual(stake));
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

  std::int64_t commission = 0;
  std::int64_t prev = 0;
  std::vector<std::size_t> players;
  std::vector<std::int64_t> contribution;
  for (const std::int64_t level : levels) {
    players.clear();
    contribution.clear();
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < stakes_.size(); ++i) {
      if (evaluation(stakes_[i]) < level) continue;
      // A dark bet of 40 that evaluates to 80 enters the 80 level too but adds 0 there. Against a
      // bet of 80 the pots are 80 and 40, and its owner competes for both.
      const std::int64_t part = std::clamp<std::int64_t>(actual(stakes_[i]) - prev, 0, std::max<std::int64_t>(level - prev, 0));
      players.push_back(i);
      contribution.push_back(part);
      sum += part;
    }
    prev = level;
    commission += CalculateWinnersSet(players, contribution, sum, level, swaraHandValue, swaraCommonBet);
  }
  return commission;
}

std::int64_t PokerSettlement::CalculateWinnersSet(std::span<const std::size_t> players, std::span<const std::int64_t> contribution,
                                                  std::int64_t sum, std::int64_t bet, int swaraHandValue, std::int64_t swaraCommonBet) {
  std::vector<std::size_t> candidates;
  for (std::size_t index : players) {
    if (stakes_[index].eligible) candidates.push_back(index);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [this](std::size_t a, std::size_t b) { return stakes_[a].handValue > stakes_[b].handValue; });

  if (candidates.empty()) {
    Logger::LogError("No eligible players for the sum " + Text(sum) + ", bet " + Text(bet));
    // Nobody can win these chips: each goes back to whoever put it in.
    if (contribution.empty()) {
      result_.unplayableSwaraBank += sum;
    } else {
      for (std::size_t k = 0; k < players.size(); ++k) result_.refund[players[k]] += contribution[k];
    }
    return 0;
  }

  const int best = stakes_[candidates.front()].handValue;
  // A pot is banked for the swara only if the group reached this level, its hand is the best one
  // here and the bank stays within the limit. Otherwise it is paid out at once below.
  if (swaraCommonBet >= bet && swaraHandValue == best && result_.swaraBank + sum <= swaraBankLimit_) {
    result_.swaraBank += sum;
    return 0;
  }

  std::size_t winners = 0;
  while (winners < candidates.size() && stakes_[candidates[winners]].handValue == best) ++winners;

  if (winners == 1) {
    const std::size_t winner = candidates.front();
    // Integer division rounds the fee down in the winner's favour: 999 chips at 250 give a fee of
    // 24 and a win of 975.
    const std::int64_t fee = sum * commission_ / 10000;
    result_.winAmount[winner] += sum - fee;
    result_.commissionAmount[winner] += fee;
    AddWinner(winner);
    Logger::LogInfo("Winner: " + stakes_[winner].nickname + " - " + Text(sum) + " (with commission " +
                    GamesHelperTools::FormatCommission(commission_) + " applied: " + Text(sum - fee) + ")");
    return fee;
  }

  // Dividing what is left by the winners still to be paid loses no chip: 100 among three gives 33,
  // 33 and 34.
  std::int64_t left = sum;
  for (std::size_t k = 0; k < winners; ++k) {
    const std::size_t winner = candidates[k];
    const std::int64_t share = left / static_cast<std::int64_t>(winners - k);
    result_.winAmount[winner] += share;
    AddWinner(winner);
    Logger::LogInfo("Winner: " + stakes_[winner].nickname + " - " + Text(share) + " (no commission applied)");
    left -= share;
  }
  return 0;
}

// One player can win several pots, so the list is searched before he is added.
void PokerSettlement::AddWinner(std::size_t index) {
  if (std::find(result_.winners.begin(), result_.winners.end(), index) == result_.winners.end()) result_.winners.push_back(index);
}
