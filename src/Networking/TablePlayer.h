#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Ref.h"
#include "net/MatchInterest.h"
#include "net/NetworkedComponent.h"
#include "net/SyncField.h"

class TableController;

// The game-independent networked player: one object per user at a table, owned by the user's
// connection. It holds the seat, approval, turn, off-game and balance state that the table
// framework writes (TableController) and routes the three seat commands to the table. The
// game's player derives from it, overrides the change hooks and extends the command table with
// RemoteCallTable(TablePlayer::remoteCalls(), {...}).
//
// On the table server the object outlives its connection: the table takes it back when the
// connection drops and hands it to the user's next connection.
class TablePlayer : public net::NetworkedComponent {
 public:
  TablePlayer();

  // Client: the player object this client owns; absent before it starts and once destroyed.
  static TablePlayer* LocalPlayer() { return localPlayer_.get(); }

  // Server-side bookkeeping of the table (never sent).
  net::MatchInterest* interestMatch = nullptr;
  std::string userId;
  bool isConnectionActive = false;
  bool canJoinTableInThisSession = false;
  // Seat requests of this object that passed the funds test; never reset.
  int sessionJoinCounter = 0;
  bool isApproving = false;
  engine::Ref<TableController> tableController;
  // The player's table money has gone back to his account and he has not taken a seat since:
  // chips that reach him now go back to the account too.
  bool tableMoneyReturned = false;
  // A buy-in of his that the backend has not answered yet (TableController::TakeUserBalance):
  // its chips are counted neither in his account total nor in his table money. 0 when none.
  int pendingBuyIn = 0;

  // Synchronized fields, bits 0-19.
  net::SyncField<std::optional<std::string>> nickname;
  net::SyncField<int> avatarIndex;
  net::SyncField<int> totalBalance;
  net::SyncField<bool> isChatBlocked;
  net::SyncField<std::int16_t> tablePosition{-1, &TablePlayer::TablePositionHook};
  net::SyncField<bool> isInReserve{false, &TablePlayer::IsInReserveHook};
  net::SyncField<bool> isInTable{false, &TablePlayer::IsInTableHook};
  net::SyncField<double> timeSinceApproveWait;
  net::SyncField<bool> wasApproved;
  net::SyncField<bool> isApproved{false, &TablePlayer::IsApprovedHook};
  net::SyncField<double> timeSinceTurnStarted;
  net::SyncField<bool> isTurnTime{false, &TablePlayer::IsTurnTimeHook};
  net::SyncField<double> timeSinceDisconnectRequirement;
  net::SyncField<bool> isOffGame{false, &TablePlayer::IsOffGameHook};
  net::SyncField<bool> hasLeftSession{false, &TablePlayer::HasLeftSessionHook};
  net::SyncField<bool> isFullyDisconnected{false, &TablePlayer::IsFullyDisconnectedHook};
  net::SyncField<int> balanceToAdd;
  net::SyncField<int> balance{0, &TablePlayer::BalanceHook};
  net::SyncField<bool> isAllowedToParticipate{false, &TablePlayer::IsAllowedToParticipateHook};
  net::SyncField<bool> isPlaying;

  // Client senders of the seat commands (on the owned player object).
  bool JoinTableCmd(std::int16_t position) const;
  bool LeaveTableCmd() const;
  bool ReturnToGameCmd() const;

  // Server: leaves the seat when the player holds one and has not left it yet.
  void LeaveTableServer();

  const net::RemoteCallTable& remoteCalls() const override;

 protected:
  void Awake() override;
  // Server: what table money the object still holds goes back to the account.
  void OnDestroy() override;
  // Sets LocalPlayer.
  void OnStartLocalPlayer() override;

  // Change hooks, empty here; the game's player overrides them.
  virtual void TablePositionHook(std::int16_t oldValue, std::int16_t newValue);
  virtual void IsInReserveHook(bool oldValue, bool newValue);
  virtual void IsInTableHook(bool oldValue, bool newValue);
  virtual void IsApprovedHook(bool oldValue, bool newValue);
  virtual void IsTurnTimeHook(bool oldValue, bool newValue);
  virtual void IsOffGameHook(bool oldValue, bool newValue);
  virtual void HasLeftSessionHook(bool oldValue, bool newValue);
  virtual void IsFullyDisconnectedHook(bool oldValue, bool newValue);
  virtual void BalanceHook(int oldValue, int newValue);
  virtual void IsAllowedToParticipateHook(bool oldValue, bool newValue);

 private:
  void OnJoinTableCmd(std::int16_t position);
  void OnLeaveTableCmd();
  void OnReturnToGameCmd();

  static inline engine::Ref<TablePlayer> localPlayer_;
};
