#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/AuthenticationData.h"
#include "Core/DisconnectReason.h"
#include "Core/MatchActionEnum.h"
#include "Core/TableGameMode.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Networking/ChipPlace.h"
#include "Networking/TableChips.h"
#include "Networking/TableEscrow.h"
#include "Networking/TablePlayer.h"
#include "Networking/TableSettings.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/Guid.h"
#include "net/MatchInterest.h"
#include "net/NetworkedComponent.h"
#include "net/OleDate.h"
#include "net/SyncField.h"

class ChatManager;
class TableBackendWrites;
class TablesManager;

namespace net {
class ClientConnection;
}

// The game-independent networked table: one object per table, made by the table server
// (TablesManager::CreateTable) and replicated to every client of the table.
//
// Server: it holds the users at the table (seated players and watchers) and their player
// objects, the seats, approval, the start countdown, off-game and inactivity handling, removal
// and termination; TablesManager ticks it every frame. The game derives from it and fills the
// pure virtual operations; where it overrides a non-pure one (UpdateTickTable, SetIsPlaying,
// CheckStartConditions, SetClientInstanceWithNotify, IsPlayingHook) its override runs this
// class's body first.
//
// Money: a user's table money is his player's `balance` plus `balanceToAdd`. Every write of it,
// of the game's stakes and banks, and of a buy-in in flight goes through the table's ledger
// (TableChips), whose total every money commit checks against a count of the places. It enters
// from his account only through TakeUserBalance and leaves only through the return operations, and
// each chip goes back exactly once: a return zeroes what it returned, the player is marked
// `tableMoneyReturned`, and chips that still reach a returned player (a bet remainder, the
// refund of a stopped game) are swept back at the next tick, before his object is destroyed
// and when he takes a seat again. Chips of a user whose object is gone are returned by user id
// (ReturnUserBalance(userId, amount)).
//
// A buy-in is a request to the backend, which debits the account only when it covers the
// amount (the user may be buying in at other tables at the same time). Until the answer the
// chips are in flight (the player's `pendingBuyIn`); a debit that finds its player gone, off
// this table or with his money returned goes back to the account by user id.
//
// The backend holds every user's chips at the table in his escrow (TableEscrow): a buy-in
// debits the account into it, and every money write point (returns, the settlement's wins,
// commission, counters and match record) is one commit that also brings each escrow to what
// CountHeldChips says the table holds for him. The game's operations that move chips in
// several steps gather them in a MoneyCommitScope, so a settlement is written whole.
//
// Client: it carries the table's configuration and playing state in synchronized fields and
// announces itself through the late-subscriber event OnClientInstanceSet.
class TableController : public net::NetworkedComponent {
 public:
  static constexpr std::uint8_t HISTORY_MISSING_PLAYER_ID = 255;
  static constexpr std::uint8_t HISTORY_UNSPECIFIED_PLAYER_ID = 254;
  // The most an int-sized chip field holds (a player's table money, a bank).
  static constexpr std::int64_t kMaxInt = std::numeric_limits<int>::max();

  // Chip sums are taken in 64 bits; what is stored or sent as an int is clamped to its range.
  static int ClampToInt(std::int64_t value);
  // The table server's clock: the network clock, in seconds.
  static double Now();
  // Whether this process runs an active server.
  static bool ServerIsActive();

  // Client: handlers waiting for ClientInstance. A handler added while ClientInstance is
  // present runs at once and is not kept (Add returns 0); otherwise it runs once, when the next
  // table object starts on this client.
  class OnClientInstanceSet {
   public:
    static engine::EventToken Add(std::function<void()> handler);
    static bool Remove(engine::EventToken token);
  };

  TableController();
  ~TableController() override;

  // Client: this client's table; absent before it started and once it is destroyed.
  static TableController* ClientInstance() { return clientInstance_.get(); }

  const net::Guid& TableID() const { return tableId_; }
  bool IsTerminating() const { return isTerminating_; }
  bool ShouldTerminate() const { return shouldTerminate_; }
  void SetShouldTerminate(bool value) { shouldTerminate_ = value; }
  // The chat component of the table object; absent until the chat exists.
  ::ChatManager* ChatManager() const { return chatManager_.get(); }

