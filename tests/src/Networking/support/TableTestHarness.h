#pragma once

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/AuthenticationData.h"
#include "Core/DisconnectReason.h"
#include "Networking/TablesManager.h"
#include "engine/Drivers.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "net/ClientConnection.h"
#include "net/InMemoryNetwork.h"
#include "net/NetworkClient.h"
#include "support/RecordingBackendWrites.h"
#include "support/TestTableController.h"
#include "support/TestTablePlayer.h"
#include "support/TestTablesNetworkManager.h"

namespace tabletest {

// A client of the test: a package client with the test templates that records the disconnect
// reasons it receives and, like the real client, closes on them unless told not to.
struct WireClient {
  std::unique_ptr<net::NetworkClient> client;
  std::weak_ptr<net::ClientConnection> serverSide;
  std::vector<DisconnectReason> reasons;
  bool closeOnDisconnectMessage = true;

  // This client's replica of its player object, nullptr when it has none.
  TestTablePlayer* LocalPlayer() const;
  // The replica of a server object, nullptr when this client does not see it.
  template <class T>
  T* Replica(const net::NetworkedComponent& serverObject) const {
    net::NetworkObject* replica = client->FindSpawned(serverObject.netId());
    return replica == nullptr ? nullptr : replica->GetComponent<T>();
  }
  net::ClientConnection* ServerSide() const { return serverSide.lock().get(); }
};

// One table server and its wire clients in one process over the in-memory network, with a
// recording backend and stepped time: frames of 0.25 s, so limits compare exactly.
class TableTestHarness {
 public:
  static constexpr double kFrame = 0.25;
  // The UTC wall clock stands still at this moment unless a test moves it.
  static constexpr std::chrono::sys_days kUtcStart{std::chrono::year{2026} / 3 / 1};

  TableTestHarness();
  ~TableTestHarness();
  TableTestHarness(const TableTestHarness&) = delete;
  TableTestHarness& operator=(const TableTestHarness&) = delete;

  // Settings of a test table: two to start, four seats, six users, timings of whole seconds,
  // terminating in a day.
  static TableSettings Settings(int minPlayers = 2);
  static AuthenticationData User(const std::string& userId, int initialBalance = 1000);
  TestTableController& OpenTable(const TableSettings& settings = Settings());

  // Connects a client, attaches `authData` to its connection (none when empty), enters it for
  // the table and, unless told otherwise, declares it ready. A user without account in the
  // backend gets one holding what he is admitted with.
  WireClient& Connect(const std::any& authData, const net::Guid& tableId, bool ready = true);
  // Connects, admits and seats a user with an approved buy-in of `buyIn` (answered: Settle).
  WireClient& SeatApproved(TestTableController& table, const AuthenticationData& user, std::int16_t seat, int buyIn = 100);

  // Lets the messages in flight arrive, without time passing.
  void Pump();
  // Runs frames of no time, pumping after each, until the backend's answers have reached their
  // continuations (a buy-in's answer arrives a frame or two after the request).
  void Settle();
  // Runs frames for `seconds` (a multiple of kFrame), pumping after each.
  void Advance(double seconds);
  void Frame() { Advance(kFrame); }
  // Runs frames until the table plays (at most a minute); false when it never does.
  bool RunUntilPlaying(const TableController& table);

  TestTablePlayer* Player(const TableController& table, const std::string& userId) const;
  net::NetworkServer& server() const { return *manager->server(); }

  engine::ScopedRandomSource random{std::make_unique<engine::SeededRandomSource>(5)};
  net::InMemoryNetwork network;
  std::shared_ptr<RecordingBackendWrites> backend = std::make_shared<RecordingBackendWrites>();
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, kFrame};
  TablesManager* tables = nullptr;
  TestTablesNetworkManager* manager = nullptr;
  std::vector<std::unique_ptr<WireClient>> clients;
};

}  // namespace tabletest
