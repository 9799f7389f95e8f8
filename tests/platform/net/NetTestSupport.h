#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryNetwork.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkClient.h"
#include "net/NetworkObject.h"
#include "net/MatchInterest.h"
#include "net/NetworkServer.h"
#include "net/ProtocolMessages.h"
#include "net/SyncField.h"

namespace nettest {

inline constexpr net::AssetId kPlayerAsset = 11;
inline constexpr net::AssetId kTableAsset = 12;

// A player-like networked class of two levels: the base level with hooks bound to virtual
// operations, a derived level that overrides one of them and adds its own fields. Every hook
// writes a line into `journal` with the values it was called with and what it sees of the
// fields after its own.
class TestPlayerBase : public net::NetworkedComponent {
 public:
  static constexpr net::Command<std::int16_t> kJoinCmd{"System.Void TestPlayerBase::JoinCmd(System.Int16)"};
  static constexpr net::Command<std::optional<std::string>> kSayCmd{"System.Void TestPlayerBase::SayCmd(System.String)",
                                                                    net::CommandAuthority::AnyObserver};
  static constexpr net::Rpc<int> kNotifyRpc{"System.Void TestPlayerBase::NotifyRpc(System.Int32)"};
  static constexpr net::Rpc<engine::Ref<net::NetworkObject>> kPointRpc{"System.Void TestPlayerBase::PointRpc(NetworkObject)"};

  TestPlayerBase() { SyncFields(nickname, seat, ready, score); }

  net::SyncField<std::string> nickname;                                    // bit 0
  net::SyncField<std::int16_t> seat{-1, &TestPlayerBase::SeatHook};        // bit 1
  net::SyncField<bool> ready{false, &TestPlayerBase::ReadyHook};           // bit 2
  net::SyncField<int> score{0, &TestPlayerBase::ScoreHook};                // bit 3

  std::vector<std::string> journal;
  std::vector<std::string> received;  // server side: commands; client side: remote calls
  std::function<void(std::int16_t)> onJoin;  // server side: runs with each join command

  bool JoinCmd(std::int16_t position) { return SendCommand(kJoinCmd, position); }
  bool SayCmd(const std::optional<std::string>& text) { return SendCommand(kSayCmd, text); }
  bool NotifyRpc(int value) { return SendRpc(kNotifyRpc, value); }
  bool PointRpc(const engine::Ref<net::NetworkObject>& target) { return SendRpc(kPointRpc, target); }
  // Client side: the object the last PointRpc named.
  engine::Ref<net::NetworkObject> pointedAt;

  const net::RemoteCallTable& remoteCalls() const override {
    static const net::RemoteCallTable table{
        net::RemoteCallTable::Bind<&TestPlayerBase::OnJoinCmd>(kJoinCmd),
        net::RemoteCallTable::Bind<&TestPlayerBase::OnSayCmd>(kSayCmd),
        net::RemoteCallTable::Bind<&TestPlayerBase::OnNotifyRpc>(kNotifyRpc),
        net::RemoteCallTable::Bind<&TestPlayerBase::OnPointRpc>(kPointRpc),
    };
    return table;
  }

 protected:
  virtual void SeatHook(std::int16_t oldValue, std::int16_t newValue) {
    journal.push_back("base.Seat(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ") ready=" + std::to_string(ready.value()));
  }
  virtual void ReadyHook(bool oldValue, bool newValue) {
    journal.push_back("Ready(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ") score=" + std::to_string(score.value()));
  }
  virtual void ScoreHook(int oldValue, int newValue) {
    journal.push_back("Score(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")");
  }
  void OnStartClient() override { journal.push_back("StartClient"); }
  void OnStopClient() override { journal.push_back("StopClient"); }
  void OnStartLocalPlayer() override { journal.push_back("StartLocalPlayer"); }

 private:
  void OnJoinCmd(std::int16_t position, net::ClientConnection& sender) {
    received.push_back("Join(" + std::to_string(position) + ") from " + std::to_string(sender.connectionId()));
    if (onJoin) onJoin(position);
  }
  void OnSayCmd(std::optional<std::string> text, net::ClientConnection* sender) {
    received.push_back("Say(" + text.value_or("<null>") + ") from " + std::to_string(sender->connectionId()));
  }
  void OnNotifyRpc(int value) { received.push_back("Notify(" + std::to_string(value) + ") score=" + std::to_string(score.value())); }
  void OnPointRpc(engine::Ref<net::NetworkObject> target) {
    pointedAt = target;
    received.push_back(target ? "Point(" + std::to_string(target->netId()) + ")" : "Point(none)");
  }
};

class TestPlayer final : public TestPlayerBase {
 public:
  TestPlayer() { SyncFields(bet, dealer); }

