#include "LoadClient.h"

#include <chrono>

#include "ActivityTransport.h"
#include "Networking/NetworkMessages.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "net/tls/TlsClientTransport.h"

namespace {

// Seconds between two requests for the seat while it is not granted.
constexpr double kSeatRetrySeconds = 2;
// Unanswered requests after which a player who keeps his seat leaves and comes back.
constexpr int kSeatRequestsBeforeLeaving = 3;

std::unique_ptr<net::ClientTransport> WatchedTransport(const std::string& fingerprint, std::shared_ptr<net::TlsClientGroup> group,
                                                       ActivityTransport*& watch) {
  net::TlsClientSettings settings;
  settings.pinnedFingerprint = fingerprint;
  auto transport = std::make_unique<ActivityTransport>(std::make_unique<net::TlsClientTransport>(std::move(settings), std::move(group)));
  watch = transport.get();
  return transport;
}

}  // namespace

LoadClient::LoadClient(Settings settings, std::shared_ptr<net::TlsClientGroup> group)
    : settings_(std::move(settings)),
      transport_(nullptr),
      client_(WatchedTransport(settings_.pinnedFingerprint, std::move(group), transport_)),
      bot_(settings_.bot) {
  PokerGame::ForEachTemplate([this](net::AssetId assetId, engine::Template objectTemplate) { client_.RegisterTemplate(assetId, objectTemplate); });
  client_.RegisterHandler<AuthResponseMessage>([this](const AuthResponseMessage& response) { OnAuthResponse(response); }, false);
  client_.RegisterHandler<DisconnectMessage>([this](const DisconnectMessage& message) { disconnectReason_ = ToString(message.reason); });
  // The transport's own words, for a connection that ends without the server's reason.
  client_.callbacks.onTransportError = [this](const std::string& error) { transportError_ = error; };
  // Not the engine's frame time: the driver runs few frames.
  client_.SetClock([] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
}

void LoadClient::Connect() {
  phase_ = Phase::Joining;
  client_.Connect(settings_.address, settings_.port);
}

bool LoadClient::Poll() {
  client_.Poll();
  return transport_->TakeArrived();
}

void LoadClient::Leave() {
  if (!accepted_ || (phase_ != Phase::Seated && phase_ != Phase::Joining)) return;
  if (!client_.Send(ManualDisconnectMessage{})) return;
  client_.Flush();
  phase_ = Phase::Leaving;
}

void LoadClient::Fail(const std::string& why) {
  if (phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  failure_ = why;
}

void LoadClient::OnAuthResponse(const AuthResponseMessage& response) {
  if (response.success) {
    accepted_ = true;
  } else {
    Fail("refused: " + ToString(response.disconnectReason));
  }
}

PokerTablePlayer* LoadClient::LocalPlayer() {
  if (!player_) {
    net::NetworkObject* identity = client_.localPlayer();
    if (identity != nullptr) player_ = identity->GetComponent<PokerTablePlayer>();
  }
  return player_.get();
}

PokerTableController* LoadClient::FindTable() {
  if (!table_) {
    for (const auto& [netId, identity] : client_.spawned()) {
      if (auto* table = identity->GetComponent<PokerTableController>()) table_ = table;
    }
  }
  return table_.get();
}

PokerBot::Step LoadClient::Act(double now) {
  const PokerBot::Step step = TakeStep(now);
  client_.Flush();
  return step;
}

PokerBot::Step LoadClient::TakeStep(double now) {
  if (phase_ == Phase::Idle || phase_ == Phase::Failed || phase_ == Phase::Left) return {};
  if (!client_.active()) {
    if (phase_ == Phase::Leaving && disconnectReason_ == ToString(DisconnectReason::ManualDisconnect)) {
      phase_ = Phase::Left;
    } else {
      const std::string& reason = disconnectReason_.empty() ? transportError_ : disconnectReason_;
      Fail(reason.empty() ? "disconnected" : "disconnected: " + reason);
    }
    return {};
  }
  if (phase_ == Phase::Leaving) return {};
  // Without an authenticator of its own the client counts as authenticated once connected;
  // the server's authenticator answers the request.
  if (!requestSent_) {
    if (!client_.isConnected() || settings_.holdHandshake) return {};
    AuthRequestMessage request;
    request.idToken = settings_.idToken;
    request.tableID = settings_.tableId;
    requestSent_ = client_.Send(request);
    return {};
  }
  if (!accepted_) return {};
  if (!ready_) {
    ready_ = client_.Ready();
    return {};
  }
  PokerTablePlayer* player = LocalPlayer();
  PokerTableController* table = FindTable();
  if (player == nullptr || table == nullptr) return {};
  if (!player->isInTable) {
    if (phase_ == Phase::Seated) {
      if (!settings_.keepSeat) {
        Fail("lost the seat");
        return {};
      }
      ++seatsRetaken_;
      phase_ = Phase::Joining;
    }
    if (now - seatAskedAt_ >= kSeatRetrySeconds) {
      // A player object takes a seat a few times only: a player who lost his seat that often
      // leaves the table, as a user would, and comes back as a new visitor.
      if (settings_.keepSeat && seatRequests_ >= kSeatRequestsBeforeLeaving) {
        Leave();
        return {};
      }
      player->JoinTableCmd(settings_.seat);
      seatAskedAt_ = now;
      ++seatRequests_;
    }
    return {};
  }
  seatRequests_ = 0;
  phase_ = Phase::Seated;
  return bot_.Act(*player, *table, now);
}
