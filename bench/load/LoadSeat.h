#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LoadClient.h"
#include "LoadPlan.h"

namespace net {
class TlsClientGroup;
}

// One player of a worker: his current connection, if any, and the ones still closing (their
// orderly close needs polls). He is away between connections.
class LoadSeat {
 public:
  enum class State { Away, Connected, Leaving };

  LoadSeat(LoadPlan::Player player, const LoadPlan& plan)
      : player_(std::move(player)), buyIn_(plan.buyIn), thinkTime_(plan.thinkTime), keepSeat_(plan.soak) {}

  // A new connection to his server, which has restarted `generation` times so far (holding its
  // handshake when asked).
  void Connect(const LoadPlan::Server& server, int generation, const std::shared_ptr<net::TlsClientGroup>& group, bool hold = false);
  // Polls the connection and the closing ones; whether anything arrived on the connection.
  bool Poll(double now);
  // Asks to leave the table; he goes away once the table shows it or after `deadline`.
  void Leave(double deadline);
  // Closes the connection at `now`; he is away until `until`.
  void GoAway(double now, double until);

  State state() const { return state_; }
  LoadClient* client() { return client_.get(); }
  const LoadClient* client() const { return client_.get(); }
  const LoadPlan::Player& player() const { return player_; }
  double awayUntil() const { return awayUntil_; }
  double leaveDeadline() const { return leaveDeadline_; }
  int generation() const { return generation_; }
  // Whether he plays at his seat now.
  bool Seated() const { return state_ == State::Connected && client_ && client_->phase() == LoadClient::Phase::Seated; }

 private:
  struct Closing {
    std::unique_ptr<LoadClient> client;
    double until = 0;
  };

  LoadPlan::Player player_;
  int buyIn_;
  double thinkTime_;
  bool keepSeat_;
  State state_ = State::Away;
  std::unique_ptr<LoadClient> client_;
  std::vector<Closing> closing_;
  int connections_ = 0;
  int generation_ = 0;
  double awayUntil_ = 0;
  double leaveDeadline_ = 0;
};
