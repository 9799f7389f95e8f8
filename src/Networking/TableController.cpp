/*
 * Runs a table on the server: admits users, seats them, starts and stops games and moves their
 * money between account and table. players maps user ids to player objects, while usersList and
 * usersListPlayers_ hold the same users in parallel order and must change together. Chips are
 * booked in chips_, and CommitMoney turns the pending changes into a backend commit once no
 * MoneyCommitScope is open. Changes of seat, approval or connection outside a game lead to
 * CheckStartConditions, which sets or cancels the countdown that UpdateTickTable acts on. A
 * client's table announces itself as the client instance.
 */
#include "Networking/TableController.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "Logger/Logger.h"
#include "Networking/TableBackendWrites.h"
#include "Networking/TablesManager.h"
#include "engine/Time.h"
#include "Networking/TableNetworkCalls.h"
#include "net/CallGuards.h"
#include "net/ClientConnection.h"
#include "net/NetworkClock.h"
#include "net/NetworkObject.h"
#include "net/NetworkServer.h"

namespace {

net::NetworkObject* IdentityOf(const TablePlayer& player) { return player.gameObject().GetComponent<net::NetworkObject>(); }

// Keeps the list free of duplicates, so a player who is added twice is handled once when the game
// ends.
void AddOnce(std::vector<engine::Ref<TablePlayer>>& set, TablePlayer& player) {
  if (std::find(set.begin(), set.end(), engine::Ref<TablePlayer>(player)) == set.end()) set.emplace_back(player);
}

}  // namespace

int TableController::ClampToInt(std::int64_t value) {
  // The clamp works on 64 bits before the cast, so a sum past kMaxInt ends at kMaxInt instead of
  // wrapping to a negative number.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), kMaxInt));
}

double TableController::Now() { return net::NetworkClock::time(); }

bool TableController::ServerIsActive() {
  const net::NetworkServer* server = net::NetworkServer::Active();
  return server != nullptr && server->active();
}

// Client instance.

engine::EventToken TableController::OnClientInstanceSet::Add(std::function<void()> handler) {
  // With an instance already there the handler runs at once and is not stored; the token 0 says
  // that there is nothing to remove.
  if (clientInstance_) {
    handler();
    return 0;
  }
  return onClientInstanceSet_.Add(std::move(handler));
}

bool TableController::OnClientInstanceSet::Remove(engine::EventToken token) { return onClientInstanceSet_.Remove(token); }

TableController::TableController() {
  SyncFields(timeToJoin, turnTime, maxInactiveTime, tableName, minPlayers, maxPlayers, maxTotalPlayers, terminationTime, isPlaying, startTime);
}

TableController::~TableController() = default;

void TableController::Awake() { interestMatch = GetComponent<net::MatchInterest>(); }

void TableController::OnDestroy() {
  if (clientInstance_ == this) clientInstance_.Reset();
  // The last chance for the users' table money; after an ordinary end there is none left. (The
  // object's network identity may be gone already: the manager marks a server's table.)
  if (tablesManager && ServerIsActive()) {
    const MoneyCommitScope commit(*this);
    for (const auto& [userId, player] : players) {
      if (player) ReturnAllUserBalance(*player);
    }
  }
  UnsubscribeFromManager();
}

void TableController::OnStopServer() { UnsubscribeFromManager(); }

void TableController::OnStartClient() { SetClientInstanceWithNotify(); }

void TableController::SetClientInstanceWithNotify() {
  // A process with an active server does not record the instance, but the waiting handlers run all
  // the same.
  if (!ServerIsActive()) clientInstance_ = this;
  onClientInstanceSet_.RunAll();
}

void TableController::IsPlayingHook(bool, bool) {}

std::optional<std::string> TableController::ApplyGameSettings(const TableSettings&) { return std::nullopt; }

// The answer is nullptr both for an unknown user and for a known one whose object is gone. HasUser
// tells the two apart.
TablePlayer* TableController::FindPlayer(const std::string& userId) const {
  const auto found = players.find(userId);
  return found == players.end() ? nullptr : found->second.get();
}

// Set-up.

std::optional<std::string> TableController::ConfigureServer(const TableSettings& settings, TablesManager& manager) {
  // The result is the reason for a failed set-up, or nullopt on success. This check comes first,
  // so failing it leaves the table untouched.
  if (interestMatch == nullptr) return "the table object has no MatchInterest";
  tableId_ = settings.id;
  escrow_.SetTableId(settings.id);
  tablesManager = &manager;
  timeToStartMatch = settings.timeToStartMatch;
  timeToJoin = settings.timeToJoin;
  turnTime = settings.turnTime;
  maxInactiveTime = settings.maxInactiveTime;
  tableName = std::optional<std::string>(settings.name);
  minPlayers = settings.minPlayers;
  maxPlayers = settings.maxPlayers;
  maxTotalPlayers = settings.maxTotalPlayers;
  terminationTime = settings.terminationTime;
  // A negative start time means that no countdown runs; CheckStartConditions and the tick both go
  // by the sign.
  startTime = -1.0;
  // One slot per seat: the index is the table position and an empty string marks a free seat.
  tableUsers.assign(static_cast<std::size_t>(settings.maxPlayers), std::string());
  interestMatch->SetMatchId(settings.id);
  return ApplyGameSettings(settings);
}

void TableController::SubscribeToManager() {
  if (!tablesManager) return;
  // Dropping old subscriptions first means that a second call replaces the handlers instead of
  // running them twice per disconnect.
  UnsubscribeFromManager();
  disconnectSubscription_ = tablesManager->OnUserDisconnected.Add([this](net::ClientConnection& conn) { OnServerDisconnect(conn); });
  manualDisconnectSubscription_ =
      tablesManager->OnUserManualDisconnected.Add([this](net::ClientConnection& conn) { OnUserManualDisconnected(conn); });
}

