#pragma once

#include <memory>

#include "PokerBotCommand.h"
#include "PokerCommandTracker.h"
#include "ScriptActivity.h"
#include "engine/Ref.h"

class PokerTablePlayer;

// The script command of one move: waits for the local player's turn with that move allowed
// (and, for a raise, the amount within the range), sends it, and is over once its effect has
// arrived. The tracker is shared by the moves of a script, so a second move waits for the
// next turn.
class PokerMoveActivity final : public ScriptActivity {
 public:
  PokerMoveActivity(engine::Ref<PokerTablePlayer> player, PokerBotCommand move, std::shared_ptr<PokerCommandTracker> tracker)
      : player_(std::move(player)), move_(move), tracker_(std::move(tracker)) {}

  State Update(ScriptActivityReport& report) override;

 private:
  engine::Ref<PokerTablePlayer> player_;
  PokerBotCommand move_;
  std::shared_ptr<PokerCommandTracker> tracker_;
  bool sent_ = false;
};
