#pragma once

#include <functional>

#include "engine/Event.h"
#include "engine/Ref.h"

class PokerTableController;

// How a view of the table scene waits for the client's table: Fetch subscribes to
// TableController::OnClientInstanceSet (called at once when the table is already known), the
// link then holds PokerTableController::ClientInstance and calls the view back; the
// subscription goes with the link. The table reads absent once its object is gone, so a view
// never reads a destroyed table.
class ClientTableLink {
 public:
  ClientTableLink() = default;
  ~ClientTableLink() { Release(); }
  ClientTableLink(const ClientTableLink&) = delete;
  ClientTableLink& operator=(const ClientTableLink&) = delete;

  // Subscribes once; later calls do nothing. `onSet` runs after the table is stored.
  void Fetch(std::function<void()> onSet = {});
  void Release();

  // The client's table has announced itself (it may have gone since).
  bool known() const { return known_; }
  // The table while it lives, else nullptr.
  PokerTableController* table() const { return table_.get(); }

 private:
  void Set();

  bool known_ = false;
  bool fetched_ = false;
  engine::Ref<PokerTableController> table_;
  engine::EventToken subscription_ = 0;
  std::function<void()> onSet_;
};
