#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/CardsEnum.h"
#include "Core/MatchActionEnum.h"
#include "Core/TableGameMode.h"
#include "Networking/NetworkSerializers.h"
#include "Networking/Poker/PokerAction.h"
#include "Networking/Poker/PokerMoveRules.h"
#include "Networking/Poker/PokerSettlement.h"
#include "Networking/Poker/PokerSwaraStakes.h"
#include "Networking/TableController.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/SyncField.h"

class PokerTablePlayer;

// The game's networked table: the swara game played on the table framework. One per table, on
// the table server and as a replica on every client of the table.
//
// Server: a game starts when the framework starts one (SetIsPlaying(true)): the seated,
// approved players who are not off-game are dealt (in a swara game only those who take part
// in it), pay the ante and the dealer holds the turn through the deal delay; the deal follows,
// then one pass of betting in seat order; the settlement splits the chips into pots by bet
// level, pays them (with commission for a single winner) or carries tied best hands into the
// swara bank; after the end wait the table goes back to the framework.
//
// Chips: at every moment each chip of the table is in exactly one place: a player's balance or
// balanceToAdd, his ante or bet, the pot of a settlement, the swara bank, the commission taken,
// his account, or a buy-in of his in flight (debited, its answer not yet back:
// TableController::TakeUserBalance). The game moves chips only between these, and only through
// the table's ledger (TableChips), which checks at every money commit that none was made or lost. A dealt player whose object goes away during the game keeps
// his stake here (SessionPlayer); chips for a player whose table money has gone back to his
// account, or whose object is gone, go to his account by user id.
//
// Client: the hooks of its fields and its remote call drive the table view (PokerTableView).
class PokerTableController : public TableController {
 public:
  using PokerAction = ::PokerAction;

  // The shortest deal delay, seconds.
  static constexpr float minWaitDelay = 0.5f;

  // What the table's template sets before the table is opened.
  struct TemplateSettings {
    // Builds every player object of the table.
    engine::Template playerTemplate;
    float defaultAnimationTime = 0.7f;
    float gameFinishAnimationTime = 3.0f;
    float timeToStartSwaraMatch = 10.0f;
  };

  // A dealt player of the running or last game, in seat order; his index is his index for the
  // whole game (turns, history entries). It is the server's one record of his stakes (ante, bet,
  // all in), which his object's fields mirror; what else settlement needs of him (viewed cards,
  // hand value) is kept here when his object goes away before the game ends.
  struct SessionPlayer {
    engine::Ref<PokerTablePlayer> player;
    std::string userId;
    std::string nickname;
    std::int16_t tablePosition = -1;
    bool departed = false;
    int anteBet = 0;
    int currentBet = 0;
    int handValue = 0;
    bool viewedCards = false;
    bool isAllIn = false;
  };

  PokerTableController();
  ~PokerTableController() override;

  // Client: this client's table; absent in a process with an active server and once destroyed.
  static PokerTableController* ClientInstance() { return clientInstance_.get(); }

  void ApplyTemplate(const TemplateSettings& settings);

  TableGameMode GameMode() const override { return gameMode; }
  int Blind() const { return blind; }
  int MinBuyIn() const { return minBuyIn; }
  int MaxBuyIn() const { return maxBuyIn; }
  int Commission() const { return commission; }
  bool CardsAreGiven() const { return cardsAreGiven; }
  float DefaultAnimationTime() const { return defaultAnimationTime; }
  float GameFinishAnimationTime() const { return gameFinishAnimationTime; }
  int MaxDarkBet() const { return maxDarkBet; }
  int CurrentBet() const { return currentBet; }
  int TotalBank() const { return totalBank; }
  int SwaraBank() const { return swaraBank; }
  int SwaraJoinCost() const { return swaraJoinCost; }
  int SwaraIndex() const { return swaraIndex; }
  bool IsSwaraActive() const { return swaraIndex > 1; }

  // Server state, read-only.
  const std::vector<SessionPlayer>& SessionPlayers() const { return sessionPlayers; }
  PokerTablePlayer* CurrentPlayer() const { return currentPlayer.get(); }
  PokerTablePlayer* CurrentDealer() const { return currentDealer.get(); }
  int CurrentPlayerIndex() const { return currentPlayerIndex; }
  int LastRaiserIndex() const { return lastRaiserIndex; }
  int CurrentPlayersCount() const { return currentPlayersCount; }
  int CurrentDarkBet() const { return currentDarkBet; }
  bool CanPlayDark() const { return canPlayDark; }
  bool IsGivingCards() const { return isGivingCards; }
  bool IsFinishingGame() const { return isFinishingGame; }
  const std::vector<engine::Ref<PokerTablePlayer>>& LastWinners() const { return lastWinners; }
  const std::vector<engine::Ref<PokerTablePlayer>>& SwaraAutoParticipants() const { return swaraAutoParticipants; }

