/*
 * Runs a table's games on the server and passes synchronized changes to the table view on a
 * client. SetIsPlaying(true) deals and takes the antes; the tick then starts the dealing wait,
 * after which NextTurn offers moves until FinishGame settles. EndWait holds the result on screen
 * and calls SetIsPlaying(false), which clears the table. Stakes live in sessionPlayers, pass
 * through pot_ during settlement and end on balances, in accounts, in the commission or in
 * swaraBank. The flag settled tells every stopping path whether the stakes still have to be
 * refunded.
 */
#include "Networking/Poker/PokerTableController.h"

#include <algorithm>
#include <any>
#include <limits>
#include <tuple>

#include "Core/CardsDeck.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Logger/Logger.h"
#include "Networking/Poker/PokerBuyInLimits.h"
#include "Networking/Poker/PokerDeal.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerSettlement.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "Networking/Poker/PokerTableView.h"
#include "Networking/TableNetworkCalls.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "net/CallGuards.h"

namespace {

// The two modes that table validation accepts have decks of their own; any other value falls back
// to the full deck.
DeckSizeEnum DeckFor(TableGameMode mode) {
  switch (mode) {
    case TableGameMode::Poker36: return DeckSizeEnum::Medium36;
    case TableGameMode::Poker21: return DeckSizeEnum::Small21;
    default: return DeckSizeEnum::Full52;
  }
}

}  // namespace

PokerTableController::PokerTableController() {
  SyncFields(gameMode, blind, minBuyIn, maxBuyIn, commission, defaultAnimationTime, gameFinishAnimationTime, cardsAreGiven, totalBank,
             swaraBank, swaraJoinCost, maxDarkBet, currentBet, swaraIndex);
}

PokerTableController::~PokerTableController() = default;

void PokerTableController::ApplyTemplate(const TemplateSettings& settings) {
  playerTemplate = settings.playerTemplate;
  defaultAnimationTime = settings.defaultAnimationTime;
  gameFinishAnimationTime = settings.gameFinishAnimationTime;
  timeToStartSwaraMatch = settings.timeToStartSwaraMatch;
}

// All checks come before the first assignment, so a refused record leaves the table's present
// settings as they were.
std::optional<std::string> PokerTableController::ApplyGameSettings(const TableSettings& settings) {
  const auto* record = std::any_cast<PokerTableSetup>(&settings.gameSettings);
  if (record == nullptr) return "the table's settings carry no PokerTableSetup record";
  // The table opens with the framework's mode and seats; the record gives the game's part.
  PokerTableSetup checked = *record;
  checked.Mode = settings.mode;
  checked.MaxPlayers = settings.maxPlayers;
  if (auto refused = PokerGame::ValidateTableSetup(checked)) return refused;
  gameMode = settings.mode;
  blind = record->Blind;
  minBuyIn = record->MinBuyIn;
  maxBuyIn = record->MaxBuyIn;
  commission = record->Commission;
  return std::nullopt;
}

// Session helpers.

PokerTablePlayer* PokerTableController::PokerPlayerOf(const std::string& userId) const { return dynamic_cast<PokerTablePlayer*>(FindPlayer(userId)); }

// Null means either an index out of range or a player whose object is gone. The seat itself stays
// in the list until the next game starts, so indexes hold for the whole game.
PokerTablePlayer* PokerTableController::SessionPlayerAt(std::size_t index) const {
  return index < sessionPlayers.size() ? sessionPlayers[index].player.get() : nullptr;
}

// Gives −1 for someone who was not dealt in; Record turns such an index into the history's id for
// a missing player.
int PokerTableController::SessionIndexOf(const PokerTablePlayer& player) const {
  for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
    if (sessionPlayers[i].player == &player) return static_cast<int>(i);
  }
  return -1;
}

// A player whose object is gone counts as fallen, so the turn order passes over his seat.
bool PokerTableController::HasFallenAt(std::size_t index) const {
  const PokerTablePlayer* player = SessionPlayerAt(index);
  return player == nullptr || player->isFallen;
}

bool PokerTableController::IsAllInAt(std::size_t index) const { return sessionPlayers[index].isAllIn; }

int PokerTableController::AnteAt(std::size_t index) const { return sessionPlayers[index].anteBet; }

int PokerTableController::BetAt(std::size_t index) const { return sessionPlayers[index].currentBet; }

// The session record is the chip place and the player's own field only accompanies it. An ante can
// therefore still be refunded after the player object has been destroyed.
ChipPlace PokerTableController::AnteOf(std::size_t index) {
  PokerTablePlayer* player = SessionPlayerAt(index);
  return ChipPlace::Record(sessionPlayers[index].anteBet, player != nullptr ? &player->anteBet : nullptr);
}

ChipPlace PokerTableController::BetOf(std::size_t index) {
  PokerTablePlayer* player = SessionPlayerAt(index);
  return ChipPlace::Record(sessionPlayers[index].currentBet, player != nullptr ? &player->currentBet : nullptr);
}

ChipPlace PokerTableController::Pot() { return ChipPlace::Record(pot_); }

ChipPlace PokerTableController::SwaraBankPlace() { return ChipPlace::Field(swaraBank); }

// Changes the displayed field only. By the time FinishGame calls this, the chips of the record
// have already been gathered into the pot.
void PokerTableController::ShowBetAsSpent(std::size_t index) {
  if (PokerTablePlayer* player = SessionPlayerAt(index)) player->currentBet = 0;
}

void PokerTableController::SetAllIn(std::size_t index) {
  sessionPlayers[index].isAllIn = true;
  if (PokerTablePlayer* player = SessionPlayerAt(index)) player->isAllIn = true;
}

// History values are ints, so larger amounts are clamped instead of wrapping around.
void PokerTableController::Record(int playerIndex, MatchActionEnum action, std::int64_t value) {
  AddHistoryEntry(playerIndex < 0 ? HISTORY_MISSING_PLAYER_ID : playerIndex, action, ClampToInt(value));
}

// Saves what the settlement still needs once the object is gone: whether the cards were seen,
// which decides if a dark bet counts double, and the hand value. The departed flag makes a second
// call harmless to the count of remaining players.
void PokerTableController::OnPlayerDestroyed(PokerTablePlayer& player) {
  for (SessionPlayer& seat : sessionPlayers) {
    if (!(seat.player == &player) || seat.departed) continue;
    seat.departed = true;
    seat.viewedCards = player.viewedCards;
    seat.handValue = player.data ? player.data->HandValueServer() : 0;
    // He can act no more; one who had not fallen leaves the count of those still in.
    if (isPlaying && !isFinishingGame && !player.isFallen) --currentPlayersCount;
  }
}

// Game start and deal.

