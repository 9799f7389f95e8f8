/*
 * Lets a bot act on each update and counts the games seen from start to end. Comparing the playing
 * state with that of the previous update finds each start and end, and a changed settlement count
 * in between captures the money to report. That figure is stored apart from the live balance, so
 * it can still be printed once the table has gone.
 */
#include "PokerPlayActivity.h"

#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "engine/Time.h"

ScriptActivity::State PokerPlayActivity::Update(ScriptActivityReport& report) {
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = PokerTableController::ClientInstance();
  if (player == nullptr || table == nullptr) {
    // A stop may end the game and close the table before this client's next frame.
    CountSettledGame(report);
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
  // Stays false while a game already running at the first update goes on, so that game is not
  // counted.
  if (!playing) seenIdle_ = true;
  if (playing && !wasPlaying_ && seenIdle_) {
    counting_ = true;
    settlementsAtStart_ = player->lastSettlementClient().count;
    settledTableMoney_.reset();
  }
  const PokerTablePlayer::Settlement& settled = player->lastSettlementClient();
  // Must come before the end check, so that a settlement arriving together with the end is used.
  // With count 4 at the start, a count of 5 with balance 300 and 50 to add stores 350.
  if (counting_ && settled.count != settlementsAtStart_) settledTableMoney_ = settled.balance + player->balanceToAdd;
  if (!playing && wasPlaying_ && counting_) {
    // A game cut short without a settlement of his leaves what the table shows.
    if (!settledTableMoney_) settledTableMoney_ = std::int64_t{player->balance} + player->balanceToAdd;
    CountSettledGame(report);
  }
  wasPlaying_ = playing;
  return finished_ >= games_ ? State::Done : State::Running;
}

void PokerPlayActivity::CountSettledGame(ScriptActivityReport& report) {
  // A table that goes before any settlement came adds no game; clearing counting_ keeps one game
  // from being counted twice.
  if (!counting_ || !settledTableMoney_) return;
  counting_ = false;
  ++finished_;
  report.lines.push_back("game-finished " + std::to_string(finished_) + " balance " + std::to_string(*settledTableMoney_));
  settledTableMoney_.reset();
}
