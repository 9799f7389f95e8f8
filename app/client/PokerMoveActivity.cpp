/*
 * Carries out one move by polling: Update waits for a turn that allows the move and sends it, then
 * later calls wait until the shared tracker sees the effect. Losing the table or the seat fails it
 * in either phase.
 */
#include "PokerMoveActivity.h"

#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "engine/Time.h"

ScriptActivity::State PokerMoveActivity::Update(ScriptActivityReport& report) {
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = PokerTableController::ClientInstance();
  if (player == nullptr || table == nullptr || !player->data) {
    report.failure = "the table has gone";
    return State::Failed;
  }
  if (!player->isInTable) {
    report.failure = "not seated";
    return State::Failed;
  }
  if (sent_) {
    if (!tracker_->EffectSeen(*player, *table)) return State::Running;
    tracker_->Complete();
    return State::Done;
  }

  const PokerTablePlayerData& data = *player->data;
  // None of these is a failure, only a reason to wait. MovedInTurn holds the move back while the
  // replica still shows a turn already used.
  if (!player->isTurnTime || !table->CardsAreGiven() || !Can(data.availableMoves, move_.MoveFlag()) ||
      tracker_->MovedInTurn(player->timeSinceTurnStarted)) {
    return State::Running;
  }
  // Tested only once the turn is open, against the limits held then. Both ends are allowed: with
  // 10..50, a raise of 50 passes and 51 fails.
  if (move_.kind == PokerBotCommand::Kind::Raise && (move_.amount < data.minRaise || move_.amount > data.maxRaise)) {
    report.failure = move_.Text() + " is outside the raise range " + std::to_string(data.minRaise) + ".." + std::to_string(data.maxRaise);
    return State::Failed;
  }
  if (!move_.SendFrom(*player)) {
    report.failure = "could not send " + move_.Text();
    return State::Failed;
  }
  tracker_->Sent(move_, *player, engine::Time::unscaledTime());
  sent_ = true;
  report.progressed = true;
  return State::Running;
}