void PokerTableController::ProcessGameStart() {
  ClearMatchHistory();
  matchStartTime = engine::Time::UtcNow();
  CardsDeck deck(DeckFor(gameMode));
  // An index of 2 or more means a swara is pending. The first tie raises it from 1 to 2, and
  // another tie in that swara raises it to 3; a normal game starts again at 1.
  const bool normalGame = swaraIndex < 2;
  if (normalGame) swaraIndex = 1;

  sessionPlayers.clear();
  finishGameImmediatelyAfterGiveCards = false;
  betBank = 0;
  anteBank = 0;
  settled = false;

  // These two lists grow together, so a seat index from the deal fits both. Empty places and
  // players without hand data enter neither.
  std::vector<PokerTablePlayer*> seated;
  std::vector<PokerDealSeat> seats;
  for (const std::string& userId : tableUsers) {
    if (userId.empty()) continue;
    PokerTablePlayer* player = PokerPlayerOf(userId);
    if (player == nullptr || !player->data) continue;
    PokerTablePlayerData& data = *player->data;
    seats.push_back(PokerDealSeat{player->isOffGame, player->isApproved, data.participatesInSwara, player->balance});
    seated.push_back(player);
    // Cleared as soon as the deal input has copied it, so taking part once does not carry over to
    // a later swara. The settlement sets it again for the tied players.
    data.participatesInSwara = false;
  }
  const PokerDeal deal(seats, normalGame, blind);
  for (std::size_t seat = 0; seat < seated.size(); ++seat) {
    PokerTablePlayer& player = *seated[seat];
    if (deal.roles()[seat] == PokerDealRole::Dealt) continue;
    if (deal.roles()[seat] == PokerDealRole::Reserve) player.isInReserve = true;
    // With 0 here he cannot join a swara made by this game, as CanPlayerJoinSwara requires the
    // index of the game just played.
    player.data->playedSwaraIndex = 0;
  }
  for (const std::size_t seat : deal.dealt()) {
    PokerTablePlayer& player = *seated[seat];
    PokerTablePlayerData& data = *player.data;
    const int index = static_cast<int>(sessionPlayers.size());
    // The stakes he carries into the game; from here on they are written here first.
    sessionPlayers.push_back(SessionPlayer{&player, player.userId, player.nickname.value().value_or(""), player.tablePosition, false,
                                           player.anteBet, player.currentBet, 0, false, player.isAllIn});
    // The balance is recorded before the ante leaves it, so the history opens with what the player
    // brought.
    Record(index, MatchActionEnum::BalanceValue, player.balance);
    data.playedSwaraIndex = swaraIndex.value();
    player.isPlaying = true;
    player.winAmount = 0;
    player.commissionAmount = 0;
    const CardsEnum first = deck.PullCard();
    const CardsEnum second = deck.PullCard();
    const CardsEnum third = deck.PullCard();
    data.SetCardsServer(first, second, third);
    Record(index, MatchActionEnum::CardValue, static_cast<int>(first));
    Record(index, MatchActionEnum::CardValue, static_cast<int>(second));
    Record(index, MatchActionEnum::CardValue, static_cast<int>(third));
    Record(index, MatchActionEnum::HandValue, data.HandValueServer());
  }

  // Happens when no seat qualifies, for instance in a swara whose players have all gone;
  // FinishGame then returns the swara bank to its owners.
  if (sessionPlayers.empty()) {
    FinishGame();
    return;
  }

  const int dealt = static_cast<int>(sessionPlayers.size());
  std::int64_t unplaced = 0;
  for (int i = 0; i < dealt; ++i) {
    const PokerDealStake& stake = deal.stakes()[static_cast<std::size_t>(i)];
    PokerTablePlayer& player = *SessionPlayerAt(static_cast<std::size_t>(i));
    if (!WriteChips().Move(TableChips::BalanceOf(player), AnteOf(static_cast<std::size_t>(i)), stake.anteBet)) {
      // An ante the ledger refuses stays on his balance: the bank does not count it.
      unplaced += stake.anteBet;
      continue;
    }
    if (stake.isAllIn) SetAllIn(static_cast<std::size_t>(i));
    if (normalGame) Record(i, stake.isAllIn ? MatchActionEnum::PokerAnteBankAllIn : MatchActionEnum::PokerAnteBank, stake.anteBet);
  }
  // With three antes of 10 of which one was refused, the bank shows 20, matching the chips that
  // really moved.
  anteBank = deal.anteBank() - unplaced;
  maxDarkBet = deal.maxDarkBet();
  canPlayDark = deal.canPlayDark();
  finishGameImmediatelyAfterGiveCards = deal.finishesAfterDeal();
  // A swara is played for the bank of the earlier game, so that amount is shown in place of the
  // antes.
  totalBank = normalGame ? ClampToInt(anteBank) : swaraBank.value();
  totalPlayersCount = dealt;
  currentPlayersCount = dealt;

  // Winners of the last game who still sit here are offered as dealer. One who was not dealt in
  // appears as −1. If no dealer comes out of this, one is drawn at random.
  std::vector<int> winnerIndexes;
  for (const engine::Ref<PokerTablePlayer>& winner : lastWinners) {
    if (!winner || !winner->isInTable || winner->isOffGame) continue;
    winnerIndexes.push_back(SessionIndexOf(*winner));
  }
  const std::optional<int> lastWinner = PokerDeal::DealerFromLastWinners(winnerIndexes);
  currentPlayerIndex = lastWinner ? *lastWinner : engine::Random::Range(0, dealt);

  PokerTablePlayer& dealer = *SessionPlayerAt(static_cast<std::size_t>(currentPlayerIndex));
  currentDealer = &dealer;
  previousPlayer = &dealer;
  currentPlayer = &dealer;
  dealer.isDealer = true;
  // The dealer holds the turn flag only to time the delay before the cards are handed out.
  // NextTurn steps on from his index, so the player after him acts first.
  dealer.isTurnTime = true;
  dealer.timeSinceTurnStarted = Now();
  // No seat has index −1, so NextTurn cannot close the betting on the raiser test before somebody
  // has raised.
  lastRaiserIndex = -1;
  currentBet = 0;
  currentDarkBet = 0;
}

void PokerTableController::UpdateTickTable() {
  TableController::UpdateTickTable();
  if (!ServerIsActive() || IsTerminating() || !isPlaying || isGivingCards || isFinishingGame) return;
  PokerTablePlayer* current = currentPlayer.get();
  if (current == nullptr) {
    // The player whose turn it was has gone without passing it on: the game goes on without him.
    if (cardsAreGiven) {
      NextTurn();
    } else {
      GiveCardsServer();
    }
    return;
  }
  if (!current->isTurnTime) return;
  const double waited = Now() - current->timeSinceTurnStarted;
  if (cardsAreGiven) {
    // A player who is off the game does not get the rest of his time.
    if (waited > TurnTime() || current->isOffGame) SkipPlayerTurn();
    return;
  }
  // A swara needs only the minimum delay, while a normal game also allows for the ante animation
  // time if that is longer.
  const float dealDelay = swaraIndex >= 2 ? minWaitDelay : std::max(defaultAnimationTime.value(), minWaitDelay);
  if (waited > dealDelay) GiveCardsServer();
}