void TableController::UnsubscribeFromManager() {
  if (tablesManager) {
    if (disconnectSubscription_ != 0) tablesManager->OnUserDisconnected.Remove(disconnectSubscription_);
    if (manualDisconnectSubscription_ != 0) tablesManager->OnUserManualDisconnected.Remove(manualDisconnectSubscription_);
  }
  // Token 0 stands for no subscription, so OnStopServer and OnDestroy can both come through here.
  disconnectSubscription_ = 0;
  manualDisconnectSubscription_ = 0;
}

// Admission.

bool TableController::HasUser(const std::string& userId) const { return players.contains(userId); }

// A known user gets his existing player object back, an unknown one gets a new object. Refusals
// disconnect the connection with a reason, so that it does not wait for an object that will not
// come.
void TableController::AddUser(net::ClientConnection& conn) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::AddUser)) return;
  const AuthenticationData* authData = conn.AuthenticationDataAs<AuthenticationData>();
  if (authData == nullptr || authData->userId.empty()) {
    tablesManager->DisconnectUserServer(&conn, DisconnectReason::InvalidCredentials);
    return;
  }
  const std::string userId = authData->userId;
  // A user whose object was destroyed behind the table's back starts over.
  if (HasUser(userId) && FindPlayer(userId) == nullptr) RemoveAndDisconnectUserServer(userId, DisconnectReason::Silent);

  // The limit applies to newcomers. A user the table already knows passes even when it is full, so
  // he can get his object back.
  if (TotalPlayersCount() >= maxTotalPlayers && !HasUser(userId)) {
    tablesManager->DisconnectUserServer(&conn, DisconnectReason::TableIsFull);
    return;
  }
  const bool known = HasUser(userId);
  if (!AddUserValidate(conn, *authData)) {
    if (known) {
      // Ownership is compared before the removal, because the removal can destroy the player
      // object that is read here.
      const bool connOwnsPlayer = FindPlayer(userId)->ownerConnection() == &conn;
      RemoveAndDisconnectUserServer(userId, DisconnectReason::TableRequirementsNotSatisfied);
      // The new connection is told too; otherwise it would wait without an object.
      if (!connOwnsPlayer) tablesManager->DisconnectUserServer(&conn, DisconnectReason::TableRequirementsNotSatisfied);
    } else {
      tablesManager->DisconnectUserServer(&conn, DisconnectReason::TableRequirementsNotSatisfied);
    }
    return;
  }

  if (known) {
    TablePlayer& player = *FindPlayer(userId);
    // A user whose object is still held by an active connection is not handed over: the old and
    // the new connection are both dropped.
    if (player.isConnectionActive && player.ownerConnection() != nullptr) {
      Logger::LogWarning("User " + userId + " is already active in table " + LogId() + ". Disconnecting old connection");
      tablesManager->DisconnectUserServer(player.ownerConnection(), DisconnectReason::DublicateUser);
      tablesManager->DisconnectUserServer(&conn, DisconnectReason::DublicateUser);
      return;
    }
    // Both flags are kept for the undo below. They are changed before the hand-over because
    // CheckStartConditions counts a player as ready only while he is connected and not off game.
    const bool wasActive = player.isConnectionActive;
    const bool wasOffGame = player.isOffGame;
    player.isOffGame = false;
    player.isConnectionActive = true;
    if (IsTableUser(userId)) {
      ReconnectTableUserPlayer(userId);
      if (!wasActive && !isPlaying) CheckStartConditions();
    }
    if (!net::NetworkServer::Active()->GivePlayerObject(conn, player.gameObject())) {
      // His object never reached this connection: he stays as he was before it came.
      player.isConnectionActive = wasActive;
      player.isOffGame = wasOffGame;
      Logger::LogError("Table " + LogId() + " could not give user " + userId + " his player object");
      tablesManager->DisconnectUserServer(&conn, DisconnectReason::InternalError);
      return;
    }
    Logger::LogInfo("User " + userId + " re-added to table " + LogId());
  } else {
    TablePlayer* player = CreatePlayerForConnection(conn, *authData);
    if (player == nullptr) {
      Logger::LogError("Table " + LogId() + " could not create a player for user " + userId);
      tablesManager->DisconnectUserServer(&conn, DisconnectReason::InternalError);
      return;
    }
    // The three containers are filled together. The tick and the removal use an index found in
    // usersList for usersListPlayers_ as well, so the two must keep the same order.
    players[userId] = player;
    usersList.push_back(userId);
    usersListPlayers_.emplace_back(player);
    Logger::LogInfo("User " + userId + " added to table " + LogId());
  }
  SetUserActiveGame(userId, false);
  UpdateOnlineTime(userId);
}

// Fills in the new object completely before handing it to the connection. On failure it destroys
// any object it made and returns nullptr, so the caller has nothing to undo.
TablePlayer* TableController::CreatePlayerForConnection(net::ClientConnection& conn, const AuthenticationData& authData) {
  TablePlayer* player = CreateTableUserPlayer(authData);
  if (player == nullptr) return nullptr;
  net::NetworkObject* identity = IdentityOf(*player);
  if (identity == nullptr) {
    engine::Destroy(player->gameObject());
    return nullptr;
  }
  player->tableController = this;
  player->canJoinTableInThisSession = true;
  player->userId = authData.userId;
  player->isOffGame = false;
  player->isConnectionActive = true;
  player->isFullyDisconnected = false;
  if (player->interestMatch == nullptr) player->interestMatch = player->GetComponent<net::MatchInterest>();
  if (player->interestMatch != nullptr) player->interestMatch->SetMatchId(tableId_);
  player->nickname = std::optional<std::string>(authData.nickname);
  player->avatarIndex = authData.avatarIndex;
  player->totalBalance = authData.initialBalance;
  player->isChatBlocked = authData.isChatBlocked;
  // He stays hidden until he takes a seat: PlayerWantsToJoinTable sets the default visibility and
  // RemoveFromTable hides him again.
  identity->SetVisibility(net::Visibility::ForceHidden);
  if (!net::NetworkServer::Active()->GivePlayerObject(conn, player->gameObject())) {
    engine::Destroy(player->gameObject());
    return nullptr;
  }
  return player;
}

