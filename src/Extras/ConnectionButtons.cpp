/*
 * Polls the network manager on every update to show either the start group or the stop button, and
 * forwards presses to it. Without a manager the start group shows and starting does nothing.
 */
#include "Extras/ConnectionButtons.h"

#include "Networking/TablesNetworkManager.h"

void ConnectionButtons::Update() {
  const TablesNetworkManager* manager = TablesNetworkManager::singleton();
  const bool running = manager != nullptr && manager->isNetworkActive();
  if (parent) parent->SetActive(!running);
  if (stop) stop->SetActive(running);
}

void ConnectionButtons::StartServer() {
  if (TablesNetworkManager* manager = TablesNetworkManager::singleton()) manager->StartServer();
}

void ConnectionButtons::StartClient() {
  if (TablesNetworkManager* manager = TablesNetworkManager::singleton()) manager->StartClient();
}

void ConnectionButtons::Stop() {
  if (TablesNetworkManager* manager = TablesNetworkManager::singleton()) {
    // The server is tested first: when both exist, only StopServer is called here.
    if (manager->server() != nullptr) {
      manager->StopServer();
    } else if (manager->client() != nullptr) {
      manager->StopClient();
    }
  }
  // Runs even when nothing was stopped; calling an empty std::function would throw.
  if (hideTableControls) hideTableControls();
}