void PokerTableController::GiveCardsServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::GiveCardsServer)) return;
  if (!isPlaying || cardsAreGiven || isGivingCards || isFinishingGame) return;
  // Lowered during the deal so that nobody appears to be on turn; NextTurn raises the flag for the
  // first real turn.
  if (PokerTablePlayer* current = currentPlayer.get()) current->isTurnTime = false;
  isGivingCards = true;
  // Scales with the number of dealt players: 0.5 seconds and four players give 2 seconds. The
  // server waits 0.1 seconds longer than the end time it sends, so betting opens after the dealing
  // has ended.
  const float duration = defaultAnimationTime * static_cast<float>(sessionPlayers.size());
  SendRpc(TableNetworkCalls::GiveCardsRpc, Now() + duration);
  dealWaitHandle = StartRoutine(DealWait(duration + 0.1f));
  Record(currentPlayerIndex, MatchActionEnum::PokerCardsAreGiven, 0);
}

engine::Routine PokerTableController::DealWait(float seconds) {
  co_await engine::WaitForSeconds{seconds};
  // Released before the game goes on, so that ProcessGameEnd stops a deal wait only while one is
  // still pending.
  dealWaitHandle.Reset();
  // Has to be set before NextTurn, because the move rules offer nothing while the cards are not
  // given.
  cardsAreGiven = true;
  isGivingCards = false;
  if (finishGameImmediatelyAfterGiveCards) {
    FinishGame();
  } else {
    NextTurn();
  }
}

// Turns and moves.

void PokerTableController::NextTurn() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::NextTurn)) return;
  if (isFinishingGame) return;
  previousPlayer = currentPlayer;
  if (PokerTablePlayer* previous = previousPlayer.get()) {
    // With the moves withdrawn, a late command from the previous player no longer passes
    // CurrentPlayerFor.
    if (previous->data) previous->data->availableMoves = PokerMoves::None;
    previous->isTurnTime = false;
  }
  const int dealt = static_cast<int>(sessionPlayers.size());
  // Looks at every other seat once at most. If each of them has fallen or is all in, the loop runs
  // out and the game is settled.
  for (int step = 0; step < dealt - 1; ++step) {
    currentPlayerIndex = (currentPlayerIndex + 1) % dealt;
    // Tested before the fallen and all-in checks, so a raiser who went all in still closes the
    // round. With four seats and the last raise at seat 1, the game ends when the turn passes on
    // from seat 0.
    if (currentPlayerIndex == lastRaiserIndex) {
      FinishGame();
      return;
    }
    const auto index = static_cast<std::size_t>(currentPlayerIndex);
    if (HasFallenAt(index) || IsAllInAt(index)) continue;
    // The count includes all-in players. One player left in the game has nobody to bet against, so
    // he is given no turn.
    if (currentPlayersCount < 2) {
      FinishGame();
      return;
    }
    PokerTablePlayer& next = *SessionPlayerAt(index);
    currentPlayer = &next;
    SetCurrentPlayerAvailableMoves();
    next.timeSinceTurnStarted = Now();
    next.isTurnTime = true;
    return;
  }
  FinishGame();
}

// Copies the table's and the player's values at this moment; the answer must be computed again
// whenever one of them changes during a turn.
PokerTurnState PokerTableController::CurrentTurnState(const PokerTablePlayer& player) const {
  PokerTurnState turn;
  turn.cardsAreGiven = cardsAreGiven;
  turn.isFinishingGame = isFinishingGame;
  turn.tableBet = currentBet;
  turn.playerBet = player.currentBet;
  turn.balance = player.balance;
  turn.blind = blind;
  turn.maxDarkBet = maxDarkBet;
  turn.darkBet = currentDarkBet;
  turn.canPlayDark = canPlayDark;
  turn.viewedCards = player.viewedCards;
  return turn;
}

void PokerTableController::SetCurrentPlayerAvailableMoves() {
  PokerTablePlayer* player = currentPlayer.get();
  if (player == nullptr || !player->data) return;
  const PokerMoveOptions options = PokerMoveRules::Evaluate(CurrentTurnState(*player));
  // The range is written only together with the Raise flag. Without that flag the two fields may
  // still hold the numbers of an earlier turn.
  if (options.raise) {
    player->data->maxRaise = options.raise->maxRaise;
    player->data->minRaise = options.raise->minRaise;
  }
  player->data->availableMoves = options.moves;
}

// Every move method passes through here. The move is compared with the list the server computed
// itself, and a null result makes the caller ignore the command.
PokerTablePlayer* PokerTableController::CurrentPlayerFor(PokerMoves move) const {
  PokerTablePlayer* player = currentPlayer.get();
  if (!isPlaying || isFinishingGame || player == nullptr || !player->data) return nullptr;
  return Can(player->data->availableMoves, move) ? player : nullptr;
}

bool PokerTableController::AcceptsMoveFrom(const PokerTablePlayer& player) const {
  return isPlaying && !isFinishingGame && currentPlayer == &player;
}

void PokerTableController::RaiseServer(int amount) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::RaiseServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::Raise);
  // The amount is what he adds, not his new total: with a bet of 10 and a range of 30 to 100,
  // adding 30 brings him to 40.
  if (player == nullptr || amount < player->data->minRaise || amount > player->data->maxRaise) return;
  if (!WriteChips().Move(TableChips::BalanceOf(*player), BetOf(CurrentIndex()), amount)) return;
  currentBet = player->currentBet.value();
  lastRaiserIndex = currentPlayerIndex;
  betBank += amount;
  // Read after the chips have moved. A raise that empties the balance is an all-in and leaves
  // currentDarkBet alone, even if the cards are unseen.
  const bool dark = player->balance != 0 && !player->viewedCards;
  if (dark) {
    currentDarkBet = currentBet;
    player->isPlayingDark = true;
  }
  Record(currentPlayerIndex, ReportChipsMove(*player, PokerAction::Raise, dark ? MatchActionEnum::PokerDarkRaise : MatchActionEnum::PokerRaise),
         amount);
  // A raise with seen cards ends dark play, and NextTurn must already see that. After a dark raise
  // to 20, a seen raise to 40 leaves the dark player at exactly half the table bet, which opens
  // DarkCheck to him.
  if (player->viewedCards) canPlayDark = false;
  NextTurn();
}

