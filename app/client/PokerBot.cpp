/*
 * Plays one seat step by step. Each Act first settles the command still in flight, then waits out
 * a random pause, then lets Choose pick the next command from the player's and the table's state.
 * The tracker carries a sent command from call to call, so a new one goes out only once the last
 * has shown its effect or waited too long. The times passed in must come from one clock, as they
 * are compared between calls.
 */
#include "PokerBot.h"

#include <algorithm>

#include "Networking/Poker/PokerBuyInLimits.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"

PokerBot::Step PokerBot::Act(const PokerTablePlayer& player, const PokerTableController& table, double now) {
  Step step;
  if (tracker_.pending()) {
    if (tracker_.EffectSeen(player, table)) {
      step.completed = tracker_.command();
      step.completedAfter = now - tracker_.sentAt();
      tracker_.Complete();
    } else if (now - tracker_.sentAt() < settings_.retryAfter) {
      return step;
    } else {
      // With retryAfter at 2 and a command sent at 10, a call at 11.5 still waits and one at 12
      // gives up. Control then falls through, so the same step may report both an abandoned and a
      // sent command.
      step.abandoned = tracker_.command();
      tracker_.Abandon();
    }
  }
  if (settings_.thinkTime > 0) {
    // The pause is drawn once and kept across calls; drawing it anew each time would keep moving
    // the deadline.
    if (!thinksUntil_) thinksUntil_ = now + std::uniform_real_distribution<double>(0, settings_.thinkTime)(thinking_);
    if (now < *thinksUntil_) return step;
    thinksUntil_.reset();
  }
  const std::optional<PokerBotCommand> command = Choose(player, table);
  // Only a command that SendFrom reports as sent is tracked, so a failed send leaves nothing to
  // wait for.
  if (command && command->SendFrom(player)) {
    tracker_.Sent(*command, player, now);
    step.sent = command;
  }
  return step;
}

std::optional<PokerBotCommand> PokerBot::Choose(const PokerTablePlayer& player, const PokerTableController& table) {
  if (!player.isInTable || player.hasLeftSession || !player.data) return std::nullopt;
  if (!player.isApproved) return BuyIn(player, table);
  // A turn that timed out left him off-game; he comes back for the next game.
  if (player.isOffGame) return PokerBotCommand{PokerBotCommand::Kind::ReturnToGame};
  if (auto answer = SwaraAnswer(player, table)) return answer;
  const PokerTablePlayerData& data = *player.data;
  if (!player.isTurnTime || data.availableMoves == PokerMoves::None || !table.CardsAreGiven()) return std::nullopt;
  // Until the turn visibly passes, the moves he sees are those he has already answered.
  if (tracker_.MovedInTurn(player.timeSinceTurnStarted)) return std::nullopt;
  return strategy_.ChooseMove({data.availableMoves, data.minRaise, data.maxRaise, table.Blind()});
}

PokerBotCommand PokerBot::BuyIn(const PokerTablePlayer& player, const PokerTableController& table) const {
  const PokerBuyInLimits limits =
      PokerBuyInLimits::ForApproval(player.balance, player.balanceToAdd, player.totalBalance, table.Blind(), table.MinBuyIn(), table.MaxBuyIn());
  // Nothing fits his account: he is approved with what he has.
  if (limits.min > limits.max) return {PokerBotCommand::Kind::ApproveJoin, 0};
  // std::clamp needs min <= max, which the check above ensures. With limits of 200 to 1000, a
  // buyIn of 5000 becomes 1000 and one of 50 becomes 200.
  return {PokerBotCommand::Kind::ApproveJoin, std::clamp(settings_.buyIn, limits.min, limits.max)};
}

std::optional<PokerBotCommand> PokerBot::SwaraAnswer(const PokerTablePlayer& player, const PokerTableController& table) {
  if (table.IsPlaying() || !table.IsSwaraActive()) {
    // Cleared between offers, so the strategy is asked once per offer.
    swaraAnswered_ = false;
    return std::nullopt;
  }
  if (swaraAnswered_ || !table.CanPlayerJoinSwara(player)) return std::nullopt;
  swaraAnswered_ = true;
  if (!strategy_.JoinsSwara()) return PokerBotCommand{PokerBotCommand::Kind::RefuseSwaraJoin};
  const int cost = table.SwaraJoinCost();
  if (player.balance >= cost) return PokerBotCommand{PokerBotCommand::Kind::AcceptSwaraJoin, 0};
  const PokerBuyInLimits limits =
      PokerBuyInLimits::ForSwaraJoin(player.balance, player.totalBalance, table.Blind(), table.MinBuyIn(), table.MaxBuyIn(), cost);
  if (limits.min > limits.max) return PokerBotCommand{PokerBotCommand::Kind::RefuseSwaraJoin};
  // The balance falls short of the cost, so he adds the smallest sum the limits allow.
  return PokerBotCommand{PokerBotCommand::Kind::AcceptSwaraJoin, limits.min};
}
