/*
 * Runs a real client-side network manager against the harness's server to see how a client's
 * session ends and where the reason is kept. The manager passes its start and stop hooks on to
 * TablesManager. In both tests the server's answer closes the client, and the reason stays in a
 * static field that can still be read once client() is null.
 */
#include <gtest/gtest.h>

#include "Core/StaticLinkingFields.h"
#include "engine/Log.h"
#include "net/InMemoryClientTransport.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// This process's client, with the tables manager's client half.
class ClientSideManager final : public net::NetworkManager {
 public:
  engine::Ref<TablesManager> tablesManager;

 protected:
  void OnStartClient() override { tablesManager->OnStartClient(); }
  void OnStopClient() override { tablesManager->OnStopClient(); }
};

class TablesManagerClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static reason outlives a test, so it is reset first; otherwise a value from an earlier
    // test could satisfy a check.
    StaticLinkingFields::ResetToInitialValues();
    engine::GameObject& root = engine::CreateGameObject("Client");
    clientTables = &root.AddComponent<TablesManager>();
    clientManager = &root.AddComponent<ClientSideManager>();
    clientManager->tablesManager = clientTables;
    clientManager->port = 7777;
    // Gives the client a transport on the harness's own network, without which it could not reach
    // that server.
    clientManager->clientTransportFactory = [this] { return std::make_unique<net::InMemoryClientTransport>(harness.network); };
    clientManager->RegisterTemplate(kTestTableAsset, &BuildTestTable);
    clientManager->RegisterTemplate(kTestPlayerAsset, &BuildTestPlayer);
  }

  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  TablesManager* clientTables = nullptr;
  ClientSideManager* clientManager = nullptr;
  engine::LogCapture log;
};

TEST_F(TablesManagerClientTest, TheDisconnectMessageClosesTheClientAndThenStoresTheReason) {
  // The package's own connect callback declares the client ready at once; no handshake entered
  // it for a table, so the server refuses it.
  ASSERT_TRUE(clientManager->StartClient());
  harness.Advance(0.5);
  EXPECT_TRUE(log.Contains("Disconnected: PendingConnectionDoesNotExist"));
  EXPECT_EQ(clientManager->client(), nullptr);
  EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::PendingConnectionDoesNotExist);
}

TEST_F(TablesManagerClientTest, LeavingSendsTheMessageAndTheServerRemovesTheUser) {
  ASSERT_TRUE(clientManager->StartClient());
  harness.server().Poll();
  // The test does the handshake's part by hand: after the poll it takes the last connection, gives
  // it a user and enters it as pending for the table. This has to happen before the client's later
  // messages are handled, or it would be refused as in the test above.
  net::ClientConnection& conn = *harness.server().connections().rbegin()->second;
  conn.SetAuthenticationData(TableTestHarness::User("alice"));
  harness.tables->AddPendingPlayerConnection(conn, table.TableID());
  harness.Advance(0.5);
  ASSERT_TRUE(table.HasUser("alice"));
  ASSERT_NE(TablePlayer::LocalPlayer(), nullptr);

  clientTables->ManualDisconnectClient();
  harness.Frame();
  EXPECT_FALSE(table.HasUser("alice"));
  // The server drops the user within one frame, while the client gets more time to close and store
  // the reason.
  harness.Advance(0.75);
  EXPECT_EQ(clientManager->client(), nullptr);
  EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::ManualDisconnect);
}

}  // namespace
}  // namespace tabletest