// Must run after the chips have left the balance, because a balance of 0 is what turns the move
// into an all-in for the session, the clients and the history.
MatchActionEnum PokerTableController::ReportChipsMove(PokerTablePlayer& player, PokerAction action, MatchActionEnum code) {
  if (player.balance != 0) {
    player.ActionTakenRpc(action);
    return code;
  }
  SetAllIn(CurrentIndex());
  player.ActionTakenRpc(PokerAction::AllIn);
  return MatchActionEnum::PokerAllIn;
}

void PokerTableController::MatchServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::MatchServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::Match);
  if (player == nullptr) return;
  // A match neither raises the table bet nor moves lastRaiserIndex, so the round still ends at the
  // last raiser.
  const int paid = currentBet - player->currentBet;
  if (!WriteChips().Move(TableChips::BalanceOf(*player), BetOf(CurrentIndex()), paid)) return;
  betBank += paid;
  Record(currentPlayerIndex, ReportChipsMove(*player, PokerAction::Match, MatchActionEnum::PokerMatch), paid);
  if (!player->viewedCards) player->isPlayingDark = true;
  NextTurn();
}

void PokerTableController::AllInServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::AllInServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::AllIn);
  if (player == nullptr) return;
  // Copied first, since the move below empties the balance that betBank and the history need.
  const int all = player->balance;
  if (!WriteChips().Move(TableChips::BalanceOf(*player), BetOf(CurrentIndex()), all)) return;
  SetAllIn(CurrentIndex());
  betBank += all;
  // Only an all-in above the table bet acts as a raise. With a table bet of 100, a bet of 20 and
  // 50 left, he stands at 70, the table bet stays at 100 and he competes for the pots up to his
  // level.
  if (player->currentBet > currentBet) {
    currentBet = player->currentBet.value();
    lastRaiserIndex = currentPlayerIndex;
  }
  player->ActionTakenRpc(PokerAction::AllIn);
  Record(currentPlayerIndex, MatchActionEnum::PokerAllIn, all);
  if (player->viewedCards) canPlayDark = false;
  NextTurn();
}

void PokerTableController::DarkCheckServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::DarkCheckServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::DarkCheck);
  if (player == nullptr) return;
  // No chips move: unseen cards after dark play has closed make his bet count double in the
  // settlement, which already equals the table bet.
  player->ActionTakenRpc(PokerAction::DarkCheck);
  Record(currentPlayerIndex, MatchActionEnum::PokerDarkCheck, player->currentBet);
  NextTurn();
}

void PokerTableController::FallServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::FallServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::Fall);
  if (player == nullptr) return;
  // A true result means the game is already being settled, so the turn must not move on as well.
  if (!FallPlayerAndCheckGameEnd(*player)) NextTurn();
}

void PokerTableController::ViewCardsServer() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::ViewCardsServer)) return;
  PokerTablePlayer* player = CurrentPlayerFor(PokerMoves::ViewCards);
  if (player == nullptr) return;
  player->data->ShowCardsServer();
  player->viewedCards = true;
  player->isPlayingDark = false;
  Record(currentPlayerIndex, MatchActionEnum::PokerViewedCards, 0);
  // The turn stays with him and his time keeps running, but seen cards change both the permitted
  // moves and the raise range.
  SetCurrentPlayerAvailableMoves();
}

bool PokerTableController::FallPlayerAndCheckGameEnd(PokerTablePlayer& player) {
  // A player already out must not be counted twice, or the game would end with opponents still in
  // it.
  if (player.isFallen || player.isInReserve) return false;
  FallPlayerServer(player);
  --currentPlayersCount;
  // Before the cards are given the game is not ended here; the first NextTurn after the deal finds
  // too few players and settles it.
  if (currentPlayersCount > 1 || !cardsAreGiven) return false;
  FinishGame();
  return true;
}

void PokerTableController::FallPlayerServer(PokerTablePlayer& player) {
  player.isFallen = true;
  Record(SessionIndexOf(player), MatchActionEnum::PokerFall, 0);
}

void PokerTableController::SkipPlayerTurn() {
  PokerTablePlayer* player = currentPlayer.get();
  if (player == nullptr) return;
  SetOffGameDisconnectTimeServer(*player);
  // The cards test leaves a player skipped before the deal without handing on a betting turn that
  // has not begun.
  if (!FallPlayerAndCheckGameEnd(*player) && cardsAreGiven) NextTurn();
}

// Settlement.

void PokerTableController::FinishGame() {
  if (!isPlaying || isFinishingGame) return;
  // Raised before any chips move: the several paths that lead here then settle the game once, and
  // moves and ticks are ignored from now on.
  isFinishingGame = true;
  const MoneyCommitScope commit(*this);

  if (sessionPlayers.empty()) {
    // A swara nobody could be dealt into goes back to the players it belongs to.
    DissolveSwaraBank();
    swaraIndex = 0;
    swaraJoinCost = 0;
    lastWinners.clear();
    swaraAutoParticipants.clear();
    // Nobody was dealt in, so there are no stakes that a later stop would have to refund.
    settled = true;
    endWaitHandle = StartRoutine(EndWait(false, false));
    return;
  }

  if (PokerTablePlayer* current = currentPlayer.get()) current->isTurnTime = false;
  // Collects, for each seat, the chips this settlement puts back on the table balance, so that the
  // balance before the win can be worked out for the clients.
  paidToTable.assign(sessionPlayers.size(), 0);
  // Comes before the bank is summed, because it lowers betBank. With antes of 10 each and bets of
  // 50 and 80, 30 goes back and the bank is 20 + 100 = 120.
  CalculateBetRemainder();
  const std::int64_t bank = std::int64_t{totalBank} + betBank;
  totalBank = ClampToInt(bank);
  // Besides naming the winners, this moves the stakes into the pot and settles refunds, swara and
  // commission; the loop below pays the wins out of what remains.
  const PokerSettlementResult settlement = CalculateWinners();
  const std::vector<std::size_t>& winners = settlement.winners;

  for (const std::size_t index : winners) {
    SessionPlayer& seat = sessionPlayers[index];
    PokerTablePlayer* player = seat.player.get();
    if (player == nullptr) continue;
    // The synchronized amounts are ints; a win past INT_MAX is still paid in full (the excess to
    // his account).
    paidToTable[index] += PayChips(Pot(), player, seat.userId, settlement.winAmount[index]);
    IncrementPlayerAllTimeCommission(seat.userId, settlement.commissionAmount[index]);
    Record(static_cast<int>(index), MatchActionEnum::PokerWin, player->winAmount);
    Logger::LogInfo("Winner: " + seat.nickname + " - " + std::to_string(player->winAmount));
  }
  const bool hasWinners = !winners.empty();

  std::vector<std::string> usersIds;
  usersIds.reserve(sessionPlayers.size());
  for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
    const SessionPlayer& seat = sessionPlayers[i];
    usersIds.push_back(seat.userId);
    if (PokerTablePlayer* player = seat.player.get()) {
      const PokerTablePlayerData& data = *player->data;
      // Sent while the bet and the remainder still hold their values, as both are cleared right
      // after. A balance of 1000 that includes 300 paid in this settlement is reported as 700.
      player->GameFinishedRpc(totalBank, player->currentBet, player->remainder, ClampToInt(player->balance - paidToTable[i]), player->winAmount,
                              data.GetCardServer(0), data.GetCardServer(1), data.GetCardServer(2),
                              static_cast<std::uint16_t>(data.HandValueServer()), hasWinners);
      ShowBetAsSpent(i);
      player->remainder = 0;
      // The tied players take part in the swara without paying the join cost; everybody else
      // starts with the flag off.
      player->data->participatesInSwara =
          std::find(swaraAutoParticipants.begin(), swaraAutoParticipants.end(), engine::Ref<PokerTablePlayer>(player)) !=
          swaraAutoParticipants.end();
      Record(static_cast<int>(i), MatchActionEnum::FinalBalanceValue, player->balance);
    } else {
      Record(static_cast<int>(i), MatchActionEnum::FinalBalanceValue, 0);
    }
    IncrementPlayerGamesCount(seat.userId, std::find(winners.begin(), winners.end(), i) != winners.end());
  }
  totalBank = 0;
  // Wins, refunds, commission and the swara bank are all drawn from the pot, so it should be empty
  // at this point.
  if (pot_ != 0) Logger::LogError("Table " + TableID().ToString() + " keeps " + std::to_string(pot_) + " chips in the pot after its settlement");
  BuildAndSendMatchHistory(usersIds);
  // Set before the closing wait, so that a table stopped during the animation does not refund
  // stakes that were already paid out.
  settled = true;
  endWaitHandle = StartRoutine(EndWait(true, hasWinners));
}

