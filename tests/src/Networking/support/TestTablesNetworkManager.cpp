/*
 * Passes server and quit callbacks on to the tables manager, skipping that step when none is set.
 */
#include "support/TestTablesNetworkManager.h"

namespace tabletest {

void TestTablesNetworkManager::OnApplicationQuit() {
  if (tablesManager) tablesManager->OnApplicationQuitCallback();
  net::NetworkManager::OnApplicationQuit();
}

void TestTablesNetworkManager::OnServerDisconnect(net::ClientConnection& connection) {
  // The base handler is not called, so with no tables manager this does nothing.
  if (tablesManager) tablesManager->OnServerDisconnect(connection);
}

void TestTablesNetworkManager::OnServerReady(net::ClientConnection& connection) {
  // The base handler runs first here; on quit the tables manager does.
  net::NetworkManager::OnServerReady(connection);
  if (tablesManager) tablesManager->OnServerReady(connection);
}

void TestTablesNetworkManager::OnStartServer() {
  if (tablesManager) tablesManager->OnStartServer();
}

void TestTablesNetworkManager::OnStopServer() {
  if (tablesManager) tablesManager->OnStopServer();
}

}  // namespace tabletest
