/*
 * Carries the link from subscribing to holding the table, then tells the view.
 */
#include "Client/Poker/ClientTableLink.h"

#include "Networking/Poker/PokerTableController.h"

void ClientTableLink::Fetch(std::function<void()> onSet) {
  if (fetched_) return;
  fetched_ = true;
  // Stored before subscribing, since Add may run Set at once and Set calls it.
  onSet_ = std::move(onSet);
  subscription_ = TableController::OnClientInstanceSet::Add([this] { Set(); });
}

void ClientTableLink::Release() {
  if (subscription_ != 0) TableController::OnClientInstanceSet::Remove(subscription_);
  subscription_ = 0;
  onSet_ = nullptr;
}

void ClientTableLink::Set() {
  subscription_ = 0;
  table_ = PokerTableController::ClientInstance();
  known_ = true;
  if (onSet_) onSet_();
}
