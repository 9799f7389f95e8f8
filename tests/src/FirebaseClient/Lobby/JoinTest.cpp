#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "LobbyTestSupport.h"

namespace {

using engine::LogLevel;
using lobbytest::LobbyTest;

constexpr const char* kPin = "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26";

class JoinTest : public LobbyTest {
 protected:
  void WriteServer(const std::string& id, int port, backend::Map changes = {}) {
    backend::Map fields = LiveServerFields(id);
    fields["Port"] = port;
    fields["CertSha256"] = kPin;
    for (auto& [name, value] : changes) fields[name] = std::move(value);
    ExpectOk(service->documents().Collection("servers").Doc(id).Set(std::move(fields)));
  }
  PokerTableSetup OnServer(const std::string& id, const std::string& server) {
    PokerTableSetup table = Table(id, 1);
    table.GameServerId = server;
    return table;
  }
  void Listed(std::initializer_list<PokerTableSetup> records) {
    for (const auto& record : records) Write(record);
    BuildLobby();
    screen->OnJoinRefused.Add([this](DisconnectReason reason) { refusals.push_back(reason); });
    ASSERT_TRUE(PumpUntil([&] { return screen->Tables().size() == records.size(); }));
  }
  bool WaitForJoinToEnd() {
    return PumpUntil([&] { return !screen->isPreparingToSwitchScene(); });
  }

  // The reasons the lobby gave the user for the joins that ended in it, in order.
  std::vector<DisconnectReason> refusals;
};

TEST_F(JoinTest, AJoinReadsTheServerAndHandsItsAddressAndPinnedFingerprintToTheConnection) {
  WriteServer("s1", 65536 + 7777);  // taken as its low 16 bits
  WriteServer("s2", 8888);
  Listed({OnServer("t1", "s1"), OnServer("t2", "s2")});

  screen->ConnectToTable("t1");
  EXPECT_TRUE(screen->isPreparingToSwitchScene());
  screen->ConnectToTable("t2");  // one join at a time
  ASSERT_TRUE(PumpUntil([&] { return networkLoads > 0; }));
  Settle();
  EXPECT_EQ(networkLoads, 1);
  ASSERT_NE(ClientConnectionArgs::current, nullptr);
  EXPECT_EQ(ClientConnectionArgs::current->tableId, "t1");
  EXPECT_EQ(ClientConnectionArgs::current->serverIp, "127.0.0.1");
  EXPECT_EQ(ClientConnectionArgs::current->serverPort, 7777);
  EXPECT_EQ(ClientConnectionArgs::current->serverCertSha256, kPin);
}

TEST_F(JoinTest, AJoinThatCannotStartOrFailsIsLoggedAndCanBeTriedAgain) {
  Listed({OnServer("none", ""), OnServer("bad", "a/b"), OnServer("gone", "s9")});

  screen->ConnectToTable("nowhere");
  EXPECT_TRUE(log.Contains("Table not found: nowhere", LogLevel::Error));
  screen->ConnectToTable("none");
  EXPECT_TRUE(log.Contains("Table game server not found: none", LogLevel::Error));
  EXPECT_FALSE(screen->isPreparingToSwitchScene());  // no read was begun

  // A stored id that is not one path segment is a failed read, not a throw.
  screen->ConnectToTable("bad");
  ASSERT_TRUE(WaitForJoinToEnd());
  EXPECT_TRUE(log.Contains("Invalid argument", LogLevel::Error));

  screen->ConnectToTable("gone");
  ASSERT_TRUE(WaitForJoinToEnd());
  EXPECT_TRUE(log.Contains("Server data not found: s9", LogLevel::Error));
  EXPECT_EQ(networkLoads, 0);
  EXPECT_EQ(ClientConnectionArgs::current, nullptr);
  // Each of them is told to the user, not only logged.
  using enum DisconnectReason;
  EXPECT_EQ(refusals, (std::vector<DisconnectReason>{TableNotFound, TableNotFound, InternalError, InternalError}));

  // Once the server exists, the same join goes through.
  WriteServer("s9", 7000);
  screen->ConnectToTable("gone");
  ASSERT_TRUE(PumpUntil([&] { return networkLoads == 1; }));
  EXPECT_EQ(ClientConnectionArgs::current->serverPort, 7000);
}

// A server that stopped or died (its lease released or run out) is refused as soon as its record
// is read: the join does not leave for a connection that could only time out.
TEST_F(JoinTest, AServerThatIsNotRunningOrHasNoPinIsRefusedAtOnceWithTheAddress) {
  struct Case {
    const char* server;
    backend::Map changes;
    std::string error;
  };
  const Case cases[] = {
      {"released", {{"LeaseHolder", ""}}, "cannot connect to the table server at 127.0.0.1:7001: server released is not running"},
      {"expired", {{"LeaseExpiresAt", backend::ToValue(std::chrono::system_clock::now() - std::chrono::seconds(1))}},
       "cannot connect to the table server at 127.0.0.1:7001: server expired is not running"},
      {"unpinned", {{"CertSha256", ""}}, "Server data has no certificate fingerprint: unpinned"},
  };
  for (const Case& c : cases) WriteServer(c.server, 7001, c.changes);
  Listed({OnServer("t-released", "released"), OnServer("t-expired", "expired"), OnServer("t-unpinned", "unpinned")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    refusals.clear();
    screen->ConnectToTable(std::string("t-") + c.server);
    ASSERT_TRUE(WaitForJoinToEnd());
    EXPECT_TRUE(log.Contains(c.error, LogLevel::Error));
    EXPECT_EQ(refusals, std::vector<DisconnectReason>{DisconnectReason::InternalError});
  }
  Settle();
  EXPECT_EQ(networkLoads, 0);

  // A server that claims its id again is joined.
  WriteServer("expired", 7001);
  screen->ConnectToTable("t-expired");
  ASSERT_TRUE(PumpUntil([&] { return networkLoads == 1; }));
}

TEST_F(JoinTest, AServerReadThatDoesNotAnswerGivesUpInBoundedTimeAndItsLateAnswerIsDropped) {
  WriteServer("s1", 7777);
  Listed({OnServer("t1", "s1")});
  screen->serverReadTimeout = 5;
  storageControl->holdServerReads = true;
  screen->ConnectToTable("t1");
  driver.Step(1);
  EXPECT_TRUE(screen->isPreparingToSwitchScene());
  driver.Step(4.5);
  EXPECT_FALSE(screen->isPreparingToSwitchScene());
  EXPECT_TRUE(log.Contains("Server data read timed out", LogLevel::Error));
  EXPECT_EQ(refusals, std::vector<DisconnectReason>{DisconnectReason::InternalError});

  storageControl->Release();
  Settle();
  EXPECT_EQ(networkLoads, 0);
  EXPECT_EQ(ClientConnectionArgs::current, nullptr);
  screen->ConnectToTable("t1");
  ASSERT_TRUE(PumpUntil([&] { return networkLoads == 1; }));
}

}  // namespace
