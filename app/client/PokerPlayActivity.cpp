#include "PokerPlayActivity.h"

#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "engine/Time.h"

ScriptActivity::State PokerPlayActivity::Update(ScriptActivityReport& report) {
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = PokerTableController::ClientInstance();
  if (player == nullptr || table == nullptr) {
    report.failure = "the table has gone after " + std::to_string(finished_) + " games";
    return State::Failed;
  }
  if (!player->isInTable) {
    report.failure = "lost the seat after " + std::to_string(finished_) + " games";
    return State::Failed;
  }
  const PokerBot::Step step = bot_.Act(*player, *table, engine::Time::unscaledTime());
  if (step.sent || step.completed) report.progressed = true;

  const bool playing = table->IsPlaying();
  if (!playing) seenIdle_ = true;
  if (playing && !wasPlaying_ && seenIdle_) {
    counting_ = true;
    settlementsAtStart_ = player->lastSettlementClient().count;
  }
  if (!playing && wasPlaying_ && counting_) {
    counting_ = false;
    ++finished_;
    // A game cut short without a settlement of his leaves what the table shows.
    const PokerTablePlayer::Settlement& settled = player->lastSettlementClient();
    const std::int64_t balance = settled.count != settlementsAtStart_ ? settled.balance : std::int64_t{player->balance};
    report.lines.push_back("game-finished " + std::to_string(finished_) + " balance " + std::to_string(balance + player->balanceToAdd));
  }
  wasPlaying_ = playing;
  return finished_ >= games_ ? State::Done : State::Running;
}