// Seats.

void TableController::PlayerWantsToJoinTable(TablePlayer& player, std::int16_t position) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::PlayerWantsToJoinTable)) return;
  // Requests that do not fit his state are dropped without an answer. A negative position is
  // caught here, before the cast to an unsigned index; the next check catches a taken seat or one
  // past the last.
  if (!player.canJoinTableInThisSession || !player.isAllowedToParticipate || player.isInTable || position < 0) return;
  const auto seat = static_cast<std::size_t>(position);
  if (seat >= tableUsers.size() || !tableUsers[seat].empty()) return;
  if (std::find(tableUsers.begin(), tableUsers.end(), player.userId) != tableUsers.end()) {
    Logger::LogError("User " + player.userId + " is already in tableUsers of " + LogId() +
                     ", but has isInTable set to false. This should never happen.");
    return;
  }
  if (!CheckAllowanceForFurtherParticipating(player)) {
    player.canJoinTableInThisSession = false;
    return;
  }
  // The counter holds the seats taken so far. With a maximum of 3, the joins numbered 0, 1 and 2
  // pass and the fourth is refused.
  const int joins = player.sessionJoinCounter++;
  if (joins >= tablesManager->MaxSessionJoinCount()) {
    player.canJoinTableInThisSession = false;
    return;
  }
  // A new seat starts a new stake: whatever reached him since his money went back goes back too.
  ReturnStrayChips(player);
  // Lowered only after the stray chips went back, since ReturnStrayChips acts on this flag. From
  // here on buy-ins are accepted and the tick leaves his balance alone.
  player.tableMoneyReturned = false;

  tableUsers[seat] = player.userId;
  ++tableUsersCount;
  player.isInTable = true;
  player.tablePosition = position;
  player.wasApproved = false;
  player.isApproved = false;
  // The approval clock starts with the seat. If he is still not approved after timeToJoin, the
  // tick takes the seat away again.
  player.timeSinceApproveWait = Now();
  // Approval outside a game ends the reserve at once; approval during a game ends it when that
  // game stops.
  player.isInReserve = true;
  if (net::NetworkObject* identity = IdentityOf(player)) identity->SetVisibility(net::Visibility::Default);
  if (!isPlaying) CheckStartConditions();
}

// A refusal sticks: once isAllowedToParticipate is false, later calls return at the first line
// without asking the game again. A seated player also loses his seat here.
bool TableController::CheckAllowanceForFurtherParticipating(TablePlayer& player) {
  if (!player.isAllowedToParticipate) return false;
  if (IsPlayerAllowedToParticipateFurther(player)) return true;
  player.isAllowedToParticipate = false;
  if (player.isInTable) RemoveFromTable(player);
  return false;
}

void TableController::ApproveJoinServer(TablePlayer& player) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ApproveJoinServer)) return;
  player.isApproved = true;
  player.wasApproved = true;
  // During a game he is approved but keeps his reserve mark, which UpdateTablePlayers clears
  // afterwards.
  if (isPlaying) return;
  if (player.isInReserve) player.isInReserve = false;
  CheckStartConditions();
}

void TableController::ReApproveServer(TablePlayer& player) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ReApproveServer)) return;
  if (!player.isInTable || !player.isApproved || !player.wasApproved) return;
  // wasApproved stays true, and that decides what happens on a timeout: the tick approves him
  // again automatically instead of taking his seat.
  player.isApproved = false;
  player.timeSinceApproveWait = Now();
  if (!isPlaying) CheckStartConditions();
}

void TableController::LeaveTableServer(TablePlayer& player) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::LeaveTableServer)) return;
  player.isApproving = false;
  // Outside a game, or from the reserve, he leaves completely at once. Otherwise his seat slot and
  // his money are released now, while isInTable stays set until SetIsPlaying(false) clears it.
  if (!isPlaying || player.isInReserve) {
    RemoveFromTable(player);
    return;
  }
  AddOnce(leftSessionPlayers, player);
  RemoveFromTableKeepPosition(player);
  // Must come after the removal, because RemoveFromTableKeepPosition returns at once for a player
  // who has this flag.
  player.hasLeftSession = true;
}

void TableController::RemoveFromTableKeepPosition(TablePlayer& player) {
  if (player.hasLeftSession) return;
  Logger::LogInfo("Removing player " + player.userId + " from table " + LogId());
  // After a first removal the slot is empty and the index is -1, so a repeated call stops here and
  // tableUsersCount falls once per seat.
  const int index = IndexOfTableUser(player.userId);
  if (index == -1) return;
  player.wasApproved = false;
  --tableUsersCount;
  tableUsers[static_cast<std::size_t>(index)].clear();
  DeleteTableUserPlayer(player);
  ReturnAllUserBalance(player);
  if (!isPlaying) CheckStartConditions();
}

void TableController::RemoveFromTable(TablePlayer& player) {
  RemoveFromTableKeepPosition(player);
  player.isInTable = false;
  // The check inside RemoveFromTableKeepPosition ran while isInTable was still true and could
  // count him as ready. This one sees him gone and can cancel the countdown.
  if (!isPlaying) CheckStartConditions();
  ChangePlayerVisibilityToHidden(player);
}

