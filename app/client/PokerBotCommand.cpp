/*
 * Maps a command's kind to its move flag, its printed name and the player call that sends it. Each
 * mapping is a switch of its own over the same kinds, so a new kind needs a case in all three, and
 * in the amount test of the text form if it carries chips.
 */
#include "PokerBotCommand.h"

#include "Networking/Poker/PokerTablePlayer.h"

// Derived from the flag, so the list of moves is kept in one place.
bool PokerBotCommand::IsMove() const { return MoveFlag() != PokerMoves::None; }

PokerMoves PokerBotCommand::MoveFlag() const {
  switch (kind) {
    case Kind::ViewCards: return PokerMoves::ViewCards;
    case Kind::Match: return PokerMoves::Match;
    case Kind::Raise: return PokerMoves::Raise;
    case Kind::AllIn: return PokerMoves::AllIn;
    case Kind::DarkCheck: return PokerMoves::DarkCheck;
    case Kind::Fall: return PokerMoves::Fall;
    // These kinds are sent outside the choice of a move, so no flag stands for them.
    case Kind::ApproveJoin:
    case Kind::AcceptSwaraJoin:
    case Kind::RefuseSwaraJoin:
    case Kind::RequestReApprove:
    case Kind::ReturnToGame: return PokerMoves::None;
  }
  return PokerMoves::None;
}

std::string PokerBotCommand::Name() const {
  switch (kind) {
    case Kind::ApproveJoin: return "approve";
    case Kind::ViewCards: return "view";
    case Kind::Match: return "match";
    case Kind::Raise: return "raise";
    case Kind::AllIn: return "allin";
    case Kind::DarkCheck: return "darkcheck";
    case Kind::Fall: return "fall";
    case Kind::AcceptSwaraJoin: return "swara-accept";
    case Kind::RefuseSwaraJoin: return "swara-refuse";
    case Kind::RequestReApprove: return "reapprove";
    case Kind::ReturnToGame: return "return";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::string PokerBotCommand::Text() const {
  // The amount of other kinds is ignored here but still counts in operator==: Match with 5 and
  // Match with 0 both read "match" yet differ.
  const bool hasAmount = kind == Kind::ApproveJoin || kind == Kind::Raise || kind == Kind::AcceptSwaraJoin;
  return hasAmount ? Name() + " " + std::to_string(amount) : Name();
}

// Passes the amount on unchanged, with no check of range or allowed moves, so the caller must
// choose both beforehand.
bool PokerBotCommand::SendFrom(const PokerTablePlayer& player) const {
  switch (kind) {
    case Kind::ApproveJoin: return player.ApproveJoinCmd(amount);
    case Kind::ViewCards: return player.ViewCardsCmd();
    case Kind::Match: return player.MatchCmd();
    case Kind::Raise: return player.RaiseCmd(amount);
    case Kind::AllIn: return player.AllInCmd();
    case Kind::DarkCheck: return player.DarkCheckCmd();
    case Kind::Fall: return player.FallCmd();
    case Kind::AcceptSwaraJoin: return player.AcceptSwaraJoinCmd(amount);
    case Kind::RefuseSwaraJoin: return player.RefuseSwaraJoinCmd();
    case Kind::RequestReApprove: return player.RequestReApproveCmd();
    case Kind::ReturnToGame: return player.ReturnToGameCmd();
  }
  return false;
}
