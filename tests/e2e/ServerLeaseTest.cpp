// One table server per id, as processes: the lease in servers/{id} keeps a second server out,
// lets a restart after a kill in at once, lets another host in once it ran out, and stops a
// server whose id was taken over.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.h"
#include "backend/FieldWriter.h"

namespace {

using namespace e2etest;
using namespace std::chrono_literals;

class ServerLeaseTest : public EndToEndTest {
 protected:
  // The test server as server kServerId, its log lines in `logFile`, not waited for.
  std::unique_ptr<ChildProcess> Launch(const std::string& logFile, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "--port", "0",
                                       "--listen", "127.0.0.1", "--server-id", kServerId, "--tick-rate", "60"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(SEKA_E2E_SERVER, arguments, logFile);
  }
  static std::string Log(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  GameServerData Server() { return *Read(std::string("servers/") + kServerId).ToRecord<GameServerData>(); }
  TableStatus TableState() { return Read("tables/" + tableId).ToRecord<PokerTableSetup>()->Status; }
};

TEST_F(ServerLeaseTest, ASecondServerWithTheIdRefusesAKilledOnesRestartTakesOverAtOnceAndAnotherHostWaitsItOut) {
  const std::string firstLog = dir.File("first.log");
  auto first = Launch(firstLog, {"--lease-seconds", "3"});
  ASSERT_TRUE(first->WaitForLine("ready ", kProcessTimeout)) << Log(firstLog);
  const GameServerData held = Server();
  const std::string holder = std::to_string(first->pid()) + "@";
  EXPECT_EQ(held.LeaseHolder.rfind(holder, 0), 0u) << held.LeaseHolder;
  EXPECT_GT(held.LeaseExpiresAt, std::chrono::system_clock::now());
  EXPECT_EQ(held.Status, GameServerStatus::Active);

  // A second server with the same id names the holder and exits; the first one is untouched.
  const std::string secondLog = dir.File("second.log");
  auto second = Launch(secondLog);
  EXPECT_EQ(second->Wait(kProcessTimeout), 1);
  EXPECT_NE(Log(secondLog).find("Server id " + std::string(kServerId) + " is held by " + held.LeaseHolder), std::string::npos) << Log(secondLog);
  EXPECT_EQ(Server().LeaseFence, held.LeaseFence);
  EXPECT_EQ(TableState(), TableStatus::Active);

  // The holder renews its lease while it runs.
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(Server().LeaseExpiresAt, held.LeaseExpiresAt);

  // Killed, it cannot renew: on this host its pid is gone, so a restart need not wait.
  first->Signal(SIGKILL);
  first->Wait(kProcessTimeout);
  const std::string restartLog = dir.File("restart.log");
  auto restart = Launch(restartLog, {"--lease-seconds", "3"});
  ASSERT_TRUE(restart->WaitForLine("ready ", kProcessTimeout)) << Log(restartLog);
  EXPECT_NE(Log(restartLog).find("which no longer runs on this host; taking the id over"), std::string::npos) << Log(restartLog);
  EXPECT_EQ(Server().LeaseFence, held.LeaseFence - 1);
  EXPECT_EQ(TableState(), TableStatus::Active);
  Stop(*restart);
  EXPECT_EQ(Server().LeaseHolder, "") << "a clean stop frees the id";

  // A holder on another host: refused while its lease runs, taken over with a warning after.
  const auto expires = std::chrono::system_clock::now() + 2s;
  ASSERT_TRUE(Await(Service().documents().DocAt(std::string("servers/") + kServerId).Update(
                        {{"LeaseHolder", "4242@another-host"}, {"LeaseExpiresAt", backend::ToValue(expires)}}))
                  .IsCompletedSuccessfully());
  auto early = Launch(dir.File("early.log"));
  EXPECT_EQ(early->Wait(kProcessTimeout), 1);
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + (expires - std::chrono::system_clock::now()) + 100ms);
  const std::string lateLog = dir.File("late.log");
  auto late = Launch(lateLog, {"--lease-seconds", "0.6"});
  ASSERT_TRUE(late->WaitForLine("ready ", kProcessTimeout)) << Log(lateLog);
  EXPECT_NE(Log(lateLog).find("held by 4242@another-host ran out at"), std::string::npos) << Log(lateLog);

  // Once another process claims the id, the server learns it at its next renewal and quits
  // without writing anything more (its table stays as the new holder would find it).
  ASSERT_TRUE(Await(Service().documents().DocAt(std::string("servers/") + kServerId).Increment({{"LeaseFence", -1}})).IsCompletedSuccessfully());
  EXPECT_EQ(late->Wait(kProcessTimeout), 1);
  EXPECT_NE(Log(lateLog).find("Another process has claimed server id " + std::string(kServerId)), std::string::npos) << Log(lateLog);
  EXPECT_EQ(TableState(), TableStatus::Active);
  EXPECT_EQ(Server().Status, GameServerStatus::Active);
}

TEST_F(ServerLeaseTest, ARunningServerOpensATableMadeForItAndTablesAStopEndedBeforeTheirTimeReopenAtTheNextStart) {
  const std::string log = dir.File("server.log");
  auto server = Launch(log);
  const auto first = server->WaitForLine("ready ", kProcessTimeout);
  ASSERT_TRUE(first) << Log(log);
  EXPECT_NE(first->find(" tables=1"), std::string::npos) << *first;

  // The operator makes a table for the running server: it opens without a restart.
  const auto made = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "tables", "create",
                                          "--name", "Later", "--server", kServerId});
  ASSERT_TRUE(made);
  const std::string later = made->substr(0, made->find('\n'));
  // The record is made active: only the server's log tells that it has seen and opened it.
  ASSERT_TRUE(PumpUntil([&] { return Log(log).find("Table " + later + " opened") != std::string::npos; }, 15s)) << Log(log);
  EXPECT_NE(Log(log).find("Table " + later + " was assigned to this server: opening it"), std::string::npos) << Log(log);
  EXPECT_EQ(Read("tables/" + later).ToRecord<PokerTableSetup>()->Status, TableStatus::Active);
  Stop(*server);
  EXPECT_EQ(TableState(), TableStatus::Terminated);
  EXPECT_EQ(Read("tables/" + later).ToRecord<PokerTableSetup>()->Status, TableStatus::Terminated);

  // A table whose time has passed stays ended; the two the stop ended open again.
  PokerTableSetup expired = *Read("tables/" + later).ToRecord<PokerTableSetup>();
  expired.Id = "8d3c6a2e-41b7-4f0a-9e85-2b6d7c1f0a94";
  expired.TerminationTime = std::chrono::system_clock::now() - std::chrono::hours(1);
  ASSERT_TRUE(Await(Service().documents().Collection("tables").Doc(expired.Id).Set(backend::ToFields(expired))).IsCompletedSuccessfully());
  auto again = Launch(dir.File("again.log"));
  const auto second = again->WaitForLine("ready ", kProcessTimeout);
  ASSERT_TRUE(second) << Log(dir.File("again.log"));
  EXPECT_NE(second->find(" tables=2"), std::string::npos) << *second;
  EXPECT_EQ(TableState(), TableStatus::Active);
  EXPECT_EQ(Read("tables/" + later).ToRecord<PokerTableSetup>()->Status, TableStatus::Active);
  EXPECT_EQ(Read("tables/" + expired.Id).ToRecord<PokerTableSetup>()->Status, TableStatus::Terminated);
  Stop(*again);
}

}  // namespace