bool TableController::IsTableUser(const std::string& userId) const {
  const TablePlayer* player = FindPlayer(userId);
  return player != nullptr && player->isInTable;
}

// A position counts only when both sides agree: it must be within range and its slot must hold
// this user's id. Otherwise the answer is -1.
int TableController::IndexOfTableUser(const std::string& userId) const {
  const TablePlayer* player = FindPlayer(userId);
  if (player == nullptr || !player->isInTable) return -1;
  const int position = player->tablePosition;
  if (position < 0 || static_cast<std::size_t>(position) >= tableUsers.size() || tableUsers[static_cast<std::size_t>(position)] != userId) {
    return -1;
  }
  return position;
}

void TableController::ChangePlayerVisibilityToHidden(TablePlayer& player) {
  if (net::NetworkObject* identity = IdentityOf(player)) identity->SetVisibility(net::Visibility::ForceHidden);
}

// Off-game, connections, removal.

void TableController::SetOffGameDisconnectTimeServer(TablePlayer& tablePlayer) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::SetOffGameDisconnectTimeServer)) return;
  // The first call fixes the time. Later ones must not restart the clock, or repeated calls would
  // put off his removal for inactivity.
  if (tablePlayer.isOffGame) return;
  tablePlayer.timeSinceDisconnectRequirement = Now();
  tablePlayer.isOffGame = true;
  if (tablePlayer.isInTable && !isPlaying) CheckStartConditions();
}

void TableController::ReturnToGameServer(TablePlayer& tablePlayer) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ReturnToGameServer)) return;
  // Without a live connection he stays off game and the inactivity clock goes on.
  if (!tablePlayer.isConnectionActive) return;
  tablePlayer.isOffGame = false;
  if (tablePlayer.isInTable && !isPlaying) CheckStartConditions();
}

void TableController::OnServerDisconnect(net::ClientConnection& conn) {
  if (tablesManager && tablesManager->UserBeingRemoved() == &conn) return;
  const AuthenticationData* authData = conn.AuthenticationDataAs<AuthenticationData>();
  if (authData == nullptr || authData->userId.empty()) return;
  TablePlayer* player = FindPlayer(authData->userId);
  // Only the connection that holds this table's player object speaks for the user here.
  if (player == nullptr || player->ownerConnection() != &conn) return;
  const std::string userId = authData->userId;
  Logger::LogInfo("User " + userId + " disconnected from table " + LogId());
  if (!player->isAllowedToParticipate) {
    RemoveAndDisconnectUserServer(userId, DisconnectReason::Silent);
    return;
  }
  // The object is detached from the connection and kept, so AddUser can give it back when he
  // returns.
  net::NetworkServer::Active()->TakePlayerObject(conn);
  // A seat that is not approved is freed at once. An approved one is kept for him while the
  // off-game clock runs.
  if (player->isInTable && !player->isApproved) {
    RemoveFromTable(*player);
    // The seat went with the connection, he did not give it up: taking it again when he is back
    // does not use up one of the seats his player object may take.
    if (player->sessionJoinCounter > 0) --player->sessionJoinCounter;
  }
  if (!player->isConnectionActive) return;
  SetOffGameDisconnectTimeServer(*player);
  player->isConnectionActive = false;
  if (player->isInTable && !isPlaying) CheckStartConditions();
}

// Leaving on purpose removes the user at once, without the waiting time OnServerDisconnect grants.
// A connection that no longer holds his player object changes nothing.
void TableController::OnUserManualDisconnected(net::ClientConnection& conn) {
  const AuthenticationData* authData = conn.AuthenticationDataAs<AuthenticationData>();
  if (authData == nullptr || authData->userId.empty()) return;
  const TablePlayer* player = FindPlayer(authData->userId);
  if (player == nullptr || player->ownerConnection() != &conn) return;
  RemoveAndDisconnectUserServer(authData->userId, DisconnectReason::ManualDisconnect);
}

// Ends everything the table holds of a user: connection, seat, money and list entries. The entries
// are erased even when his object is already gone, which is how AddUser and the tick get rid of
// stale ones.
void TableController::RemoveAndDisconnectUserServer(const std::string& id, DisconnectReason reason) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::RemoveAndDisconnectUserServer)) return;
  if (!HasUser(id)) return;
  const std::string userId = id;  // `id` may live in the lists changed below
  if (TablePlayer* player = FindPlayer(userId)) {
    net::ClientConnection* conn = player->ownerConnection();
    // The table's end removes everyone, also those whose connection is gone already (an off-game
    // seat waiting for its user): there is nobody to disconnect then.
    if (conn != nullptr || reason != DisconnectReason::TableTerminated) tablesManager->DisconnectUserServer(conn, reason);
    RemoveFromTableKeepPosition(*player);
    // Chips that reached him after an earlier return (he left his seat during the game).
    ReturnStrayChips(*player);
    player->isConnectionActive = false;
    player->isFullyDisconnected = true;
    // During a game the object of a seated player outlives his entry in players. It is parked in
    // disconnectedInTablePlayers and UpdateTablePlayers destroys it when the game stops; outside a
    // game it goes now.
    if (player->isInTable && isPlaying) {
      if (conn != nullptr) net::NetworkServer::Active()->TakePlayerObject(*conn);
      AddOnce(disconnectedInTablePlayers, *player);
    } else {
      DestroyPlayerObject(*player);
    }
  }
  players.erase(userId);
  if (const auto listed = std::find(usersList.begin(), usersList.end(), userId); listed != usersList.end()) {
    // The parallel list goes first: erasing from usersList makes the iterator, which supplies the
    // index, invalid.
    usersListPlayers_.erase(usersListPlayers_.begin() + (listed - usersList.begin()));
    usersList.erase(listed);
  }
  SetUserActiveGame(userId, true);
  Logger::LogInfo("User " + userId + " removed from table " + LogId());
  // He no longer counts as ready: a countdown that needed him is cancelled.
  CheckStartConditions();
}

