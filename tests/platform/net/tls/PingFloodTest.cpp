// Peers over the real TLS transport: connections that never authenticate flood the server with
// pings and never read, while an authenticated player keeps playing; and a player's move is
// served between frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../NetTestSupport.h"
#include "LoopbackPeers.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "net/Authenticator.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"
#include "net/tls/TlsClientTransport.h"
#include "net/tls/TlsServerTransport.h"

// A sanitized build keeps freed memory in quarantine (256 MiB by default), which would count
// as growth here the moment the flood's buffers churn fast enough; a small quarantine keeps
// the memory bound about the server. Options given in the environment still win.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

namespace net::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Accepts the first connection only; every other one waits for ever (the server's clock stands
// still, so its authentication time never runs out).
class FirstOnlyAuthenticator final : public Authenticator {
 public:
  void OnServerAuthenticate(ClientConnection& connection) override {
    if (accepted_++ == 0) ServerAccept(connection);
  }
  void OnClientAuthenticate() override {}

 private:
  int accepted_ = 0;
};

// Kibibytes of this process's resident memory: now, or the peak since the last ResetPeak.
std::size_t StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1));
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ping messages, framed as on the wire, filling about 64 KiB.
std::vector<std::uint8_t> PingFrames() {
  NetworkWriter ping;
  PackMessage(ping, PingMessage{1.0});
  std::vector<std::uint8_t> frames;
  while (frames.size() < 64 * 1024) {
    const auto size = static_cast<std::uint32_t>(ping.data().size());
    for (int shift = 0; shift < 32; shift += 8) frames.push_back(static_cast<std::uint8_t>(size >> shift));
    frames.insert(frames.end(), ping.data().begin(), ping.data().end());
  }
  return frames;
}

class PingFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<NetworkServer>(std::make_unique<TlsServerTransport>());
    server->SetClock([] { return 100.0; });
    authenticator = &engine::CreateGameObject("Authenticator").AddComponent<FirstOnlyAuthenticator>();
    server->SetAuthenticator(authenticator);
    std::string error;
    ASSERT_TRUE(server->Listen("127.0.0.1", 0, error)) << error;
    fingerprint = dynamic_cast<TlsServerTransport&>(server->transport()).fingerprint();

    TlsClientSettings settings;
    settings.pinnedFingerprint = fingerprint;
    client = std::make_unique<NetworkClient>(std::make_unique<TlsClientTransport>(settings));
    client->RegisterTemplate(nettest::kPlayerAsset, &nettest::BuildPlayer);
    client->Connect("127.0.0.1", server->port());
    ASSERT_TRUE(PumpUntil([&] { return client->connection() != nullptr && client->connection()->isAuthenticated() && !server->connections().empty(); }));
    client->Ready();
    ASSERT_TRUE(PumpUntil([&] { return server->connections().begin()->second->isReady(); }));
    player = &engine::Instantiate(&nettest::BuildPlayer);
    ASSERT_TRUE(server->GivePlayerObject(*server->connections().begin()->second, *player));
    ASSERT_TRUE(PumpUntil([&] { return Replica() != nullptr; }));
  }

  void TearDown() override {
    client.reset();
    server.reset();
  }

  nettest::TestPlayer* Replica() {
    NetworkObject* replica = client->FindSpawned(player->GetComponent<NetworkObject>()->netId());
    return replica == nullptr ? nullptr : replica->GetComponent<nettest::TestPlayer>();
  }

  // One turn of the frame loop: the peers write, the server handles what came and sends its
  // state (a join the player asked for is taken as his seat), the client reads.
  void Frame() {
    for (auto& flooder : flooders) flooder->Poll();
    server->Poll();
    if (player != nullptr) {
      auto& seated = *player->GetComponent<nettest::TestPlayer>();
      for (const std::string& command : seated.received) seated.seat = static_cast<std::int16_t>(std::stoi(command.substr(5)));
      seated.received.clear();
    }
    server->SendDirtyState();
    client->Poll();
    driver.Step();
  }

  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto giveUp = Clock::now() + limit;
    while (Clock::now() < giveUp) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  std::unique_ptr<NetworkServer> server;
  FirstOnlyAuthenticator* authenticator = nullptr;
  std::string fingerprint;
  std::unique_ptr<NetworkClient> client;
  engine::GameObject* player = nullptr;
  std::vector<std::unique_ptr<FloodingTlsClient>> flooders;
};