  net::SyncField<int> bet{0, &TestPlayer::BetHook};      // bit 4
  net::SyncField<bool> dealer{false};                     // bit 5

 protected:
  void SeatHook(std::int16_t oldValue, std::int16_t newValue) override {
    journal.push_back("derived.Seat(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")");
  }

 private:
  void BetHook(int oldValue, int newValue) { journal.push_back("Bet(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")"); }
};

// Private per-player state: synchronized to the owner only.
class TestHand final : public net::NetworkedComponent {
 public:
  TestHand() {
    syncMode = net::SyncMode::Owner;
    SyncFields(card, value);
  }
  net::SyncField<std::uint8_t> card;      // bit 0
  net::SyncField<std::uint16_t> value;    // bit 1
};

class TestTable final : public net::NetworkedComponent {
 public:
  TestTable() { SyncFields(round); }
  net::SyncField<int> round;
};

inline void BuildPlayer(engine::GameObject& root) {
  root.SetName("Player");
  root.AddComponent<net::NetworkObject>(kPlayerAsset);
  root.AddComponent<net::MatchInterest>();
  root.AddComponent<TestPlayer>().syncInterval = 0;
  root.AddComponent<TestHand>().syncInterval = 0;
}

inline void BuildTable(engine::GameObject& root) {
  root.SetName("Table");
  root.AddComponent<net::NetworkObject>(kTableAsset);
  root.AddComponent<net::MatchInterest>();
  root.AddComponent<TestTable>().syncInterval = 0;
}

// A client transport that keeps every message the client receives, for tests that check
// what reached which client byte by byte.
class RecordingClientTransport final : public net::ClientTransport {
 public:
  RecordingClientTransport(net::InMemoryNetwork& network, std::vector<std::vector<std::uint8_t>>& received)
      : inner_(network), received_(received) {}

  void Connect(const std::string& address, std::uint16_t port) override { inner_.Connect(address, port); }
  void Disconnect() override { inner_.Disconnect(); }
  bool connected() const override { return inner_.connected(); }
  void Send(std::span<const std::uint8_t> message) override { inner_.Send(message); }
  void Poll(std::vector<net::TransportEvent>& events) override {
    const std::size_t first = events.size();
    inner_.Poll(events);
    for (std::size_t i = first; i < events.size(); ++i) {
      if (events[i].kind == net::TransportEvent::Kind::Data) received_.push_back(events[i].data);
    }
  }
  void Flush() override { inner_.Flush(); }

 private:
  net::InMemoryClientTransport inner_;
  std::vector<std::vector<std::uint8_t>>& received_;
};

// The message id of one received message.
inline std::uint16_t MessageIdOf(const std::vector<std::uint8_t>& message) {
  return message.size() < 2 ? 0 : static_cast<std::uint16_t>(message[0] | (message[1] << 8));
}

// The class-object mask of a received spawn or state message of object `netId`; nullopt for
// any other message.
std::optional<std::uint64_t> ClassMaskFor(const std::vector<std::uint8_t>& message, std::uint32_t netId);

struct TestClient {
  std::vector<std::vector<std::uint8_t>> received;
  std::unique_ptr<net::NetworkClient> client;
};

// One server and clients over the in-memory network, in one engine runtime stepped by hand.
// Send intervals of the test classes are 0, so each Pump delivers every change.
class NetFixture {
 public:
  NetFixture();
  ~NetFixture();

  // Adds a client with the test templates and, unless told otherwise, connects it (without an
  // authenticator it is accepted at once).
  net::NetworkClient& AddClient(bool connect = true);
  TestClient& testClient(std::size_t index) { return *clients_.at(index); }
  net::NetworkClient& client(std::size_t index) { return *clients_.at(index)->client; }
  // The server side of client `index` (connections arrive in client order).
  net::ClientConnection& connection(std::size_t index);

  // Lets the messages in flight arrive: polls every side a few times and sends the server's state.
  void Pump();
  // Connects and readies `count` clients.
  void ConnectReadyClients(std::size_t count);

  engine::GameObject& NewPlayer(const net::Guid& match = net::Guid());
  engine::GameObject& NewTable(const net::Guid& match = net::Guid());

  // The replica of a server object on client `index`, nullptr when the client has none.
  template <class T>
  T* Replica(std::size_t index, const engine::GameObject& serverObject) {
    const auto* identity = serverObject.GetComponent<net::NetworkObject>();
    net::NetworkObject* replica = identity == nullptr ? nullptr : client(index).FindSpawned(identity->netId());
    return replica == nullptr ? nullptr : replica->GetComponent<T>();
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
  net::InMemoryNetwork network;
  std::unique_ptr<net::NetworkServer> server;

 private:
  std::vector<std::unique_ptr<TestClient>> clients_;
};

}  // namespace nettest