// The balances live in the object, so chips that are still there have to go back before it is
// destroyed.
void TableController::DestroyPlayerObject(TablePlayer& player) {
  ReturnStrayChips(player);
  engine::Destroy(player.gameObject());
}

// Tick, start, playing state, termination.

void TableController::UpdateTickTable() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::UpdateTickTable)) return;
  if (isTerminating_) return;
  const double now = Now();
  // One clock serves the whole table: when it is due, the users in the list are all written in the
  // same pass.
  const bool onlineDue = tablesManager && now - lastOnlineUpdateTime > tablesManager->TimeBetweenOnlineUpdates();
  if (onlineDue) lastOnlineUpdateTime = now;

  // The list may shrink while it is walked: a removed user steps the index back.
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(usersList.size()); ++i) {
    const auto index = static_cast<std::size_t>(i);
    const std::string& userId = usersList[index];
    if (onlineDue) UpdateOnlineTime(userId);
    TablePlayer* player = usersListPlayers_[index].get();
    if (player == nullptr) {
      RemoveAndDisconnectUserServer(userId, DisconnectReason::Silent);
      --i;
      continue;
    }
    // Picks up chips that reached a player after his money had gone back, for instance after he
    // left his seat during a game.
    ReturnStrayChips(*player);
    // A player who was approved before is approved again automatically when his time runs out; one
    // who never was loses the seat.
    if (player->isInTable && !player->isApproved && now - player->timeSinceApproveWait > timeToJoin) {
      if (player->wasApproved) {
        AutoReApproveServer(*player);
      } else {
        RemoveFromTable(*player);
      }
    }
    // With maxInactiveTime at 60, a player who went off game at 100 is removed by the first tick
    // after 160.
    if (player->isOffGame && now - player->timeSinceDisconnectRequirement > maxInactiveTime) {
      RemoveAndDisconnectUserServer(player->userId, DisconnectReason::Inactivity);
      --i;
    }
  }

  // The flag stays set once the time has passed. A running game is not cut short by it: the table
  // terminates when that game stops.
  if (!shouldTerminate_ && terminationTime.value() < engine::Time::UtcNow()) shouldTerminate_ = true;
  if (isPlaying) return;
  if (shouldTerminate_) {
    TerminateServer();
    return;
  }
  // The test for a positive value keeps the -1 of a stopped countdown from starting a game.
  if (startTime > 0 && startTime < now) SetIsPlaying(true);
}

// Brings the countdown in line with the number of ready players. It does nothing during a game or
// a termination, so callers may use it after any change.
void TableController::CheckStartConditions() {
  if (isPlaying || isTerminating_) return;
  int ready = 0;
  for (const auto& [userId, ref] : players) {
    const TablePlayer* player = ref.get();
    if (player != nullptr && player->isInTable && player->isApproved && !player->isOffGame && player->isConnectionActive) ++ready;
  }
  // A countdown that already runs is not restarted. With minPlayers 2 and timeToStartMatch 10, a
  // second ready player at 50 sets the start to 60, a third at 55 leaves it at 60, and falling
  // back to one player sets -1.
  if (ready < minPlayers) {
    startTime = -1.0;
  } else if (startTime < 0) {
    startTime = Now() + timeToStartMatch;
  }
}

// Starting first approves the players the game wants along. Stopping catches up on what had to
// wait: chips to add, new approvals, seats given up and parked objects.
void TableController::SetIsPlaying(bool value) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::SetIsPlaying)) return;
  // The loops walk a copy, so a removal on the way cannot disturb them; a user who is gone by then
  // is skipped by the nullptr check.
  const std::vector<std::string> users = usersList;
  if (value) {
    for (const std::string& userId : users) {
      TablePlayer* player = FindPlayer(userId);
      if (player != nullptr && !player->isApproved && player->wasApproved && ShouldAutoReapprovePlayerOnStart(*player)) {
        AutoReApproveServer(*player);
      }
    }
    startTime = -1.0;
    isPlaying = true;
    return;
  }

  // Lowered before the rest, because RemoveFromTable and CheckStartConditions, called further
  // down, behave differently while a game runs.
  isPlaying = false;
  if (shouldTerminate_) TerminateServer();
  const double now = Now();
  for (const std::string& userId : users) {
    TablePlayer* player = FindPlayer(userId);
    if (player == nullptr) continue;
    player->isTurnTime = false;
    player->canJoinTableInThisSession = true;
    // Buy-ins credited during the game lie in balanceToAdd and join the balance now. With 500
    // waiting and room for 300, 300 move and 200 stay.
    if (player->balanceToAdd >= 1) {
      // What his balance cannot take, or the ledger refuses, waits where it is.
      const std::int64_t moved = std::min<std::int64_t>(player->balanceToAdd, kMaxInt - player->balance);
      std::ignore = chips_.Move(TableChips::BalanceToAddOf(*player), TableChips::BalanceOf(*player), moved);
    }
    if (player->isInTable && !player->hasLeftSession && ShouldReapprovePlayer(*player)) {
      player->isApproved = false;
      // This call can take his seat. Only a player who may stay gets a fresh approval clock.
      if (CheckAllowanceForFurtherParticipating(*player)) player->timeSinceApproveWait = now;
    }
    // Completes what LeaveTableServer began. It comes after the test for a new approval, which
    // must still see that he has left.
    if (player->hasLeftSession) {
      player->hasLeftSession = false;
      player->isInTable = false;
    }
  }
  UpdateTablePlayers();
  CheckStartConditions();
  // Those who left during the game stayed visible until now. They are hidden after the loop above
  // has cleared isInTable, and an entry whose object is gone is skipped.
  for (const engine::Ref<TablePlayer>& left : leftSessionPlayers) {
    if (left && !left->isInTable) ChangePlayerVisibilityToHidden(*left);
  }
  leftSessionPlayers.clear();
}

