/*
 * Decides from replicated state whether the last command sent has shown its effect. Sent stores
 * the turn's start time and the bet as they were, EffectSeen compares later state with them, and
 * the caller then ends the wait with Complete or Abandon.
 */
#include "PokerCommandTracker.h"

#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"

void PokerCommandTracker::Sent(const PokerBotCommand& command, const PokerTablePlayer& player, double now) {
  pending_ = Pending{command, now, player.timeSinceTurnStarted, player.currentBet};
  // A view leaves the turn with the player, so it must not mark the turn as used, or the bet after
  // it would wait for another turn.
  if (command.IsMove() && command.kind != PokerBotCommand::Kind::ViewCards) movedInTurn_ = player.timeSinceTurnStarted.value();
}

void PokerCommandTracker::Abandon() {
  // Complete keeps this mark, since a move that took effect has used up its turn; only a move
  // without effect gives the turn back.
  if (pending_ && pending_->command.IsMove()) movedInTurn_.reset();
  pending_.reset();
}

bool PokerCommandTracker::EffectSeen(const PokerTablePlayer& player, const PokerTableController& table) const {
  if (!pending_) return false;
  using Kind = PokerBotCommand::Kind;
  const Pending& sent = *pending_;
  // Every move but a view hands the turn on (or ends the game); a new turn has a new start time.
  const bool turnOver = !player.isTurnTime || player.timeSinceTurnStarted != sent.turnStartedAt || !table.IsPlaying();
  const PokerTablePlayerData* data = player.data.get();
  switch (sent.command.kind) {
    case Kind::ApproveJoin: return player.isApproved || !player.isInTable;
    case Kind::ViewCards: return (data != nullptr && data->CardsAreVisible()) || turnOver;
    case Kind::Match:
    // Compared with the bet at sending: sent at 20, any other value shows the effect. The turn's
    // end covers an answer that leaves the bet unchanged.
    case Kind::Raise: return player.currentBet != sent.bet || player.isAllIn || turnOver;
    case Kind::AllIn: return player.isAllIn || turnOver;
    case Kind::Fall: return player.isFallen || turnOver;
    case Kind::DarkCheck: return turnOver;
    case Kind::ReturnToGame: return !player.isOffGame || !player.isInTable;
    case Kind::RequestReApprove: return !player.isApproved || !player.isInTable;
    case Kind::AcceptSwaraJoin:
    case Kind::RefuseSwaraJoin:
      return data == nullptr || data->participatesInSwara || data->playedSwaraIndex == 0 || table.IsPlaying() || !table.IsSwaraActive();
  }
  return false;
}
