#pragma once

// The stored records of the backend's documents. Each member is named exactly as its stored
// field; BindFields lists them for the backend's record conversion (reading and writing), so
// a missing field keeps the member's default and a field of another type is not taken.
//
// Paths: global/general (field map: minClientVersion), tables/{tableId} (PokerTableSetup),
// servers/{serverId} (GameServerData), users/{userId}/states/editable (UserEditableData),
// users/{userId}/states/readonly (UserReadonlyData), matches/{matchId} (MatchHistory).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/GameServerStatus.h"
#include "Core/MatchActionEnum.h"
#include "Core/TableGameMode.h"
#include "Core/TableStatus.h"
#include "backend/CompositeIndex.h"

// A table. Its Id equals its document id (a GUID text).
class BaseTableSetup {
 public:
  virtual ~BaseTableSetup() = default;

  std::string Id;
  TableGameMode Mode = TableGameMode::None;
  std::string Name;
  int MinPlayers = 0;
  int MaxPlayers = 0;
  int MaxTotalPlayers = 0;
  std::chrono::system_clock::time_point TerminationTime{};
  std::chrono::system_clock::time_point TerminatedTime{};
  std::string GameServerId;
  TableStatus Status = TableStatus::Initiating;
  int Order = 0;
  int PlayersCount = 0;
  int ViewersCount = 0;
};

// A table of the game (modes Poker36 and Poker21).
class PokerTableSetup : public BaseTableSetup {
 public:
  int Blind = 0;
  int MinBuyIn = 0;
  int MaxBuyIn = 0;
  int Commission = 0;  // hundredths of a percent

  // What an operator's new table has unless he says otherwise (seka-admin, a server's config):
  // 2 to 6 seats, 10 users, blind 10, buy-in 100 to 1000, commission 500 (5 %). A stored record
  // keeps the zero defaults above, so that a missing field reads as missing.
  static PokerTableSetup ForNewTable() {
    PokerTableSetup table;
    table.Mode = TableGameMode::Poker36;
    table.MinPlayers = 2;
    table.MaxPlayers = 6;
    table.MaxTotalPlayers = 10;
    table.Blind = 10;
    table.MinBuyIn = 100;
    table.MaxBuyIn = 1000;
    table.Commission = 500;
    return table;
  }
};

// A table server. The lease fields say which process holds the id (ServerLease reads them):
// LeaseHolder "pid@host" (empty once released), StartedAt, LeaseExpiresAt, and LeaseFence, a
// counter that drops by one at every claim of the id (the money commits of the holder check it).
class GameServerData {
 public:
  std::string Id;
  std::string ConnectorId;
  std::string IpAddress;
  int Port = 0;
  GameServerStatus Status = GameServerStatus::Initiating;
  std::string LeaseHolder;
  std::chrono::system_clock::time_point StartedAt{};
  std::chrono::system_clock::time_point LeaseExpiresAt{};
  std::int64_t LeaseFence = 0;
};

class UserEditableData {
 public:
  std::string type;
  int avatar = 0;
  std::string nickname;
};

class UserReadonlyData {
 public:
  std::string type;
  std::optional<std::string> activeGame;
  int balance = 0;
  std::string email;
  std::vector<std::string> gamesPlayed;
  int gamesPlayedCount = 0;
  int gamesWonCount = 0;
  bool isBanned = false;
  bool isChatBlocked = false;
};

// One step of a match, stored as a map inside MatchHistory::history.
class MatchHistoryEntry {
 public:
  std::uint8_t userIndex = 0;  // into MatchHistory::players; 254: no particular player, 255: a missing player
  MatchActionEnum action = MatchActionEnum::None;
  int value = 0;
};

class MatchHistory {
 public:
  std::string id;  // equals the document id
  std::string tableId;
  TableGameMode gameMode = TableGameMode::None;
  std::chrono::system_clock::time_point startTime{};
  std::chrono::system_clock::time_point endTime{};
  std::vector<MatchHistoryEntry> history;
  std::vector<std::string> players;
};

template <class Binder>
void BindFields(Binder& binder, BaseTableSetup& record) {
  binder.Field("Id", record.Id);
  binder.Field("Mode", record.Mode);
  binder.Field("Name", record.Name);
  binder.Field("MinPlayers", record.MinPlayers);
  binder.Field("MaxPlayers", record.MaxPlayers);
  binder.Field("MaxTotalPlayers", record.MaxTotalPlayers);
  binder.Field("TerminationTime", record.TerminationTime);
  binder.Field("TerminatedTime", record.TerminatedTime);
  binder.Field("GameServerId", record.GameServerId);
  binder.Field("Status", record.Status);
  binder.Field("Order", record.Order);
  binder.Field("PlayersCount", record.PlayersCount);
  binder.Field("ViewersCount", record.ViewersCount);
}

template <class Binder>
void BindFields(Binder& binder, PokerTableSetup& record) {
  BindFields(binder, static_cast<BaseTableSetup&>(record));
  binder.Field("Blind", record.Blind);
  binder.Field("MinBuyIn", record.MinBuyIn);
  binder.Field("MaxBuyIn", record.MaxBuyIn);
  binder.Field("Commission", record.Commission);
}

template <class Binder>
void BindFields(Binder& binder, GameServerData& record) {
  binder.Field("Id", record.Id);
  binder.Field("ConnectorId", record.ConnectorId);
  binder.Field("IpAddress", record.IpAddress);
  binder.Field("Port", record.Port);
  binder.Field("Status", record.Status);
  binder.Field("LeaseHolder", record.LeaseHolder);
  binder.Field("StartedAt", record.StartedAt);
  binder.Field("LeaseExpiresAt", record.LeaseExpiresAt);
  binder.Field("LeaseFence", record.LeaseFence);
}

template <class Binder>
void BindFields(Binder& binder, UserEditableData& record) {
  binder.Field("type", record.type);
  binder.Field("avatar", record.avatar);
  binder.Field("nickname", record.nickname);
}

template <class Binder>
void BindFields(Binder& binder, UserReadonlyData& record) {
  binder.Field("type", record.type);
  binder.Field("activeGame", record.activeGame);
  binder.Field("balance", record.balance);
  binder.Field("email", record.email);
  binder.Field("gamesPlayed", record.gamesPlayed);
  binder.Field("gamesPlayedCount", record.gamesPlayedCount);
  binder.Field("gamesWonCount", record.gamesWonCount);
  binder.Field("isBanned", record.isBanned);
  binder.Field("isChatBlocked", record.isChatBlocked);
}

template <class Binder>
void BindFields(Binder& binder, MatchHistoryEntry& record) {
  binder.Field("userIndex", record.userIndex);
  binder.Field("action", record.action);
  binder.Field("value", record.value);
}

template <class Binder>
void BindFields(Binder& binder, MatchHistory& record) {
  binder.Field("id", record.id);
  binder.Field("tableId", record.tableId);
  binder.Field("gameMode", record.gameMode);
  binder.Field("startTime", record.startTime);
  binder.Field("endTime", record.endTime);
  binder.Field("history", record.history);
  binder.Field("players", record.players);
}

// The composite indexes the stored records' queries need: a user's matches newest first.
// Every process that opens the backend declares them.
inline std::vector<backend::CompositeIndex> StoredRecordIndexes() { return {backend::CompositeIndex{"matches", "players", "startTime"}}; }