void TableController::UpdateTablePlayers() {
  const std::vector<engine::Ref<TablePlayer>> parked = std::move(disconnectedInTablePlayers);
  disconnectedInTablePlayers.clear();
  for (const engine::Ref<TablePlayer>& player : parked) {
    if (player) DestroyPlayerObject(*player);
  }
  if (isTerminating_ || shouldTerminate_) return;
  for (const std::string& userId : usersList) {
    TablePlayer* player = FindPlayer(userId);
    // These players were approved during the game, when ApproveJoinServer had to leave them in the
    // reserve.
    if (player != nullptr && player->isInTable && player->isInReserve && player->isApproved) player->isInReserve = false;
  }
}

void TableController::TerminateServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::TerminateServer)) return;
  if (isTerminating_) return;
  Logger::LogInfo("Terminating table " + LogId());
  // Set before the routine starts. It stops the tick, new countdowns and new buy-ins, and makes
  // the call to TerminateServer inside SetIsPlaying(false) return at once.
  isTerminating_ = true;
  StartRoutine(TerminationRoutine());
}

// Ends the game first, returns the money and removes the users a frame later, and tells the
// manager two frames after that. The removal loop ends because each call erases the front user,
// which requires that listed users are also in players.
engine::Routine TableController::TerminationRoutine() {
  if (isPlaying) SetIsPlaying(false);
  co_await engine::NextFrame{};
  StopAndReturnAllBalances();
  while (!usersList.empty()) RemoveAndDisconnectUserServer(usersList.front(), DisconnectReason::TableTerminated);
  players.clear();
  usersListPlayers_.clear();
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  if (tablesManager) tablesManager->TableTerminatedServer(*this);
}

void TableController::StopAndReturnAllBalances() {
  // Opened before the game is stopped, so the money changes of the stop and all the returns leave
  // in one commit.
  const MoneyCommitScope commit(*this);
  if (isPlaying) SetIsPlaying(false);
  const std::vector<std::string> users = usersList;
  for (const std::string& userId : users) {
    if (TablePlayer* player = FindPlayer(userId)) ReturnAllUserBalance(*player);
  }
}

void TableController::DebugStopGame() {
  if (isPlaying) SetIsPlaying(false);
}

// Write points.

TableBackendWrites* TableController::BackendWrites(const char* purpose) const {
  TableBackendWrites* writes = tablesManager ? tablesManager->backendWrites() : nullptr;
  // The purpose serves only the log line. Callers have to test the result and do without the write
  // when it is nullptr.
  if (writes == nullptr) Logger::LogError("Table " + LogId() + " has no backend for " + purpose);
  return writes;
}

void TableController::UpdateOnlineTime(const std::string& userId) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::UpdateOnlineTime)) return;
  if (TableBackendWrites* writes = BackendWrites("online time")) writes->UpdateOnlineTime(userId, engine::Time::UtcNow());
}

void TableController::SetUserActiveGame(const std::string& userId, bool reset) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::SetUserActiveGame)) return;
  if (TableBackendWrites* writes = BackendWrites("the active game")) {
    writes->SetActiveGame(userId, reset ? std::nullopt : std::optional<net::Guid>(tableId_));
  }
}

void TableController::ReturnAllUserBalance(TablePlayer& player) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ReturnAllUserBalance)) return;
  const std::int64_t amount = std::int64_t{player.balance} + player.balanceToAdd;
  // Set even when there is nothing to return: from now on buy-ins are refused and chips that still
  // reach him count as stray.
  player.tableMoneyReturned = true;
  // A buy-in whose answer is still out must not be credited to him any more; SettleBuyIn then
  // sends the debit back to his account.
  DisownBuyIns(player);
  if (amount <= 0) {
    if (amount < 0) Logger::LogError("User " + player.userId + " has a negative table balance at table " + LogId());
    return;
  }
  // Only what left the table goes to his account.
  const int balance = player.balance;
  const int toAdd = player.balanceToAdd;
  std::int64_t returned = 0;
  // Each debit can be refused on its own. With a balance of 700 and 300 to add, a refusal of the
  // second returns 700 and leaves the 300 in place.
  if (chips_.Debit(TableChips::BalanceOf(player), balance)) returned += balance;
  if (chips_.Debit(TableChips::BalanceToAddOf(player), toAdd)) returned += toAdd;
  ReturnUserBalance(returned, player.userId, &player);
}

void TableController::ReturnMoneyOfDestroyedPlayer(TablePlayer& player) {
  if (ServerIsActive()) ReturnAllUserBalance(player);
}

void TableController::ReturnStrayChips(TablePlayer& player) {
  // The flag separates stray chips from a stake: while it is false, the balance belongs to a
  // player in his seat and is not touched.
  if (player.tableMoneyReturned && (player.balance != 0 || player.balanceToAdd != 0)) ReturnAllUserBalance(player);
}

void TableController::ReturnUserBalance(const ChipPlace& from, TablePlayer& player, std::int64_t amount) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ReturnUserBalance)) return;
  // The chips must leave the table before the account is credited; crediting after a refused debit
  // would create chips. Zero and negative amounts skip the debit and are dealt with in the shared
  // overload.
  if (amount > 0 && !chips_.Debit(from, amount)) return;
  ReturnUserBalance(amount, player.userId, &player);
}

void TableController::ReturnUserBalance(const ChipPlace& from, const std::string& playerId, std::int64_t amount) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::ReturnUserBalanceOfUserId)) return;
  if (amount > 0 && !chips_.Debit(from, amount)) return;
  ReturnUserBalance(amount, playerId, FindPlayer(playerId));
}

