/*
 * Looks the manager up at each call and does nothing while the network singleton or its manager is
 * absent.
 */
#include "Networking/ClientNetworkReferencer.h"

#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"

void ClientNetworkReferencer::ManualDisconenct() {
  TablesNetworkManager* network = TablesNetworkManager::singleton();
  if (network != nullptr && network->tablesManager) network->tablesManager->ManualDisconnectClient();
}
