/*
 * Moves one player between away, connected and leaving, with a new client made for each
 * connection. A connection given up is not destroyed at once: GoAway parks it in a list that Poll
 * keeps serving until its time is over. Nothing here decides to reconnect; the owner reads the
 * state and the deadlines and calls Connect.
 */
#include "LoadSeat.h"


namespace {

// Polls a closed connection gets for its orderly close.
constexpr double kCloseSeconds = 3;

}  // namespace

void LoadSeat::Connect(const LoadPlan::Server& server, int generation, const std::shared_ptr<net::TlsClientGroup>& group, bool hold) {
  LoadClient::Settings settings;
  settings.address = "127.0.0.1";
  settings.port = static_cast<std::uint16_t>(server.port);
  settings.pinnedFingerprint = server.cert;
  settings.idToken = player_.idToken;
  settings.tableId = player_.tableId;
  settings.seat = static_cast<std::int16_t>(player_.seat);
  settings.keepSeat = keepSeat_;
  settings.holdHandshake = hold;
  // Each connection's bot chooses anew, reproducibly.
  settings.bot.seed = player_.seed + 7919 * static_cast<std::uint64_t>(connections_++);
  settings.bot.buyIn = buyIn_;
  settings.bot.thinkTime = thinkTime_;
  client_ = std::make_unique<LoadClient>(std::move(settings), group);
  client_->Connect();
  generation_ = generation;
  state_ = State::Connected;
}

bool LoadSeat::Poll(double now) {
  if (!closing_.empty()) {
    for (Closing& closing : closing_) closing.client->Poll();
    // A parked client is destroyed three seconds after GoAway, whether or not its close got
    // through.
    std::erase_if(closing_, [now](const Closing& closing) { return now >= closing.until; });
  }
  return client_ != nullptr && client_->Poll();
}

void LoadSeat::Leave(double deadline) {
  if (state_ != State::Connected || !client_) return;
  client_->Leave();
  state_ = State::Leaving;
  leaveDeadline_ = deadline;
}

void LoadSeat::GoAway(double now, double until) {
  if (client_) {
    client_->Disconnect();
    // The move leaves client_ null, which Poll, Leave and Seated test for.
    closing_.push_back(Closing{std::move(client_), now + kCloseSeconds});
  }
  state_ = State::Away;
  awayUntil_ = until;
}