void TableController::ReturnUserBalance(std::int64_t amount, const std::string& playerId, TablePlayer* player) {
  if (amount <= 0) {
    if (amount < 0) Logger::LogError("A negative amount cannot be returned to user " + playerId);
    return;
  }
  if (playerId.empty()) {
    Logger::LogError("Table " + LogId() + " cannot return " + std::to_string(amount) + " to a user without id");
    return;
  }
  // Added rather than assigned, because several returns to one user can collect here while a scope
  // is open.
  escrow_.pending().accountCredits[playerId] += amount;
  CommitMoney();
  // Only this int copy of his account total is clamped; the commit carries the full amount.
  if (player != nullptr) player->totalBalance = ClampToInt(std::int64_t{player->totalBalance} + amount);
}

void TableController::AlignUserBalance(TablePlayer& player, int maxValue) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::AlignUserBalance)) return;
  // With a balance of 1500 and a maximum of 1000, 500 go back to the account. A negative maximum
  // counts as 0 and returns the whole balance.
  const int cap = std::max(0, maxValue);
  if (player.balance <= cap) return;
  const std::int64_t excess = std::int64_t{player.balance} - cap;
  if (!chips_.Debit(TableChips::BalanceOf(player), excess)) return;
  ReturnUserBalance(excess, player.userId, &player);
}

// The result says whether the buy-in was asked for, not whether it succeeded; done receives that
// later. When the result is false, or the table is gone by the time of the answer, done is not
// called.
bool TableController::TakeUserBalance(TablePlayer& player, int amount, std::function<void(bool taken)> done) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::TakeUserBalance)) return false;
  if (amount < 1 || amount > player.totalBalance || player.tableMoneyReturned || player.userId.empty()) return false;
  // A player can wait for one buy-in at a time, and a table that is about to close takes no new
  // money.
  if (player.pendingBuyIn > 0 || isTerminating_ || shouldTerminate_) return false;
  if (std::int64_t{player.balance} + player.balanceToAdd + amount > kMaxInt) return false;
  TableBackendWrites* writes = BackendWrites("buy-ins");
  if (writes == nullptr) return false;
  const std::uint64_t id = ++lastBuyInId_;
  // The record has to exist before the backend is asked: SettleBuyIn finds the buy-in by its id
  // and books nothing for an id it does not know.
  buyInsInFlight_.push_back(BuyInInFlight{id, player.userId, amount, player});
  chips_.BuyInAsked(player, amount);
  // Queued ahead of the debit. The backend commits in call order, so the escrow exists when the
  // chips move into it.
  if (escrow_.NeedsOpening(player.userId)) writes->OpenEscrow(tableId_, player.userId);
  // The answer may find this table, its manager or the player gone: all of them are held weakly.
  writes->TakeBalance(tableId_, player.userId, amount)
      .ContinueWithOnMainThread([table = engine::Ref<TableController>(this), manager = tablesManager, tableId = tableId_, id,
                                 userId = player.userId, amount, done = std::move(done)](const tasks::Task<bool>& answer) {
        const bool debited = answer.IsCompletedSuccessfully() && answer.Result();
        if (!table) {
          if (debited) ReturnDebitOfClosedTable(manager ? manager->backendWrites() : nullptr, tableId, userId, amount);
          return;
        }
        const bool taken = table->SettleBuyIn(id, debited);
        if (done) done(taken);
      });
  return true;
}

// Books the answer to a buy-in. Debited chips go to the player if he still waits for them here,
// otherwise back to his account; the result is true only when they reached the table.
bool TableController::SettleBuyIn(std::uint64_t id, bool debited) {
  const auto found =
      std::find_if(buyInsInFlight_.begin(), buyInsInFlight_.end(), [id](const BuyInInFlight& buyIn) { return buyIn.id == id; });
  if (found == buyInsInFlight_.end()) return false;
  const BuyInInFlight buyIn = std::move(*found);
  buyInsInFlight_.erase(found);
  TablePlayer* player = buyIn.player.get();
  chips_.BuyInAnswered(player, buyIn.amount);
  // Booked before it is decided where the chips go, since the refund further down takes them out
  // of his escrow again.
  if (debited) escrow_.RecordDebit(buyIn.userId, buyIn.amount);
  // The reference is empty once DisownBuyIns has run, and a user who was removed and admitted
  // again has a different object. In both cases the chips are not credited here.
  const bool atThisTable = player != nullptr && FindPlayer(buyIn.userId) == player && !player->tableMoneyReturned;
  if (!debited) {
    if (atThisTable) {
      Logger::LogWarning("The account of user " + buyIn.userId + " does not cover a buy-in of " + std::to_string(buyIn.amount) +
                         " at table " + LogId());
      // All that is known of his account now: it holds less than he asked for.
      player->totalBalance = std::min(player->totalBalance.value(), buyIn.amount - 1);
    }
    return false;
  }
  // The sum is tested again because his balances may have changed since the request. During a game
  // the chips go to balanceToAdd: with a balance of 200, a buy-in of 500 leaves 200 in play and
  // 500 waiting.
  const bool credited = atThisTable && std::int64_t{player->balance} + player->balanceToAdd + buyIn.amount <= kMaxInt &&
                        chips_.Credit(isPlaying ? TableChips::BalanceToAddOf(*player) : TableChips::BalanceOf(*player), buyIn.amount);
  if (!credited) {
    // Out of his escrow again, back to his account.
    escrow_.pending().accountCredits[buyIn.userId] += buyIn.amount;
    CommitMoney();
    return false;
  }
  // The account total may have fallen while the answer was out, so the difference is kept from
  // going below 0.
  player->totalBalance = std::max(0, player->totalBalance - buyIn.amount);
  return true;
}