  // Server: the framework's per-frame tick, then the game's (deal delay, turn time-outs).
  void UpdateTickTable() override;
  // Approves a seated, earlier approved player again without asking him, with the least buy-in
  // that keeps him playing when his account has it. One who can play with what is on the table
  // (ShouldAutoReapprovePlayerOnStart) is approved at once, so that the game starting now deals
  // him, and the top-up joins his table money when the account has paid it; anyone else is
  // approved when it has (ApproveJoinServer).
  void AutoReApproveServer(TablePlayer& player) override;
  // Ends a running game, shares out a swara that can no longer be played, and returns every
  // player's table money.
  void StopAndReturnAllBalances() override;
  // The framework's count, plus each dealt player's stakes while the game has not settled and
  // each owner's share of a pending swara bank (as it would go back should it never be played).
  void CountHeldChips(TableEscrow::Holdings& held) const override;
  std::int64_t UnattributedChips() const override;

  // Server: the moves of the current player; each acts only when it is among his allowed moves
  // and the game is in its betting (neither finishing nor over).
  void RaiseServer(int amount);
  void MatchServer();
  void AllInServer();
  void DarkCheckServer();
  void FallServer();
  void ViewCardsServer();
  // Whether a move command of `player` may reach the moves: the game runs, is not finishing,
  // and he is its current player.
  bool AcceptsMoveFrom(const PokerTablePlayer& player) const;

  // Server: a top-up request of a seated, approved player while a game runs or a swara is pending.
  void RequestReApproveServer(PokerTablePlayer& player);
  // Server: the buy-in of a seated player who awaits approval: `balance` is 0 or within the
  // buy-in limits (PokerBuyInLimits::ForApproval). With 0 he is approved at once; otherwise the
  // chips are asked of his account (TakeUserBalance) and he is approved when it has paid them,
  // `isApproving` meanwhile. Refused, he still awaits approval and his approval time runs on.
  // Anything else changes nothing.
  void ApproveJoinServer(PokerTablePlayer& player, int balance);
  // Server: a player buys into the pending swara: the conditions the client tests
  // (CanPlayerJoinSwara), no buy-in of his pending, `balance` 0 (his table balance covers the
  // join cost) or within the swara-join limits; the join cost goes from his balance into the
  // swara bank, after his account has paid `balance` when it is not 0 (if the swara still waits
  // for him then; the chips stay on his table balance either way).
  void AcceptSwaraJoinServer(PokerTablePlayer& player, int balance);

  // Either side: whether the player may buy into the pending swara now.
  bool CanPlayerJoinSwara(const PokerTablePlayer& player) const;

  // Server: a player object of this table goes away; the game keeps his stake.
  void OnPlayerDestroyed(PokerTablePlayer& player);

  const net::RemoteCallTable& remoteCalls() const override;

 protected:
  void OnDestroy() override;
  void OnStopClient() override;
  void IsPlayingHook(bool oldValue, bool newValue) override;
  void SetClientInstanceWithNotify() override;
  bool AddUserValidate(net::ClientConnection& conn, const AuthenticationData& authData) override;
  void SetIsPlaying(bool value) override;
  void CheckStartConditions() override;
  TablePlayer* CreateTableUserPlayer(const AuthenticationData& authData) override;
  void ReconnectTableUserPlayer(const std::string& userId) override;
  void DeleteTableUserPlayer(TablePlayer& player) override;
  bool IsPlayerAllowedToParticipateFurther(TablePlayer& player) override;
  bool ShouldReapprovePlayer(TablePlayer& player) override;
  bool ShouldAutoReapprovePlayerOnStart(TablePlayer& player) override;
  // Takes the stored table record (PokerTableSetup) from the settings; refuses impossible ones.
  std::optional<std::string> ApplyGameSettings(const TableSettings& settings) override;

  // Synchronized fields, bits 10-23.
  net::SyncField<TableGameMode> gameMode{TableGameMode::None};
  net::SyncField<int> blind;
  net::SyncField<int> minBuyIn;
  net::SyncField<int> maxBuyIn;
  net::SyncField<int> commission;
  net::SyncField<float> defaultAnimationTime{0.7f};
  net::SyncField<float> gameFinishAnimationTime{3.0f};
  net::SyncField<bool> cardsAreGiven{false, &PokerTableController::CardsAreGivenHook};
  net::SyncField<int> totalBank{0, &PokerTableController::TotalBankHook};
  net::SyncField<int> swaraBank{0, &PokerTableController::SwaraBankHook};
  net::SyncField<int> swaraJoinCost;
  net::SyncField<int> maxDarkBet;
  net::SyncField<int> currentBet;
  net::SyncField<std::uint16_t> swaraIndex;

 private:
  // Game start, deal.
  void ProcessGameStart();
  void GiveCardsServer();
  engine::Routine DealWait(float seconds);

