/*
 * Withdraws a destroyed view as the Instance unless another has replaced it.
 */
#include "Networking/Poker/PokerTableView.h"

PokerTableView::~PokerTableView() {
  if (instance_ == this) instance_ = nullptr;
}
