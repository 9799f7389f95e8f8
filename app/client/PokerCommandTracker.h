#pragma once

#include <optional>

#include "PokerBotCommand.h"

class PokerTableController;
class PokerTablePlayer;

// Watches for the effect of the command a player sent from his replica: the first state the
// server's answer brings that shows it (the bet grown, the cards shown, the fall, the approval,
// the turn handed on, ...). Until then the client should not send the next one: what it sees
// is older than its own command.
class PokerCommandTracker {
 public:
  // Remembers the command and the state it was sent in.
  void Sent(const PokerBotCommand& command, const PokerTablePlayer& player, double now);
  bool pending() const { return pending_.has_value(); }
  const PokerBotCommand& command() const { return pending_->command; }
  double sentAt() const { return pending_->sentAt; }
  // Whether the effect of the pending command has arrived.
  bool EffectSeen(const PokerTablePlayer& player, const PokerTableController& table) const;
  // The effect arrived.
  void Complete() { pending_.reset(); }
  // No effect came: the command was refused, so the turn it was sent in is open again.
  void Abandon();
  // A move that hands the turn on (anything but a view) was sent in the turn that started at
  // `turnStartedAt`: the rest of that turn is not his.
  bool MovedInTurn(double turnStartedAt) const { return movedInTurn_ && *movedInTurn_ == turnStartedAt; }

 private:
  struct Pending {
    PokerBotCommand command;
    double sentAt = 0;
    double turnStartedAt = 0;
    int bet = 0;
  };

  std::optional<Pending> pending_;
  std::optional<double> movedInTurn_;
};