// Sixteen connections that never authenticate send pings as fast as they can and never read:
// none is answered, each is read only up to its share of a frame, the player's moves still
// come back at once, and the memory stays flat. Figures are generous bounds for a loaded
// machine and a sanitized build; a server that reads everything at once misses them by far.
TEST_F(PingFloodTest, UnauthenticatedFloodersGetNoAnswerAndDoNotSlowASeatedPlayer) {
  constexpr int kFlooders = 16;
  constexpr int kMoves = 20;
  constexpr std::size_t kMemoryGrowthKib = 256 * 1024;
  for (int i = 0; i < kFlooders; ++i) flooders.push_back(std::make_unique<FloodingTlsClient>(server->port(), PingFrames()));
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(flooders.begin(), flooders.end(), [](const auto& flooder) { return flooder->handshaken(); });
  }));
  ResetPeak();
  const std::size_t baselineKib = StatusKib("VmRSS");

  std::vector<double> latencies;
  for (int move = 1; move <= kMoves; ++move) {
    // The flood runs on between moves.
    const auto flooding = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < flooding) Frame();
    const auto sent = Clock::now();
    ASSERT_TRUE(Replica()->JoinCmd(static_cast<std::int16_t>(move)));
    const bool seen = PumpUntil([&] { return Replica()->seat.value() == move; }, std::chrono::seconds(5));
    latencies.push_back(seen ? std::chrono::duration<double, std::milli>(Clock::now() - sent).count() : 5000.0);
  }
  const std::size_t peakKib = StatusKib("VmHWM");
  std::sort(latencies.begin(), latencies.end());
  std::printf("flood: median delta %.1f ms, slowest %.1f ms, peak memory growth %zu KiB\n", latencies[kMoves / 2], latencies.back(),
              peakKib - std::min(peakKib, baselineKib));
  EXPECT_LE(latencies[kMoves / 2], 100.0) << "median delta latency in ms";
  EXPECT_LE(latencies.back(), 500.0) << "slowest delta latency in ms";
  EXPECT_LE(peakKib - std::min(peakKib, baselineKib), kMemoryGrowthKib) << "peak resident memory growth in KiB";

  std::size_t written = 0;
  for (auto& flooder : flooders) {
    EXPECT_FALSE(flooder->closed());
    written += flooder->bytesWritten();
    flooder->StartReading();
  }
  EXPECT_GT(written, std::size_t{kFlooders} * 64 * 1024);
  std::printf("flood: %zu KiB sent by the flooders\n", written / 1024);
  const auto settle = Clock::now() + std::chrono::milliseconds(200);
  while (Clock::now() < settle) Frame();
  for (auto& flooder : flooders) EXPECT_EQ(flooder->bytesReceived(), 0u) << "an unauthenticated ping was answered";
}

// Between frames the server waits on its sockets: a move that arrives is handled and the state
// it changed reaches the player while the server is still waiting for its next frame.
TEST_F(PingFloodTest, BetweenFramesAMoveIsServedAndItsStateSentAtOnce) {
  auto& seated = *player->GetComponent<nettest::TestPlayer>();
  seated.onJoin = [&seated](std::int16_t position) { seated.seat = position; };
  ASSERT_TRUE(Replica()->JoinCmd(7));
  client->Flush();
  server->ServeUntil(Clock::now() + std::chrono::milliseconds(500));
  EXPECT_EQ(seated.seat.value(), 7) << "the move waited for a frame";
  const auto giveUp = Clock::now() + std::chrono::seconds(20);
  while (Replica()->seat.value() != 7 && Clock::now() < giveUp) {
    client->Poll();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_EQ(Replica()->seat.value(), 7) << "the changed state was not sent between frames";
}

}  // namespace
}  // namespace net::testing