void PokerTableController::CalculateBetRemainder() {
  std::vector<PokerStake> bets(sessionPlayers.size());
  for (std::size_t i = 0; i < bets.size(); ++i) bets[i].currentBet = BetAt(i);
  const auto remainder = PokerSettlement::CalculateBetRemainder(bets, maxDarkBet, currentBet, canPlayDark, currentDarkBet);
  if (!remainder) return;
  SessionPlayer& seat = sessionPlayers[remainder->index];
  const int back = static_cast<int>(remainder->amount);
  betBank -= back;
  PokerTablePlayer* player = seat.player.get();
  if (player != nullptr) player->remainder = back;
  // Paid out of the bet record itself, so CalculateWinners afterwards finds this bet lowered to
  // the second highest.
  const std::int64_t onTable = PayChips(BetOf(remainder->index), player, seat.userId, back);
  if (player != nullptr) paidToTable[remainder->index] += onTable;
}

// Once dark play is closed, an unseen bet of 20 counts as 40. For a player who has gone, the
// seat's saved flag answers in place of his object.
std::int64_t PokerTableController::GetPlayerCurrentEvaluationBet(std::size_t index) const {
  const PokerTablePlayer* player = SessionPlayerAt(index);
  const bool viewed = player != nullptr ? player->viewedCards.value() : sessionPlayers[index].viewedCards;
  const std::int64_t bet = BetAt(index);
  return canPlayDark || viewed ? bet : 2 * bet;
}

PokerSettlementResult PokerTableController::CalculateWinners() {
  lastWinners.clear();
  swaraAutoParticipants.clear();
  std::vector<PokerStake> stakes(sessionPlayers.size());
  for (std::size_t i = 0; i < stakes.size(); ++i) {
    const SessionPlayer& seat = sessionPlayers[i];
    const PokerTablePlayer* player = seat.player.get();
    PokerStake& stake = stakes[i];
    stake.nickname = seat.nickname;
    stake.handValue = player != nullptr ? player->data->HandValueServer() : seat.handValue;
    stake.anteBet = AnteAt(i);
    stake.currentBet = BetAt(i);
    stake.evaluationBet = GetPlayerCurrentEvaluationBet(i);
    // A player who is out or gone cannot win, but his ante and bet remain in the list and so in
    // the pots.
    stake.eligible = player != nullptr && !player->isFallen && !player->isFullyDisconnected && !player->hasLeftSession;
    stake.tablePosition = seat.tablePosition;
  }
  // Taken before the bank is gathered into the pot, which empties the field.
  const std::int64_t oldSwaraBank = swaraBank;
  // The stakes and the old swara bank make the pot the settlement pays out; the players' fields
  // keep showing their stakes until the game ends.
  for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
    WriteChips().Gather(ChipPlace::Record(sessionPlayers[i].anteBet), pot_);
    WriteChips().Gather(ChipPlace::Record(sessionPlayers[i].currentBet), pot_);
  }
  WriteChips().Gather(SwaraBankPlace(), pot_);
  // The bank is a synchronized int, so the settlement may not build a larger one; a pot that would
  // pass this limit is split between the tied hands.
  PokerSettlement settlement(stakes, commission, kMaxInt);
  const PokerSettlementResult result = settlement.CalculateWinners(oldSwaraBank);

  for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
    SessionPlayer& seat = sessionPlayers[i];
    PokerTablePlayer* player = seat.player.get();
    if (player != nullptr) {
      player->winAmount = ClampToInt(result.winAmount[i]);
      player->commissionAmount = ClampToInt(result.commissionAmount[i]);
    }
    if (result.refund[i] > 0) {
      // Chips of a pot nobody could win go back to whoever put them in, as part of his bet returned.
      paidToTable[i] += PayChips(Pot(), player, seat.userId, result.refund[i]);
      if (player != nullptr) player->remainder = ClampToInt(std::int64_t{player->remainder} + result.refund[i]);
    }
  }
  // The old swara bank, when nobody was left to play for it, belongs to the old swara's owners.
  if (result.unplayableSwaraBank > 0) ShareOutSwaraChips(Pot(), result.unplayableSwaraBank);

  const bool banked = WriteChips().Move(Pot(), SwaraBankPlace(), result.swaraBank);
  if (!banked && result.swara) {
    // A bank that cannot hold the swara's chips (chips without owners already in it): they go
    // back to its players, and no swara is played.
    std::vector<std::string> players;
    for (const std::size_t member : result.swara->members) players.push_back(sessionPlayers[member].userId);
    swaraStakes.Reset(std::move(players));
    ShareOutSwaraChips(Pot(), result.swaraBank);
  }
  if (result.swara && banked) {
    // The higher index marks the next game as a swara and lets in those who were dealt into this
    // one.
    swaraIndex = static_cast<std::uint16_t>(swaraIndex + 1);
    std::vector<std::string> owners;
    for (const std::size_t member : result.swara->members) {
      if (sessionPlayers[member].player) swaraAutoParticipants.push_back(sessionPlayers[member].player);
      owners.push_back(sessionPlayers[member].userId);
    }
    swaraStakes.Reset(std::move(owners));
    // Half of the new bank, rounded down: 301 chips make joining cost 150.
    swaraJoinCost = swaraBank / 2;
  } else {
    swaraIndex = 1;
    swaraJoinCost = 0;
    swaraStakes.Clear();
  }
  IncrementCommissionBalance(Pot(), result.commission);
  for (const std::size_t index : result.winners) {
    // Kept beyond this game because the next deal chooses its dealer from these players.
    if (sessionPlayers[index].player) lastWinners.push_back(sessionPlayers[index].player);
  }
  return result;
}