  int TimeToJoin() const { return timeToJoin; }
  double TurnTime() const { return turnTime; }
  double MaxInactiveTime() const { return maxInactiveTime; }
  const std::optional<std::string>& TableName() const { return tableName.value(); }
  int MinPlayers() const { return minPlayers; }
  int MaxPlayers() const { return maxPlayers; }
  int MaxTotalPlayers() const { return maxTotalPlayers; }
  net::OleDate::DateTime TerminationTime() const { return terminationTime; }
  bool IsPlaying() const { return isPlaying; }
  double StartTime() const { return startTime; }
  float TimeToStartMatch() const { return timeToStartMatch; }
  // Seated and watching users.
  int TotalPlayersCount() const { return static_cast<int>(players.size()); }
  // Occupied seats.
  int TablePlayersCount() const { return tableUsersCount; }
  // Every user at the table, in order of first admission.
  const std::vector<std::string>& UsersList() const { return usersList; }
  // Seat i: the seated user's id, empty when free.
  const std::vector<std::string>& TableUsers() const { return tableUsers; }
  // The live player object of a user at the table, nullptr otherwise.
  TablePlayer* FindPlayer(const std::string& userId) const;

  virtual TableGameMode GameMode() const = 0;

  // Server, once per frame (TablesManager).
  virtual void UpdateTickTable();
  // Approves a seated, earlier approved player again without asking him.
  virtual void AutoReApproveServer(TablePlayer& player) = 0;
  // Ends a running game and returns every player's table money.
  virtual void StopAndReturnAllBalances();
  // Server, the developer tools' "Зупинити гру": ends a running game (its stakes go back).
  void DebugStopGame();

  // Server: admission of a ready connection that authenticated for this table.
  void AddUser(net::ClientConnection& conn);
  bool HasUser(const std::string& userId) const;
  void PlayerWantsToJoinTable(TablePlayer& player, std::int16_t position);
  void ApproveJoinServer(TablePlayer& player);
  void LeaveTableServer(TablePlayer& player);
  void ReturnToGameServer(TablePlayer& player);
  // Server: a player object going away gives back what table money it still holds (every
  // ordinary removal has returned it already; the server's shutdown destroys objects as they
  // are).
  void ReturnMoneyOfDestroyedPlayer(TablePlayer& player);
  // Server: the users' escrows at this table as the table has written them.
  const TableEscrow& Escrow() const { return escrow_; }
  // What the table holds for each user should it close now, with a game that has not settled
  // void: his table money and, in the game's override, his part of the stakes and banks. The
  // escrows are kept equal to it at every commit.
  virtual void CountHeldChips(TableEscrow::Holdings& held) const;
  // Server: the table's money ledger, and what its places hold counted afresh (the two agree
  // unless chips were made or lost; every money commit checks it).
  const TableChips& Chips() const { return chips_; }
  std::int64_t CountTableChips() const;

 protected:
  void Awake() override;
  void OnDestroy() override;
  // Unsubscribes from the manager's disconnect events.
  void OnStopServer() override;
  // Calls SetClientInstanceWithNotify.
  void OnStartClient() override;

  virtual void IsPlayingHook(bool oldValue, bool newValue);
  virtual void SetClientInstanceWithNotify();
  // The game's admission test.
  virtual bool AddUserValidate(net::ClientConnection& conn, const AuthenticationData& authData) = 0;
  virtual void SetIsPlaying(bool value);
  virtual void CheckStartConditions();
  // Creates the game's player object for a new user (from the game's player template, with
  // `isAllowedToParticipate` set by the game's rule); the framework completes and spawns it.
  virtual TablePlayer* CreateTableUserPlayer(const AuthenticationData& authData) = 0;
  virtual void ReconnectTableUserPlayer(const std::string& userId) = 0;
  // The player's seat was freed (his money is returned right after).
  virtual void DeleteTableUserPlayer(TablePlayer& player) = 0;
  virtual bool IsPlayerAllowedToParticipateFurther(TablePlayer& player) = 0;
  virtual bool ShouldReapprovePlayer(TablePlayer& player) = 0;
  virtual bool ShouldAutoReapprovePlayerOnStart(TablePlayer& player) = 0;
  // Set-up: takes the game's part of the settings; an error text refuses the table.
  virtual std::optional<std::string> ApplyGameSettings(const TableSettings& settings);

