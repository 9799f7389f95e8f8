/*
 * Checks which view calls a client makes when table and player state reaches it over the network.
 * Each test changes the server's objects, pumps the network so the client's replicas receive the
 * change, and then reads the list of calls that one recording view has written down. That view
 * plays both the table view and the seat widget, so the order of calls across the two can be
 * compared as well. The table and the players share one match id, and the client is connected and
 * ready before anything is spawned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerSeatView.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTableView.h"
#include "engine/GameObject.h"
#include "net/MatchInterest.h"

namespace pokertest {
namespace {

// The table view and one seat widget, writing down every call.
class RecordingView final : public PokerTableView, public PokerSeatView {
 public:
  // Calls in the order they came, arguments included. Those made on the seat widget start with
  // "seat.", which keeps them apart from the table view's own.
  std::vector<std::string> calls;
  // While false, GetGUI hands out no seat and IsSeatOf denies the one handed out before, as if the
  // table view had no widgets yet.
  bool laidOut = true;

  // Registers itself as the table view, so constructing the fixture's member is enough for the
  // client code to find it. TearDown takes the registration back.
  RecordingView() { SetInstance(this); }
  // Compares the whole text, arguments included: "UpdatePositions 2" is counted, while a bare
  // "UpdatePositions" would match nothing and give 0.
  std::size_t Count(const std::string& call) const { return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call)); }

  void MatchStarted() override { calls.push_back("MatchStarted"); }
  void MatchEnded() override { calls.push_back("MatchEnded"); }
  void CardsAreGiven() override { calls.push_back("CardsAreGiven"); }
  void UpdateTotalBank() override { calls.push_back("UpdateTotalBank"); }
  void UpdateSwaraBank() override { calls.push_back("UpdateSwaraBank"); }
  void GiveCards(double endTime) override { calls.push_back("GiveCards " + std::to_string(endTime)); }
  void OnStopClient() override { calls.push_back("OnStopClient"); }
  PokerSeatView* GetGUI(PokerTablePlayer&) override { return laidOut ? this : nullptr; }
  void ReleaseGUI(PokerTablePlayer&) override { calls.push_back("ReleaseGUI"); }
  bool IsSeatOf(const PokerSeatView* seat, const PokerTablePlayer&) const override { return seat == this && laidOut; }
  void UpdatePositions(int position) override { calls.push_back("UpdatePositions " + std::to_string(position)); }
  void UpdateReserveButtons() override { calls.push_back("UpdateReserveButtons"); }
  void ShowApproveWindow(PokerTablePlayer&) override { calls.push_back("ShowApproveWindow"); }
  void HideApproveWindow() override { calls.push_back("HideApproveWindow"); }
  void HideRaiseWindow() override { calls.push_back("HideRaiseWindow"); }
  void ShowControls(PokerTablePlayer&) override { calls.push_back("ShowControls"); }
  void ShowStatusLine() override { calls.push_back("ShowStatusLine"); }
  void ShowDisallowedDisconnectModal() override { calls.push_back("ShowDisallowedDisconnectModal"); }
  void HideDisallowedDisconnectModal() override { calls.push_back("HideDisallowedDisconnectModal"); }
  // The countdown calls leave no entry, so the tests that compare the whole list don't depend on
  // them.
  void UpdateCountdown(float) override {}
  void StopCountdown() override {}

  void Clear(PokerTablePlayer&) override { calls.push_back("seat.Clear"); }
  // std::to_string turns a bool into 0 or 1, which is why the expected texts end in "1" or "0" and
  // not in "true" or "false".
  void UpdateIsReservedState(bool value) override { calls.push_back("seat.UpdateIsReservedState " + std::to_string(value)); }
  void SetActiveBackground(bool value) override { calls.push_back("seat.SetActiveBackground " + std::to_string(value)); }
  void SetAsDisconnected() override { calls.push_back("seat.SetAsDisconnected"); }
  void SetBalance(int balance) override { calls.push_back("seat.SetBalance " + std::to_string(balance)); }
  void SetDealer(bool value) override { calls.push_back("seat.SetDealer " + std::to_string(value)); }
  void ShowFallenMessage() override { calls.push_back("seat.ShowFallenMessage"); }
  void ShowIsAllInMessage() override { calls.push_back("seat.ShowIsAllInMessage"); }
  void ShowBet() override { calls.push_back("seat.ShowBet"); }
  void ShowBetAnimation(int anteBet) override { calls.push_back("seat.ShowBetAnimation " + std::to_string(anteBet)); }
  void ShowCardsAsViewed() override { calls.push_back("seat.ShowCardsAsViewed"); }
  void UpdateDarkBadge() override { calls.push_back("seat.UpdateDarkBadge"); }
  void ShowMessage(PokerAction action) override { calls.push_back("seat.ShowMessage " + ToString(action)); }
  void ShowWinAnimation(int totalBank, int finalBet, int remainder, int preWinBalance, int winAmount, bool hasWinners) override {
    calls.push_back("seat.ShowWinAnimation " + std::to_string(totalBank) + " " + std::to_string(finalBet) + " " + std::to_string(remainder) +
                    " " + std::to_string(preWinBalance) + " " + std::to_string(winAmount) + " " + std::to_string(hasWinners));
  }
  void ShowCardsValues() override { calls.push_back("seat.ShowCardsValues"); }
  // The cards are written as their enum numbers followed by the hand value. The overload without
  // arguments records the bare name, so a test can tell the two apart.
  void ShowCardsValues(CardsEnum card1, CardsEnum card2, CardsEnum card3, std::uint16_t handValue) override {
    calls.push_back("seat.ShowCardsValues " + std::to_string(static_cast<int>(card1)) + " " + std::to_string(static_cast<int>(card2)) + " " +
                    std::to_string(static_cast<int>(card3)) + " " + std::to_string(handValue));
  }
  void HideCardsValues() override { calls.push_back("seat.HideCardsValues"); }
};

// A pure client (the package's server of the fixture is no process server), so the client
// side of the game runs as on a phone: the table announces itself, the player binds his seat.
class PokerClientHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::NetworkClient& client = net.AddClient(false);
    // The client must know how to build each object by its asset id before the server's spawn
    // messages arrive, so the templates are registered before it connects.
    PokerGame::ForEachTemplate([&](net::AssetId id, engine::Template objectTemplate) { client.RegisterTemplate(id, objectTemplate); });
    client.Connect("", 7777);
    net.Pump();
    client.Ready();
    net.Pump();
  }
  // Runs before the fixture's members are destroyed, so the registered instance never points to a
  // view that is gone.
  void TearDown() override { PokerTableView::SetInstance(nullptr); }

  PokerTableController& SpawnTable() {
    engine::GameObject& object = engine::Instantiate(&PokerGame::BuildPoker36Table);
    object.GetComponent<net::MatchInterest>()->SetMatchId(match);
    // With no interval to wait for, a changed field goes out with the next Pump, and the tests can
    // pump once per change.
    object.GetComponent<PokerTableController>()->syncInterval = 0;
    net.server->Spawn(object);
    net.Pump();
    return *object.GetComponent<PokerTableController>();
  }
  PokerTablePlayer& SpawnPlayer(bool seated = true) {
    engine::GameObject& object = engine::Instantiate(&PokerGame::BuildPlayer);
    object.GetComponent<net::MatchInterest>()->SetMatchId(match);
    auto& player = *object.GetComponent<PokerTablePlayer>();
    player.syncInterval = 0;
    // These fields are set before the object is given to the connection, so the client gets them
    // with the spawn and not as later changes. A seated player starts at position 2, approved and
    // allowed to take part.
    player.isInTable = seated;
    player.tablePosition = seated ? 2 : -1;
    player.isApproved = true;
    player.isAllowedToParticipate = true;
    net.server->GivePlayerObject(net.connection(0), object);
    net.Pump();
    return player;
  }
  // The client's copy of a server object, looked up on client 0, the one SetUp adds. Client-side
  // state has to be read from it, not from the server's player.
  PokerTablePlayer* Replica(const PokerTablePlayer& server) { return net.Replica<PokerTablePlayer>(0, server.gameObject()); }

  // Declared before the network fixture, so it is built first and destroyed last: the client
  // objects in the fixture never outlive the view.
  RecordingView view;
  nettest::NetFixture net;
  const net::Guid match = net::Guid::NewGuid();
};

// The player's start needs both objects on the client. Each order of arrival must end in the same
// single set of calls, neither skipped nor made twice.
TEST_F(PokerClientHooksTest, ThePlayerCompletesHisStartOnceWhicheverComesFirst) {
  for (const bool tableFirst : {true, false}) {
    SCOPED_TRACE(tableFirst ? "table first" : "player first");
    view.calls.clear();
    PokerTableController* table = tableFirst ? &SpawnTable() : nullptr;
    PokerTablePlayer& player = SpawnPlayer();
    if (!tableFirst) {
      EXPECT_EQ(view.Count("ShowControls"), 0u) << "no start before the table is known";
      table = &SpawnTable();
    }
    EXPECT_EQ(view.Count("ShowControls"), 1u);
    EXPECT_EQ(view.Count("ShowStatusLine"), 1u);
    // Seat 2 was painted by the replay, the approval hid the buy-in window.
    EXPECT_EQ(view.Count("UpdatePositions 2"), 1u);
    EXPECT_EQ(view.Count("HideApproveWindow"), 1u);
    EXPECT_NE(Replica(player)->BoundSeat(), nullptr);
    // Both objects are removed and the removal is pumped to the client, so the second pass starts
    // without a table or player from the first.
    engine::Destroy(player.gameObject());
    engine::Destroy(table->gameObject());
    net.Pump();
  }
}

TEST_F(PokerClientHooksTest, FieldChangesBecomeSeatCalls) {
  PokerTableController& table = SpawnTable();
  PokerTablePlayer& player = SpawnPlayer();
  (void)table;
  struct Case {
    const char* name;
    // A plain function pointer, so the changes can't capture anything and work only on the player
    // passed in.
    void (*change)(PokerTablePlayer&);
    std::vector<std::string> calls;
  };
  // One player goes through all the cases, so their order matters. "fallen cleared" and "turn
  // over" undo the case before them, and the last one needs the seat released by "unseated". It
  // clears the isDealer that the first case set, so the field really changes and still no seat
  // call follows.
  const Case cases[] = {
      {"dealer", [](PokerTablePlayer& p) { p.isDealer = true; }, {"seat.SetDealer 1"}},
      {"balance", [](PokerTablePlayer& p) { p.balance = 250; }, {"seat.SetBalance 250"}},
      {"bet", [](PokerTablePlayer& p) { p.currentBet = 20; }, {"seat.ShowBet"}},
      {"ante before the deal", [](PokerTablePlayer& p) { p.anteBet = 10; }, {"seat.ShowBetAnimation 10"}},
      {"dark", [](PokerTablePlayer& p) { p.isPlayingDark = true; }, {"seat.UpdateDarkBadge"}},
      {"viewed", [](PokerTablePlayer& p) { p.viewedCards = true; }, {"seat.ShowCardsAsViewed"}},
      {"all-in", [](PokerTablePlayer& p) { p.isAllIn = true; }, {"seat.ShowIsAllInMessage"}},
      {"fallen", [](PokerTablePlayer& p) { p.isFallen = true; }, {"seat.ShowFallenMessage"}},
      {"fallen cleared shows nothing", [](PokerTablePlayer& p) { p.isFallen = false; }, {}},
      {"turn", [](PokerTablePlayer& p) { p.isTurnTime = true; }, {"seat.SetActiveBackground 1"}},
      {"turn over", [](PokerTablePlayer& p) { p.isTurnTime = false; }, {"HideRaiseWindow", "seat.SetActiveBackground 0"}},
      {"disallowed", [](PokerTablePlayer& p) { p.isAllowedToParticipate = false; }, {"UpdateReserveButtons", "ShowDisallowedDisconnectModal"}},
      {"unapproved", [](PokerTablePlayer& p) { p.isApproved = false; }, {"ShowApproveWindow"}},
      {"unseated", [](PokerTablePlayer& p) { p.isInTable = false; }, {"UpdateReserveButtons", "UpdatePositions 0", "ReleaseGUI", "HideApproveWindow"}},
      {"unbound: nothing on a seat", [](PokerTablePlayer& p) { p.isDealer = false; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the calls of the spawn or of the previous case. The comparison below covers the whole
    // list, so an extra call or a different order fails too.
    view.calls.clear();
    c.change(player);
    net.Pump();
    EXPECT_EQ(view.calls, c.calls);
  }
}

TEST_F(PokerClientHooksTest, RemoteCallsReachTheBoundSeatOnly) {
  PokerTableController& table = SpawnTable();
  (void)table;
  PokerTablePlayer& seated = SpawnPlayer();
  view.calls.clear();
  seated.ActionTakenRpc(PokerAction::DarkCheck);
  seated.GameFinishedRpc(150, 40, 10, 60, 85, CardsEnum::AceOfHearts, CardsEnum::KingOfHearts, CardsEnum::QueenOfHearts, 310, true);
  net.Pump();
  // The settlement makes two seat calls: the win animation with the first five numbers and the
  // winners flag as 1, then the cards as 14, 26 and 25 with the hand value 310.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"seat.ShowMessage DarkCheck", "seat.ShowWinAnimation 150 40 10 60 85 1",
                                                  "seat.ShowCardsValues 14 26 25 310"}));
  // A player seen before the table view is laid out has no seat: his calls show nothing.
  view.laidOut = false;
  // Leaving and retaking the place makes the client ask for a seat again, and this time it gets
  // none. The Pump in between is needed: without it the field would be true again before it was
  // sent, and the client would see no change.
  seated.isInTable = false;
  net.Pump();
  seated.isInTable = true;
  net.Pump();
  view.calls.clear();
  seated.ActionTakenRpc(PokerAction::Raise);
  net.Pump();
  EXPECT_TRUE(view.calls.empty());
}

// What a settlement left a player on the table outlives the return of his money that a stop
// makes right after it, with or without a seat widget.
TEST_F(PokerClientHooksTest, TheClientKeepsWhatTheLastSettlementLeftHim) {
  SpawnTable();
  for (const bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "with a seat" : "without a seat");
    // Set before the player is spawned, because the seat is looked up as he arrives.
    view.laidOut = laidOut;
    PokerTablePlayer& player = SpawnPlayer();
    PokerTablePlayer* replica = Replica(player);
    ASSERT_NE(replica, nullptr);
    EXPECT_EQ(replica->lastSettlementClient().count, 0);
    player.GameFinishedRpc(150, 40, 10, 60, 85, CardsEnum::AceOfHearts, CardsEnum::KingOfHearts, CardsEnum::QueenOfHearts, 310, true);
    // The balance is emptied before the Pump, so the client gets the settlement and the emptied
    // balance in the same round.
    player.balance = 0;
    net.Pump();
    EXPECT_EQ(replica->balance, 0);
    EXPECT_EQ(replica->lastSettlementClient().count, 1);
    // Made up from the call's own arguments: 60 before the win, 10 of remainder and 85 won give
    // 155, although the synced balance is already 0.
    EXPECT_EQ(replica->lastSettlementClient().balance, 60 + 10 + 85);
    engine::Destroy(player.gameObject());
    net.Pump();
  }
}

TEST_F(PokerClientHooksTest, TheTableDrivesTheTableViewAndReplaysWhatCameBefore) {
  // Built by hand and not through SpawnTable, since the fields have to be set between building the
  // object and spawning it.
  engine::GameObject& object = engine::Instantiate(&PokerGame::BuildPoker36Table);
  object.GetComponent<net::MatchInterest>()->SetMatchId(match);
  auto& table = *object.GetComponent<PokerTableController>();
  table.syncInterval = 0;
  SpawnPlayer();
  // What the table holds when it is spawned is replayed once it announces itself.
  struct Setter : PokerTableController {
    static void Prepare(PokerTableController& t) {
      auto& self = static_cast<Setter&>(t);
      self.isPlaying = true;
      self.totalBank = 40;
    }
  };
  Setter::Prepare(table);
  view.calls.clear();
  net.server->Spawn(object);
  net.Pump();
  // Once as the spawn state is applied, once more in the replay after the announcement.
  EXPECT_EQ(view.Count("MatchStarted"), 2u);
  EXPECT_EQ(view.Count("UpdateTotalBank"), 2u);
  // Neither the deal nor the swara bank was set on the table, so the replay stays silent about
  // them.
  EXPECT_EQ(view.Count("CardsAreGiven"), 0u);
  EXPECT_EQ(view.Count("UpdateSwaraBank"), 0u);
  // Server and client objects live in one process here; the client instance has to be the replica,
  // not the server's table.
  EXPECT_EQ(PokerTableController::ClientInstance(), net.Replica<PokerTableController>(0, object));
}

}  // namespace
}  // namespace pokertest