engine::Routine PokerTableController::EndWait(bool hasPlayers, bool hasWinners) {
  if (hasPlayers) {
    // With 2 seconds of finish and 1 second of default animation, a game with winners stays for
    // 7.5 seconds and one without for 4.5.
    const float seconds = hasWinners ? 2.0f * gameFinishAnimationTime + 3.5f * defaultAnimationTime
                                     : gameFinishAnimationTime + 2.5f * defaultAnimationTime;
    co_await engine::WaitForSeconds{seconds};
  }
  // This routine is about to reach ProcessGameEnd, which stops whatever endWaitHandle still holds;
  // released here, the routine is not stopped by its own call.
  endWaitHandle.Reset();
  isFinishedGracefully = true;
  SetIsPlaying(false);
}

// Game end and the framework's rules.

void PokerTableController::SetIsPlaying(bool value) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::SetIsPlaying)) return;
  // A second start during a game would clear the session records together with the stakes in them,
  // so it is ignored.
  if (value && isPlaying) return;
  TableController::SetIsPlaying(value);
  if (value) {
    ProcessGameStart();
    return;
  }
  // A game broken off before its settlement returns every stake; one that was settled has nothing
  // left to return.
  if (!isFinishedGracefully && !settled) RefundStakes();
  ProcessGameEnd();
}

void PokerTableController::RefundStakes() {
  const MoneyCommitScope commit(*this);
  for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
    SessionPlayer& seat = sessionPlayers[i];
    PokerTablePlayer* player = seat.player.get();
    // Reads the amounts from the session records, so a player whose object has gone is still
    // repaid through his user id. No commission is taken.
    PayChips(AnteOf(i), player, seat.userId, AnteAt(i));
    PayChips(BetOf(i), player, seat.userId, BetAt(i));
  }
  betBank = 0;
  anteBank = 0;
  settled = true;
}

void PokerTableController::ProcessGameEnd() {
  for (SessionPlayer& seat : sessionPlayers) {
    // His stakes are spent or refunded by now: only their display goes.
    seat.isAllIn = false;
    PokerTablePlayer* player = seat.player.get();
    if (player == nullptr) continue;
    player->isPlaying = false;
    player->anteBet = 0;
    player->currentBet = 0;
    player->isAllIn = false;
    player->isFallen = false;
    player->isPlayingDark = false;
    player->isTurnTime = false;
    if (player->data) {
      // The cards are removed only now, after the closing wait, since the clients show the hands
      // during it.
      player->data->ClearCardsServer();
      player->data->availableMoves = PokerMoves::None;
    }
  }
  if (PokerTablePlayer* dealer = currentDealer.get()) dealer->isDealer = false;
  cardsAreGiven = false;
  totalBank = 0;
  // When the game is stopped early, a wait left running would later end a game that it does not
  // belong to.
  if (endWaitHandle) endWaitHandle.Stop();
  endWaitHandle.Reset();
  // A game stopped during its deal: the deal wait must not hand out a turn later.
  if (dealWaitHandle) dealWaitHandle.Stop();
  dealWaitHandle.Reset();
  isGivingCards = false;
  isFinishingGame = false;
  isFinishedGracefully = false;
}

void PokerTableController::CheckStartConditions() {
  if (swaraIndex < 2) {
    TableController::CheckStartConditions();
    return;
  }
  // A pending swara starts on its own countdown, whoever is ready.
  if (isPlaying || IsTerminating()) return;
  // A negative start time means that no countdown is running; repeated calls leave a running one
  // as it is.
  if (startTime < 0) startTime = Now() + timeToStartSwaraMatch;
}

bool PokerTableController::AddUserValidate(net::ClientConnection&, const AuthenticationData&) { return true; }

TablePlayer* PokerTableController::CreateTableUserPlayer(const AuthenticationData& authData) {
  if (!playerTemplate) {
    Logger::LogError("Table " + TableID().ToString() + " has no player template");
    return nullptr;
  }
  engine::GameObject& object = engine::Instantiate(playerTemplate);
  auto* player = object.GetComponent<PokerTablePlayer>();
  // The settlement reads the hand data without testing for it, so a player object lacking that
  // component is not let in.
  if (player == nullptr || !player->data) {
    Logger::LogError("The player template of table " + TableID().ToString() + " makes no PokerTablePlayer with its data");
    engine::Destroy(object);
    return nullptr;
  }
  player->pokerTableController = this;
  player->isAllowedToParticipate = authData.initialBalance >= minBuyIn && authData.initialBalance >= blind;
  return player;
}

void PokerTableController::ReconnectTableUserPlayer(const std::string&) {}

void PokerTableController::DeleteTableUserPlayer(TablePlayer& tablePlayer) {
  auto* player = dynamic_cast<PokerTablePlayer*>(&tablePlayer);
  if (player == nullptr) return;
  if (player->data) {
    player->data->participatesInSwara = false;
    player->data->playedSwaraIndex = 0;
  }
  if (!isPlaying || !player->isPlaying) return;
  // A leaver who held the turn passes it on, unless his fall has already settled the game.
  if (!FallPlayerAndCheckGameEnd(*player) && player->isTurnTime) NextTurn();
}

// Chips waiting to be added count too. With blind 10, minimum buy-in 100 and 4 chips at hand, his
// account must hold at least 96.
bool PokerTableController::IsPlayerAllowedToParticipateFurther(TablePlayer& player) {
  const std::int64_t have = std::int64_t{player.balanceToAdd} + player.balance;
  if (have >= blind) return true;
  return player.totalBalance >= std::max<std::int64_t>(0, std::max(minBuyIn.value(), blind.value()) - have);
}

// While a swara is pending a low balance is no reason to ask again, since the tied players play it
// without paying.
bool PokerTableController::ShouldReapprovePlayer(TablePlayer& player) { return player.balance < blind && swaraIndex < 2; }