  bool CheckAllowanceForFurtherParticipating(TablePlayer& player);
  void ReApproveServer(TablePlayer& player);
  void SetOffGameDisconnectTimeServer(TablePlayer& tablePlayer);
  void RemoveAndDisconnectUserServer(const std::string& id, DisconnectReason reason);
  void OnServerDisconnect(net::ClientConnection& conn);
  void OnUserManualDisconnected(net::ClientConnection& conn);
  void UpdateTablePlayers();
  void TerminateServer();
  void SetIsTerminating(bool value) { isTerminating_ = value; }

  // Money moved inside the life of one of these reaches the backend as one commit, when the
  // outermost ends: a settlement (or a stop, a refund, a share-out) is written whole or not at
  // all, and the escrows are counted only once every chip has arrived where it goes.
  class MoneyCommitScope {
   public:
    explicit MoneyCommitScope(TableController& table);
    ~MoneyCommitScope();
    MoneyCommitScope(const MoneyCommitScope&) = delete;
    MoneyCommitScope& operator=(const MoneyCommitScope&) = delete;

   private:
    TableController& table_;
  };

  // The one writer of the table's money: every write of a balance, a stake or a bank is its.
  TableChips& WriteChips() { return chips_; }
  // The chips of the table on no user's part in CountHeldChips (a pot being paid out, say); the
  // ledger's check counts them too.
  virtual std::int64_t UnattributedChips() const { return 0; }

  // Money write points. `amount` chips held outside any `balance` (a refund of bets, say) leave
  // `from` for the user's account; with a live player his `totalBalance` grows by them.
  void ReturnUserBalance(const ChipPlace& from, TablePlayer& player, std::int64_t amount);
  void ReturnUserBalance(const ChipPlace& from, const std::string& playerId, std::int64_t amount);
  // Caps the player's table balance at maxValue; the excess goes back to his account.
  void AlignUserBalance(TablePlayer& player, int maxValue);
  // A buy-in of `amount` (at least 1, at most his account total) from the user's account to his
  // table money. False, and nothing is asked, when the amount is out of bounds, his table money
  // would pass 2^31 - 1, a buy-in of his is pending already, his money has gone back, or the
  // table is closing. Otherwise the backend is asked and the chips are in flight until its
  // answer, in a later frame. Debited, they go to his table money (into `balanceToAdd` while a
  // game runs, else `balance`), his `totalBalance` drops by them and `done(true)` runs, when he
  // is still at this table with his money on it; else they go back to his account by user id
  // and `done(false)` runs. Refused, nothing moves, his `totalBalance` (while he is here) drops
  // below the amount, all that is known of his account, and `done(false)` runs. `done` runs
  // only while this table lives.
  bool TakeUserBalance(TablePlayer& player, int amount, std::function<void(bool taken)> done);

