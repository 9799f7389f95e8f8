/*
 * Declares two networked components whose behaviour is limited to registering sync fields and
 * counting balance hook calls. The base constructor registers its twenty fields first and the
 * derived one appends seven, so the two together fix which bit each field has in a delta.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/NetworkedComponent.h"
#include "net/SyncField.h"

namespace networkingtest {

// The player class object's two levels, field for field as the table's player has them
// (bits 0-19, then 20-26, the balance with its hook), for its delta bytes and its benchmark.
class PlayerBaseShape : public net::NetworkedComponent {
 public:
  PlayerBaseShape() {
    // The order of this list decides the bits: nickname is bit 0, balance bit 17, isPlaying bit
    // 19. Moving an entry changes the delta bytes.
    SyncFields(nickname, avatarIndex, totalBalance, isChatBlocked, tablePosition, isInReserve, isInTable, timeSinceApproveWait,
               wasApproved, isApproved, timeSinceTurnStarted, isTurnTime, timeSinceDisconnectRequirement, isOffGame, hasLeftSession,
               isFullyDisconnected, balanceToAdd, balance, isAllowedToParticipate, isPlaying);
  }
  net::SyncField<std::optional<std::string>> nickname;
  net::SyncField<int> avatarIndex, totalBalance;
  net::SyncField<bool> isChatBlocked;
  net::SyncField<std::int16_t> tablePosition{-1};
  net::SyncField<bool> isInReserve, isInTable;
  net::SyncField<double> timeSinceApproveWait;
  net::SyncField<bool> wasApproved, isApproved;
  net::SyncField<double> timeSinceTurnStarted;
  net::SyncField<bool> isTurnTime;
  net::SyncField<double> timeSinceDisconnectRequirement;
  net::SyncField<bool> isOffGame, hasLeftSession, isFullyDisconnected;
  net::SyncField<int> balanceToAdd, balance{0, &PlayerBaseShape::BalanceHook};
  net::SyncField<bool> isAllowedToParticipate, isPlaying;
  int balanceHookCalls = 0;

 protected:
  // Bound to balance through a pointer to a virtual member, so an override in a derived class
  // would be the one called.
  virtual void BalanceHook(int, int) { ++balanceHookCalls; }
};

class PlayerShape final : public PlayerBaseShape {
 public:
  // The base constructor has already run, so isDealer takes bit 20 and currentBet bit 23.
  PlayerShape() { SyncFields(isDealer, isFallen, isAllIn, currentBet, anteBet, viewedCards, isPlayingDark); }
  net::SyncField<bool> isDealer, isFallen, isAllIn;
  net::SyncField<int> currentBet, anteBet;
  net::SyncField<bool> viewedCards, isPlayingDark;
};

}  // namespace networkingtest