// Before a swara only those marked for it are approved without being asked; before a normal game
// the blind is what counts.
bool PokerTableController::ShouldAutoReapprovePlayerOnStart(TablePlayer& player) {
  if (swaraIndex < 2) return std::int64_t{player.balanceToAdd} + player.balance >= blind;
  const auto* poker = dynamic_cast<PokerTablePlayer*>(&player);
  return poker != nullptr && poker->data && poker->data->participatesInSwara;
}

void PokerTableController::AutoReApproveServer(TablePlayer& tablePlayer) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::AutoReApproveServer)) return;
  auto* player = dynamic_cast<PokerTablePlayer*>(&tablePlayer);
  if (player == nullptr) return;
  // Approved again without being asked: he brings the least that keeps him playing, when his
  // account has it, else nothing.
  const PokerBuyInLimits limits =
      PokerBuyInLimits::ForApproval(player->balance, player->balanceToAdd, player->totalBalance, blind, minBuyIn, maxBuyIn);
  const int topUp = limits.min <= limits.max ? limits.min : 0;
  if (topUp == 0 || !AwaitsApproval(*player) || !ShouldAutoReapprovePlayerOnStart(*player)) {
    ApproveJoinServer(*player, topUp);
    return;
  }
  // Approved at once, with the top-up requested afterwards and no callback, so this path does not
  // wait for the account to answer.
  TableController::ApproveJoinServer(*player);
  TakeUserBalance(*player, topUp, nullptr);
}

void PokerTableController::RequestReApproveServer(PokerTablePlayer& player) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::RequestReApproveServer)) return;
  if (!player.isInTable || !player.isApproved || !player.wasApproved) return;
  // Between normal games there is nothing to approve again; a running game or a pending swara is
  // needed.
  if (!isPlaying && swaraIndex <= 1) return;
  ReApproveServer(player);
}

void PokerTableController::ApproveJoinServer(PokerTablePlayer& player, int amount) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::ApproveJoinServer)) return;
  if (!AwaitsApproval(player)) return;
  if (amount == 0) {
    TableController::ApproveJoinServer(player);
    return;
  }
  const PokerBuyInLimits limits =
      PokerBuyInLimits::ForApproval(player.balance, player.balanceToAdd, player.totalBalance, blind, minBuyIn, maxBuyIn);
  if (!limits.Allows(amount)) return;
  // Approved once the account has paid; refused, he still awaits approval and his time runs.
  player.isApproving = true;
  // The account answers later, when the table or the player may be gone, so both are held as
  // references that are tested first. Until then isApproving keeps a second request out.
  const bool asked = TakeUserBalance(player, amount, [table = engine::Ref<PokerTableController>(this),
                                                      answered = engine::Ref<PokerTablePlayer>(player)](bool taken) {
    // A later buy-in of his (after he left and sat down again) keeps him approving.
    if (!answered || answered->pendingBuyIn > 0) return;
    answered->isApproving = false;
    if (taken && table) table->TableController::ApproveJoinServer(*answered);
  });
  // If no request went out, the flag has to be dropped here, or the player could not ask again.
  if (!asked) player.isApproving = false;
}

bool PokerTableController::AwaitsApproval(const PokerTablePlayer& player) {
  return player.isInTable && !player.isApproved && !player.hasLeftSession && player.isAllowedToParticipate && !player.isApproving;
}

bool PokerTableController::CanPlayerJoinSwara(const PokerTablePlayer& player) const {
  if (isPlaying || !IsSwaraActive() || !player.data || player.data->participatesInSwara) return false;
  // He must have been dealt into the game that made this swara: with index 3 his last played index
  // has to be 2.
  if (player.data->playedSwaraIndex + 1 < swaraIndex) return false;
  if (std::int64_t{player.balance} + player.totalBalance < swaraJoinCost) return false;
  return player.isInTable && !player.hasLeftSession && player.isApproved && player.isAllowedToParticipate;
}

void PokerTableController::AcceptSwaraJoinServer(PokerTablePlayer& player, int amount) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::AcceptSwaraJoinServer)) return;
  // One buy-in of his at a time.
  if (player.pendingBuyIn > 0 || !CanJoinSwaraWith(player, amount)) return;
  if (amount != 0) {
    const PokerBuyInLimits limits =
        PokerBuyInLimits::ForSwaraJoin(player.balance, player.totalBalance, blind, minBuyIn, maxBuyIn, swaraJoinCost);
    // A buy-in outside the limits is refused before any request goes to the account.
    if (!limits.Allows(amount)) return;
  }
  if (amount == 0) {
    JoinSwara(player);
    return;
  }
  // He joins once the account has paid, if the swara still waits for him then; the buy-in
  // stays on his table balance either way.
  TakeUserBalance(player, amount,
                  [table = engine::Ref<PokerTableController>(this), answered = engine::Ref<PokerTablePlayer>(player)](bool taken) {
                    if (taken && table && answered && table->CanJoinSwaraWith(*answered, 0)) table->JoinSwara(*answered);
                  });
}

bool PokerTableController::CanJoinSwaraWith(const PokerTablePlayer& player, int amount) const {
  if (IsTerminating() || ShouldTerminate() || !CanPlayerJoinSwara(player)) return false;
  // Both sums are made in 64 bits, and the bank must be able to take the join cost without passing
  // the int range.
  return std::int64_t{player.balance} + amount >= swaraJoinCost && std::int64_t{swaraBank} + swaraJoinCost <= kMaxInt;
}

void PokerTableController::JoinSwara(PokerTablePlayer& player) {
  // The join cost goes into the bank the swara is played for.
  const int cost = swaraJoinCost;
  // The payer is entered as an owner and marked as taking part only after the chips have moved, so
  // the list of owners never runs ahead of the bank.
  if (!WriteChips().Move(TableChips::BalanceOf(player), SwaraBankPlace(), cost)) return;
  swaraStakes.AddJoin(player.userId, cost);
  player.data->participatesInSwara = true;
}

void PokerTableController::StopAndReturnAllBalances() {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::PokerTableControllerServer::StopAndReturnAllBalances)) return;
  const MoneyCommitScope commit(*this);
  // The order matters: stopping the game returns open stakes to the balances, the swara bank
  // follows, and the base call then sends the table balances back to the accounts.
  if (isPlaying) SetIsPlaying(false);
  DissolveSwaraBank();
  if (swaraIndex > 1) swaraIndex = 1;
  swaraAutoParticipants.clear();
  TableController::StopAndReturnAllBalances();
}

// Chips.

std::int64_t PokerTableController::UnattributedChips() const {
  // Chips in the bank count as owned only if ShareOut names somebody for them. With neither tied
  // players nor joiners, the whole bank is reported here.
  std::int64_t ownedSwara = 0;
  if (swaraBank > 0) {
    for (const PokerSwaraStakes::Share& share : swaraStakes.ShareOut(swaraBank)) ownedSwara += share.amount;
  }
  return pot_ + (std::int64_t{swaraBank} - ownedSwara);
}