  // Match history of the running game.
  void ClearMatchHistory();
  void AddHistoryEntry(int playerIndex, MatchActionEnum action, int value);
  void BuildAndSendMatchHistory(const std::vector<std::string>& usersIds);
  const std::vector<MatchHistoryEntry>& MatchHistoryEntries() const { return matchHistory_; }
  void IncrementCommissionBalance(const ChipPlace& from, std::int64_t value);
  void IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value);
  void IncrementPlayerGamesCount(const std::string& userId, bool hasWon);

  // Synchronized fields, bits 0-9.
  net::SyncField<int> timeToJoin;
  net::SyncField<double> turnTime;
  net::SyncField<double> maxInactiveTime;
  net::SyncField<std::optional<std::string>> tableName;
  net::SyncField<int> minPlayers;
  net::SyncField<int> maxPlayers;
  net::SyncField<int> maxTotalPlayers;
  net::SyncField<net::OleDate::DateTime> terminationTime;
  net::SyncField<bool> isPlaying{false, &TableController::IsPlayingHook};
  net::SyncField<double> startTime;

  // Server state.
  net::MatchInterest* interestMatch = nullptr;
  float timeToStartMatch = 0;
  std::vector<std::string> tableUsers;
  int tableUsersCount = 0;
  std::vector<std::string> usersList;
  std::unordered_map<std::string, engine::Ref<TablePlayer>> players;
  std::vector<engine::Ref<TablePlayer>> disconnectedInTablePlayers;
  std::vector<engine::Ref<TablePlayer>> leftSessionPlayers;
  std::chrono::system_clock::time_point matchStartTime{};
  double lastOnlineUpdateTime = 0;
  engine::Ref<TablesManager> tablesManager;

 private:
  friend class TablesManager;
  // The chat hands itself to the table beside it when it is made.
  friend class ::ChatManager;

  // Set-up by TablesManager::CreateTable; an error text when the settings are refused.
  std::optional<std::string> ConfigureServer(const TableSettings& settings, TablesManager& manager);
  void SubscribeToManager();
  void UnsubscribeFromManager();

  void UpdateOnlineTime(const std::string& userId);
  void SetUserActiveGame(const std::string& userId, bool reset);
  void ReturnAllUserBalance(TablePlayer& player);
  // A buy-in in flight: what its answer needs to find its chips' owner.
  struct BuyInInFlight {
    std::uint64_t id = 0;
    std::string userId;
    int amount = 0;
    // Reset once his table money has gone back: a debit then follows it to the account.
    engine::Ref<TablePlayer> player;
  };
  void DisownBuyIns(TablePlayer& player);
  // The backend's answer to a buy-in of this table; true when the chips are on the table now.
  bool SettleBuyIn(std::uint64_t id, bool debited);
  // A debit whose table has closed goes from its escrow back to the account.
  static void ReturnDebitOfClosedTable(TableBackendWrites* writes, const net::Guid& tableId, const std::string& userId, int amount);
  // Sends the gathered money moves with the escrows' changes, unless a MoneyCommitScope is open.
  void CommitMoney();
  // What `held` gives the users plus the unattributed chips.
  std::int64_t CountOf(const TableEscrow::Holdings& held) const;
  void ReturnUserBalance(std::int64_t amount, const std::string& playerId, TablePlayer* player);
  // Returns what a returned player still holds; the sweep of the money rule.
  void ReturnStrayChips(TablePlayer& player);
  TableBackendWrites* BackendWrites(const char* purpose) const;

  TablePlayer* CreatePlayerForConnection(net::ClientConnection& conn, const AuthenticationData& authData);
  void RemoveFromTable(TablePlayer& player);
  void RemoveFromTableKeepPosition(TablePlayer& player);
  bool IsTableUser(const std::string& userId) const;
  int IndexOfTableUser(const std::string& userId) const;
  void ChangePlayerVisibilityToHidden(TablePlayer& player);
  void DestroyPlayerObject(TablePlayer& player);
  engine::Routine TerminationRoutine();
  std::string LogId() const { return tableId_.ToString(); }

  static inline engine::Ref<TableController> clientInstance_;
  static inline engine::OneShotEvent<> onClientInstanceSet_;

  net::Guid tableId_;
  bool isTerminating_ = false;
  bool shouldTerminate_ = false;
  engine::Ref<::ChatManager> chatManager_;
  std::vector<MatchHistoryEntry> matchHistory_;
  std::vector<BuyInInFlight> buyInsInFlight_;
  TableEscrow escrow_;
  TableChips chips_;
  int moneyScopeDepth_ = 0;
  std::uint64_t lastBuyInId_ = 0;
  // The player object of each entry of usersList, at the same index (the tick walks it).
  std::vector<engine::Ref<TablePlayer>> usersListPlayers_;
  engine::EventToken disconnectSubscription_ = 0;
  engine::EventToken manualDisconnectSubscription_ = 0;
};
