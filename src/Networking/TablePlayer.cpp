/*
 * Carries a player's seat requests from the client to the table. The three senders issue commands,
 * the command table routes each to its private handler, and the handler passes this object to the
 * TableController, which makes the decision. Handlers do nothing when no table is set.
 */
#include "Networking/TablePlayer.h"

#include "Networking/TableController.h"
#include "Networking/TableNetworkCalls.h"
#include "net/CallGuards.h"

TablePlayer::TablePlayer() {
  // Same order as the header declares them, from nickname at bit 0 to isPlaying at bit 19; a new
  // field must take the same place in both.
  SyncFields(nickname, avatarIndex, totalBalance, isChatBlocked, tablePosition, isInReserve, isInTable, timeSinceApproveWait, wasApproved,
             isApproved, timeSinceTurnStarted, isTurnTime, timeSinceDisconnectRequirement, isOffGame, hasLeftSession, isFullyDisconnected,
             balanceToAdd, balance, isAllowedToParticipate, isPlaying);
}

void TablePlayer::Awake() { interestMatch = GetComponent<net::MatchInterest>(); }

void TablePlayer::OnDestroy() {
  if (tableController) tableController->ReturnMoneyOfDestroyedPlayer(*this);
}

void TablePlayer::OnStartLocalPlayer() { localPlayer_ = this; }

bool TablePlayer::JoinTableCmd(std::int16_t position) const { return SendCommand(TableNetworkCalls::JoinTableCmd, position); }
bool TablePlayer::LeaveTableCmd() const { return SendCommand(TableNetworkCalls::LeaveTableCmd); }
bool TablePlayer::ReturnToGameCmd() const { return SendCommand(TableNetworkCalls::ReturnToGameCmd); }

const net::RemoteCallTable& TablePlayer::remoteCalls() const {
  // Built on the first call and then shared by all instances, so it may hold nothing specific to
  // one player.
  static const net::RemoteCallTable table{
      net::RemoteCallTable::Bind<&TablePlayer::OnJoinTableCmd>(TableNetworkCalls::JoinTableCmd),
      net::RemoteCallTable::Bind<&TablePlayer::OnLeaveTableCmd>(TableNetworkCalls::LeaveTableCmd),
      net::RemoteCallTable::Bind<&TablePlayer::OnReturnToGameCmd>(TableNetworkCalls::ReturnToGameCmd),
  };
  return table;
}

void TablePlayer::OnJoinTableCmd(std::int16_t position) {
  // The permission is tested here, where the command arrives, so a client that sends it too early
  // is ignored without an answer.
  if (isAllowedToParticipate && tableController) tableController->PlayerWantsToJoinTable(*this, position);
}

void TablePlayer::OnLeaveTableCmd() { LeaveTableServer(); }

void TablePlayer::OnReturnToGameCmd() {
  if (tableController) tableController->ReturnToGameServer(*this);
}

void TablePlayer::LeaveTableServer() {
  // The guard comes first so that a call with no active server is logged even when the player
  // holds no seat.
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TablePlayerServer::LeaveTableServer)) return;
  if (isInTable && !hasLeftSession && tableController) tableController->LeaveTableServer(*this);
}

// The fields call the hooks through member pointers, which dispatch virtually, so an override in a
// derived class runs without registering again.
void TablePlayer::TablePositionHook(std::int16_t, std::int16_t) {}
void TablePlayer::IsInReserveHook(bool, bool) {}
void TablePlayer::IsInTableHook(bool, bool) {}
void TablePlayer::IsApprovedHook(bool, bool) {}
void TablePlayer::IsTurnTimeHook(bool, bool) {}
void TablePlayer::IsOffGameHook(bool, bool) {}
void TablePlayer::HasLeftSessionHook(bool, bool) {}
void TablePlayer::IsFullyDisconnectedHook(bool, bool) {}
void TablePlayer::BalanceHook(int, int) {}
void TablePlayer::IsAllowedToParticipateHook(bool, bool) {}