void PokerTableController::CountHeldChips(TableEscrow::Holdings& held) const {
  TableController::CountHeldChips(held);
  // After the settlement the stakes have become wins and balances, so counting them again would
  // name the same chips twice.
  if (isPlaying && !settled) {
    for (std::size_t i = 0; i < sessionPlayers.size(); ++i) {
      const std::int64_t stake = std::int64_t{AnteAt(i)} + BetAt(i);
      if (stake != 0) held[sessionPlayers[i].userId] += stake;
    }
  }
  if (swaraBank > 0) {
    for (const PokerSwaraStakes::Share& share : swaraStakes.ShareOut(swaraBank)) held[share.userId] += share.amount;
  }
}

// Returns only what reached the table balance, which FinishGame needs for the balance before the
// win. With 2,147,483,000 on the table and 1000 to pay, 647 fit and 353 go to the account.
std::int64_t PokerTableController::PayChips(const ChipPlace& from, PokerTablePlayer* player, const std::string& userId, std::int64_t amount) {
  if (amount <= 0) return 0;
  std::int64_t onTable = 0;
  if (player != nullptr && player->isInTable && !player->tableMoneyReturned) {
    // The table money of one player stays within an int; the rest waits in his account.
    const std::int64_t room = kMaxInt - (std::int64_t{player->balance} + player->balanceToAdd);
    onTable = std::clamp<std::int64_t>(amount, 0, std::max<std::int64_t>(room, 0));
    // What his balance does not take, the ledger's refusal included, goes to his account.
    if (onTable > 0 && !WriteChips().Move(from, TableChips::BalanceOf(*player), onTable)) onTable = 0;
  }
  ReturnToAccount(from, player, userId, amount - onTable);
  return onTable;
}

void PokerTableController::ReturnToAccount(const ChipPlace& from, PokerTablePlayer* player, const std::string& userId, std::int64_t amount) {
  if (amount <= 0) return;
  // Without a player object the user id alone directs the money, which is how somebody who left
  // during the game still gets it.
  if (player != nullptr) {
    ReturnUserBalance(from, *player, amount);
  } else {
    ReturnUserBalance(from, userId, amount);
  }
}

void PokerTableController::ShareOutSwaraChips(const ChipPlace& from, std::int64_t amount) {
  std::int64_t paid = 0;
  for (const PokerSwaraStakes::Share& share : swaraStakes.ShareOut(amount)) {
    // Looks each owner up by id at this moment, because he may have left since the swara was made;
    // he is then paid through his account.
    PayChips(from, PokerPlayerOf(share.userId), share.userId, share.amount);
    paid += share.amount;
  }
  // Without owners the chips stay in the bank rather than vanish.
  if (paid < amount) {
    Logger::LogError("Table " + TableID().ToString() + " keeps " + std::to_string(amount - paid) + " swara chips without owners");
    // Should the bank not take them either, they stay where they are, named by the ledger.
    std::ignore = WriteChips().Move(from, SwaraBankPlace(), amount - paid);
  }
}

void PokerTableController::DissolveSwaraBank() {
  const MoneyCommitScope commit(*this);
  const std::int64_t bank = swaraBank;
  // The bank is emptied into the pot and shared out from there, so that chips without an owner can
  // be put back into it. The owners are cleared last, since the sharing reads them.
  WriteChips().Gather(SwaraBankPlace(), pot_);
  swaraJoinCost = 0;
  if (bank > 0) ShareOutSwaraChips(Pot(), bank);
  swaraStakes.Clear();
}

// Client.

void PokerTableController::OnDestroy() {
  if (clientInstance_ == this) clientInstance_.Reset();
  if (tablesManager && ServerIsActive()) {
    const MoneyCommitScope commit(*this);
    // The last chances for the stakes of a game that never settled and a pending swara's chips
    // to reach their owners; the framework then returns the table money.
    if (isPlaying && !settled) RefundStakes();
    if (swaraBank > 0) DissolveSwaraBank();
  }
  TableController::OnDestroy();
}

void PokerTableController::OnStopClient() {
  if (PokerTableView* view = PokerTableView::Instance()) view->OnStopClient();
}

void PokerTableController::SetClientInstanceWithNotify() {
  // Set only where no server is active, so a process that also hosts tables does not take one of
  // them for its client table.
  if (!ServerIsActive()) clientInstance_ = this;
  TableController::SetClientInstanceWithNotify();
  // The view may have missed changes made before this table became the current one, so the hooks
  // are run by hand for each value that differs from its default.
  if (isPlaying) IsPlayingHook(false, true);
  if (cardsAreGiven) CardsAreGivenHook(false, true);
  if (totalBank != 0) TotalBankHook(0, totalBank);
  if (swaraBank != 0) SwaraBankHook(0, swaraBank);
}

// The hooks ignore their arguments and read the fields, so calling them by hand shows the same
// state as a real change.
void PokerTableController::IsPlayingHook(bool, bool) {
  PokerTableView* view = PokerTableView::Instance();
  if (view == nullptr) return;
  if (isPlaying) {
    view->MatchStarted();
  } else {
    view->MatchEnded();
  }
}

void PokerTableController::CardsAreGivenHook(bool, bool) {
  PokerTableView* view = PokerTableView::Instance();
  // The view is told when the cards are out; the change back to false at the end of a game is
  // passed over.
  if (view != nullptr && cardsAreGiven) view->CardsAreGiven();
}

void PokerTableController::TotalBankHook(int, int) {
  if (PokerTableView* view = PokerTableView::Instance()) view->UpdateTotalBank();
}

void PokerTableController::SwaraBankHook(int, int) {
  if (PokerTableView* view = PokerTableView::Instance()) view->UpdateSwaraBank();
}

void PokerTableController::OnGiveCardsRpc(double endTime) {
  if (!isClient()) {
    net::CallGuards::RpcCalledOnServer(TableNetworkCalls::GiveCardsRpc.signature.name());
    return;
  }
  // The call carries a point in time instead of a duration, so a client that receives it late has
  // less time left to show the dealing.
  if (PokerTableView* view = PokerTableView::Instance()) view->GiveCards(endTime);
}

const net::RemoteCallTable& PokerTableController::remoteCalls() const {
  // Built once on first use and then shared by all tables; it extends the base class's table, so
  // the inherited remote calls remain reachable.
  static const net::RemoteCallTable table(TableController::remoteCalls(),
                                          {net::RemoteCallTable::Bind<&PokerTableController::OnGiveCardsRpc>(TableNetworkCalls::GiveCardsRpc)});
  return table;
}