// Cuts only the link to the player and keeps the records, so that the answer is still found and a
// debit can be sent back.
void TableController::DisownBuyIns(TablePlayer& player) {
  chips_.ForgetBuyIn(player);
  for (BuyInInFlight& buyIn : buyInsInFlight_) {
    if (buyIn.player == &player) buyIn.player.Reset();
  }
}

// With the table gone there is no ledger or pending commit to use, so this builds its own. For 500
// chips it adds 500 to the account and takes 500 from the escrow, which sums to zero.
void TableController::ReturnDebitOfClosedTable(TableBackendWrites* writes, const net::Guid& tableId, const std::string& userId, int amount) {
  if (writes == nullptr) {
    Logger::LogError("A debit of " + std::to_string(amount) + " from user " + userId + " reached no table and could not be returned");
    return;
  }
  TableMoneyCommit commit;
  commit.tableId = tableId;
  commit.accountCredits[userId] = amount;
  commit.escrowChanges[userId] = -std::int64_t{amount};
  writes->CommitMoney(commit);
}

// Scopes nest by counting, and only the end of the outermost one commits. Returning the money of
// three players inside a scope thus gives one commit instead of three.
TableController::MoneyCommitScope::MoneyCommitScope(TableController& table) : table_(table) { ++table_.moneyScopeDepth_; }

TableController::MoneyCommitScope::~MoneyCommitScope() {
  if (--table_.moneyScopeDepth_ == 0) table_.CommitMoney();
}

// A player can be in more than one of these lists, as one who left during a game is in both
// players and leftSessionPlayers. Comparing the objects counts his money once.
void TableController::CountHeldChips(TableEscrow::Holdings& held) const {
  std::vector<const TablePlayer*> counted;
  const auto count = [&](const engine::Ref<TablePlayer>& ref) {
    const TablePlayer* player = ref.get();
    if (player == nullptr || player->userId.empty() || std::find(counted.begin(), counted.end(), player) != counted.end()) return;
    counted.push_back(player);
    const std::int64_t money = std::int64_t{player->balance} + player->balanceToAdd;
    if (money != 0) held[player->userId] += money;
  };
  for (const auto& [userId, player] : players) count(player);
  for (const engine::Ref<TablePlayer>& player : disconnectedInTablePlayers) count(player);
  for (const engine::Ref<TablePlayer>& player : leftSessionPlayers) count(player);
}

std::int64_t TableController::CountTableChips() const {
  TableEscrow::Holdings held;
  CountHeldChips(held);
  return CountOf(held);
}

// Adds the chips that belong to no single user to those held for users. With 700 and 300 held and
// 50 unattributed, the count to compare with the ledger is 1050.
std::int64_t TableController::CountOf(const TableEscrow::Holdings& held) const {
  std::int64_t counted = UnattributedChips();
  for (const auto& [userId, amount] : held) counted += amount;
  return counted;
}

// The way by which pending money and results leave the table. Inside a scope it returns and the
// changes stay pending; otherwise it counts the chips, compares them with the ledger and builds
// the commit from that count. A difference is logged and does not hold the commit back.
void TableController::CommitMoney() {
  if (moneyScopeDepth_ > 0) return;
  TableEscrow::Holdings held;
  CountHeldChips(held);
  chips_.Check(CountOf(held), LogId());
  const TableMoneyCommit commit = escrow_.TakeCommit(held);
  if (commit.empty()) return;
  if (TableBackendWrites* writes = BackendWrites("table money")) writes->CommitMoney(commit);
}

void TableController::ClearMatchHistory() { matchHistory_.clear(); }

void TableController::AddHistoryEntry(int playerIndex, MatchActionEnum action, int value) {
  MatchHistoryEntry entry;
  // The index is stored in one byte, so a value outside 0-255, such as -1 or 256, is recorded as
  // the missing player instead of being cut to a wrong one.
  entry.userIndex = playerIndex >= 0 && playerIndex <= 255 ? static_cast<std::uint8_t>(playerIndex) : HISTORY_MISSING_PLAYER_ID;
  entry.action = action;
  entry.value = value;
  matchHistory_.push_back(entry);
}

void TableController::BuildAndSendMatchHistory(const std::vector<std::string>& usersIds) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TableControllerServer::BuildAndSendMatchHistory)) return;
  MatchHistory match;
  match.id = net::Guid::NewGuid().ToString();
  match.tableId = tableId_.ToString();
  match.gameMode = GameMode();
  match.startTime = matchStartTime;
  match.endTime = engine::Time::UtcNow();
  // Copied, not moved: the entries stay until ClearMatchHistory runs, and without that call the
  // next match would contain them too.
  match.history = matchHistory_;
  match.players = usersIds;
  // Goes through the pending commit, so inside a scope the match is written together with the
  // money changes it belongs to.
  escrow_.pending().matches.push_back(std::move(match));
  CommitMoney();
}

// The commission is booked only after the debit was made; otherwise the same chips would count
// both on the table and as commission.
void TableController::IncrementCommissionBalance(const ChipPlace& from, std::int64_t value) {
  if (value <= 0 || !chips_.Debit(from, value)) return;
  escrow_.pending().tableCommission += value;
  CommitMoney();
}

// Records what the user has paid, without moving chips, so there is no debit here.
void TableController::IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) {
  if (value <= 0) return;
  escrow_.pending().playerCommission[userId] += value;
  CommitMoney();
}

// Each call adds one more game, so it has to be made once per user and game.
void TableController::IncrementPlayerGamesCount(const std::string& userId, bool hasWon) {
  escrow_.pending().gamesPlayed.emplace_back(userId, hasWon);
  CommitMoney();
}
