#pragma once

#include "Networking/TablesManager.h"
#include "engine/Ref.h"
#include "net/NetworkManager.h"

namespace tabletest {

// The table server's network manager as tests need it: the server callbacks go to the tables
// manager, and a lost connection's objects are left to the tables.
class TestTablesNetworkManager final : public net::NetworkManager {
 public:
  engine::Ref<TablesManager> tablesManager;

 protected:
  void OnApplicationQuit() override;
  void OnServerDisconnect(net::ClientConnection& connection) override;
  void OnServerReady(net::ClientConnection& connection) override;
  void OnStartServer() override;
  void OnStopServer() override;
};

}  // namespace tabletest
