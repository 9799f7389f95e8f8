#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PokerBot.h"
#include "engine/Ref.h"
#include "net/NetworkClient.h"

struct AuthResponseMessage;
class ActivityTransport;
class PokerTableController;
class PokerTablePlayer;
namespace net {
class TlsClientGroup;
}

// One connection of a load player. Thousands of them share a process, so none runs the
// client's scenes (their statics are one per process): each is a package client on the shared
// TLS group whose replicas are made from the game's own templates, so the wire is decoded by
// the system's own field layouts. It sends the handshake request by hand with a minted ID
// token, declares itself ready, takes its seat, and then a PokerBot plays the seat through the
// player replica's commands.
class LoadClient {
 public:
  struct Settings {
    std::string address;
    std::uint16_t port = 0;
    std::string pinnedFingerprint;
    std::string idToken;
    std::string tableId;
    std::int16_t seat = 0;
    // A seat lost while seated is asked for again (else the client fails).
    bool keepSeat = false;
    // Once connected it sends nothing until Release (the server's cost of an idle connection).
    bool holdHandshake = false;
    PokerBot::Settings bot;
  };
  enum class Phase { Idle, Joining, Seated, Leaving, Left, Failed };

  LoadClient(Settings settings, std::shared_ptr<net::TlsClientGroup> group);
  LoadClient(const LoadClient&) = delete;
  LoadClient& operator=(const LoadClient&) = delete;

  void Connect();
  // Closes the connection (the server sees it lost, the seat stays).
  void Disconnect() { client_.Disconnect(); }
  // Lets a client that holds its handshake go on.
  void Release() { settings_.holdHandshake = false; }
  bool connected() const { return client_.isConnected(); }
  // Leaves the table as the client's leave does (the server removes the player, his seat and
  // his money go back, and his next visit is a new one); Left once the server has closed the
  // connection.
  void Leave();
  // Takes what arrived (the replicas' state is applied here); whether anything did.
  bool Poll();
  // The client's own step at `now` (seconds of a steady clock): the handshake, the seat, then
  // the bot's step. What it sends leaves at once.
  PokerBot::Step Act(double now);

  Phase phase() const { return phase_; }
  const std::string& failure() const { return failure_; }
  // Times the seat was lost and asked for again.
  int seatsRetaken() const { return seatsRetaken_; }
  // When the bot, who is thinking, wants to be stepped again (without anything arriving).
  std::optional<double> wakeAt() const { return phase_ == Phase::Seated ? bot_.thinksUntil() : std::nullopt; }
  // The table replica, once it has arrived.
  const PokerTableController* table() const { return table_.get(); }

 private:
  PokerBot::Step TakeStep(double now);
  void OnAuthResponse(const AuthResponseMessage& response);
  void Fail(const std::string& why);
  PokerTablePlayer* LocalPlayer();
  PokerTableController* FindTable();

  Settings settings_;
  ActivityTransport* transport_;  // owned by client_
  net::NetworkClient client_;
  PokerBot bot_;
  Phase phase_ = Phase::Idle;
  std::string failure_;
  bool requestSent_ = false;
  bool accepted_ = false;
  bool ready_ = false;
  double seatAskedAt_ = -1e9;
  int seatRequests_ = 0;
  int seatsRetaken_ = 0;
  std::string disconnectReason_;
  std::string transportError_;
  engine::Ref<PokerTableController> table_;
  engine::Ref<PokerTablePlayer> player_;
};
