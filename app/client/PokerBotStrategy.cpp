#include "PokerBotStrategy.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kViewPercent = 25;
constexpr std::uint32_t kRaisePercent = 20;
constexpr std::uint32_t kFallPercent = 10;
constexpr std::uint32_t kAllInPercent = 50;
constexpr std::uint32_t kSwaraJoinPercent = 60;
// A raise adds at most this many blinds over the least it may add.
constexpr std::int64_t kRaiseSpanBlinds = 2;

}  // namespace

bool PokerBotStrategy::Chance(std::uint32_t percent) { return random_.Below(100) < percent; }

int PokerBotStrategy::RaiseAmount(const Turn& turn) {
  const std::int64_t span = std::clamp<std::int64_t>(std::int64_t{turn.maxRaise} - turn.minRaise, 0, kRaiseSpanBlinds * std::max(turn.blind, 1));
  return static_cast<int>(turn.minRaise + random_.Below(static_cast<std::uint32_t>(span) + 1));
}

PokerBotCommand PokerBotStrategy::ChooseMove(const Turn& turn) {
  using Kind = PokerBotCommand::Kind;
  const auto can = [&turn](PokerMoves move) { return Can(turn.moves, move); };
  // Both draws are always taken, so a seed gives the same sequence whatever is allowed.
  const bool view = Chance(kViewPercent);
  const std::uint32_t roll = random_.Below(100);
  if (can(PokerMoves::ViewCards) && view) return {Kind::ViewCards};
  if (can(PokerMoves::Raise) && roll < kRaisePercent) return {Kind::Raise, RaiseAmount(turn)};
  if (can(PokerMoves::Fall) && roll >= 100 - kFallPercent) return {Kind::Fall};
  if (can(PokerMoves::Match)) return {Kind::Match};
  if (can(PokerMoves::DarkCheck)) return {Kind::DarkCheck};
  // Nothing to match yet (the first bet of a game) or nothing else he can afford.
  if (can(PokerMoves::Raise)) return {Kind::Raise, RaiseAmount(turn)};
  if (can(PokerMoves::ViewCards)) return {Kind::ViewCards};
  if (can(PokerMoves::AllIn) && Chance(kAllInPercent)) return {Kind::AllIn};
  return {Kind::Fall};
}

bool PokerBotStrategy::JoinsSwara() { return Chance(kSwaraJoinPercent); }
