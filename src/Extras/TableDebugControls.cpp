/*
 * Drives the server label, the stop button and the stop action from the network manager and a
 * search for a playing table. The search runs anew on every update and again at the press, so no
 * table pointer is kept, and a game that ended in between makes the press do nothing.
 */
#include "Extras/TableDebugControls.h"

#include "Networking/TableController.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"

void TableDebugControls::Awake() {
  if (stopGameButton) {
    stopGameButton->onClick.Add([self = engine::Ref<TableDebugControls>(this)] {
      if (self) self->StopGame();
    });
  }
}

TableController* TableDebugControls::PlayingTable() const {
  const TablesNetworkManager* manager = TablesNetworkManager::singleton();
  if (manager == nullptr || manager->server() == nullptr || !tablesManager) return nullptr;
  // The first playing table in list order wins; with two games running, the second is reached once
  // the first has ended.
  for (const engine::Ref<TableController>& table : tablesManager->Tables()) {
    if (table && table->IsPlaying()) return table.get();
  }
  return nullptr;
}

void TableDebugControls::Update() {
  const TablesNetworkManager* manager = TablesNetworkManager::singleton();
  if (serverLabel) serverLabel->SetActive(manager != nullptr && manager->server() != nullptr);
  if (stopGameButton) stopGameButton->gameObject().SetActive(PlayingTable() != nullptr);
}

void TableDebugControls::StopGame() {
  if (TableController* table = PlayingTable()) table->DebugStopGame();
}