  // Turns and moves.
  void NextTurn();
  void SetCurrentPlayerAvailableMoves();
  PokerTurnState CurrentTurnState(const PokerTablePlayer& player) const;
  // The current player when `move` is among his allowed moves and the game is in its betting.
  PokerTablePlayer* CurrentPlayerFor(PokerMoves move) const;
  // Tells the clients of a move that put chips in: `action` while he keeps chips, an all-in
  // once he has none (then he is all-in). Returns the history code of the move.
  MatchActionEnum ReportChipsMove(PokerTablePlayer& player, PokerAction action, MatchActionEnum code);
  bool FallPlayerAndCheckGameEnd(PokerTablePlayer& player);
  void FallPlayerServer(PokerTablePlayer& player);
  void SkipPlayerTurn();

  // Settlement and end.
  void FinishGame();
  void CalculateBetRemainder();
  std::int64_t GetPlayerCurrentEvaluationBet(std::size_t index) const;
  // Settles the pots: the refunds and the swara are applied here; the result's winners (session
  // indices by table position) are paid by the caller, their 64-bit amounts in full.
  PokerSettlementResult CalculateWinners();
  engine::Routine EndWait(bool hasPlayers, bool hasWinners);
  void ProcessGameEnd();
  // Every dealt player's ante and bet back (a game stopped before its settlement).
  void RefundStakes();

  // A seated player who awaits approval and may take part, with no approval of his under way.
  static bool AwaitsApproval(const PokerTablePlayer& player);

  // The swara join: whether he may join with `amount` more on his balance, and the join itself.
  bool CanJoinSwaraWith(const PokerTablePlayer& player, int amount) const;
  void JoinSwara(PokerTablePlayer& player);

  // Chips.
  // Moves chips from `from` onto a seated player's table balance, or, for a player whose table
  // money has gone back (or whose object is gone), into his account. Returns what went on the
  // table.
  std::int64_t PayChips(const ChipPlace& from, PokerTablePlayer* player, const std::string& userId, std::int64_t amount);
  void ReturnToAccount(const ChipPlace& from, PokerTablePlayer* player, const std::string& userId, std::int64_t amount);
  // A swara bank that will not be played goes back to its owners (PokerSwaraStakes).
  void ShareOutSwaraChips(const ChipPlace& from, std::int64_t amount);
  void DissolveSwaraBank();

  // Session helpers.
  PokerTablePlayer* PokerPlayerOf(const std::string& userId) const;
  PokerTablePlayer* SessionPlayerAt(std::size_t index) const;
  int SessionIndexOf(const PokerTablePlayer& player) const;
  bool HasFallenAt(std::size_t index) const;
  // A dealt player's stakes live in his SessionPlayer; his synchronized fields are written from it.
  bool IsAllInAt(std::size_t index) const;
  int AnteAt(std::size_t index) const;
  int BetAt(std::size_t index) const;
  // His stakes as places of the table's ledger.
  ChipPlace AnteOf(std::size_t index);
  ChipPlace BetOf(std::size_t index);
  // What the settlement pays out (the stakes and the old swara bank); empty once it has.
  ChipPlace Pot();
  ChipPlace SwaraBankPlace();
  // The bet he sees drops to 0 once the settlement has taken it.
  void ShowBetAsSpent(std::size_t index);
  void SetAllIn(std::size_t index);
  std::size_t CurrentIndex() const { return static_cast<std::size_t>(currentPlayerIndex); }
  void Record(int playerIndex, MatchActionEnum action, std::int64_t value);

  // Client.
  void CardsAreGivenHook(bool oldValue, bool newValue);
  void TotalBankHook(int oldValue, int newValue);
  void SwaraBankHook(int oldValue, int newValue);
  void OnGiveCardsRpc(double endTime);

  static inline engine::Ref<PokerTableController> clientInstance_;

  // Server state.
  float timeToStartSwaraMatch = 10.0f;
  engine::Template playerTemplate;
  std::vector<SessionPlayer> sessionPlayers;
  int currentDarkBet = 0;
  std::int64_t betBank = 0;
  std::int64_t anteBank = 0;
  // The settlement's pot (Pot()); 0 outside a settlement or a swara bank's share-out.
  std::int64_t pot_ = 0;
  bool canPlayDark = false;
  bool isGivingCards = false;
  engine::Ref<PokerTablePlayer> currentDealer;
  engine::Ref<PokerTablePlayer> previousPlayer;
  engine::Ref<PokerTablePlayer> currentPlayer;
  bool finishGameImmediatelyAfterGiveCards = false;
  int currentPlayerIndex = 0;
  int lastRaiserIndex = 0;
  int totalPlayersCount = 0;
  int currentPlayersCount = 0;
  std::vector<engine::Ref<PokerTablePlayer>> lastWinners;
  std::vector<engine::Ref<PokerTablePlayer>> swaraAutoParticipants;
  bool isFinishingGame = false;
  engine::RoutineHandle endWaitHandle;
  engine::RoutineHandle dealWaitHandle;
  bool isFinishedGracefully = false;
  // The pots of the running game have been paid (or its stakes refunded): nothing of it is
  // returned again.
  bool settled = false;
  // What the settlement put on each dealt player's table balance (remainder, refunds, wins).
  std::vector<std::int64_t> paidToTable;
  PokerSwaraStakes swaraStakes;
};
