#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerControlsGUI.h"
#include "Client/Poker/PokerGeneralGUI.h"
#include "Client/Poker/PokerJoinSwaraGUI.h"
#include "Client/Poker/PokerPlayerGUI.h"
#include "Client/Poker/PokerRaiseGUI.h"
#include "Client/Poker/PokerTableGUI.h"
#include "PokerTestSupport.h"
#include "audio/RecordingAudioDevice.h"
#include "net/NetworkClient.h"
#include "net/NetworkClock.h"
#include "ui/Canvas.h"
#include "ui/InputRouter.h"

namespace scenetest {

// The table scene "PokerClient" of one client, in the process that runs the table server:
// the real table, real players and the in-memory network, with time stepped by hand.
//
// The scene's client is polled as a client process of its own (net::ClientProcessScope): its
// table is the client's table, its clock is the client's estimate. Opponents are wire clients
// of the game fixture that join before the scene's client and never reach the scene (the
// table view is hidden while they are polled). Sounds go to a recording device. Input goes
// through a ui::InputRouter at the canvas's screen points, as a user's would.
class PokerSceneFixture {
 public:
  static constexpr double kFrame = 1.0 / 20;
  static constexpr const char* kLocalUser = "me";

  // A table of four seats that starts once three players are approved.
  static pokertest::PokerTableOptions ThreeToStart();

  explicit PokerSceneFixture(const pokertest::PokerTableOptions& options = {});
  ~PokerSceneFixture();
  PokerSceneFixture(const PokerSceneFixture&) = delete;
  PokerSceneFixture& operator=(const PokerSceneFixture&) = delete;

  // An opponent who sits and buys in (before the scene's client joins).
  pokertest::PokerClient& SeatOpponent(const std::string& userId, std::int16_t seat, int buyIn = 100, int account = 10000);
  // The table scene loads (once), as the client loads it before it declares itself ready.
  void LoadScene();
  // The table scene loads, then the scene's client connects as kLocalUser and is admitted.
  void JoinLocal(int account = 10000);
  // The local player clicks the free place at `screenSeat` and buys in the least amount
  // through the buy-in window; false when a step did not happen.
  bool SitAndBuyIn(int screenSeat);
  // Alice (seat 0) and bob (seat 1) sit, the scene's client joins and sits at seat 2. With a
  // table of three to start, the first game begins a second later.
  bool SeatThree();
  // An opponent's connection drops (his client stops out of the scene's sight).
  void DisconnectOpponent(const std::string& userId);
  // The current player, an opponent, makes a move his rules allow that keeps him in the game:
  // a match, else a dark check, else the least raise, else a fall.
  void OpponentPlays();
  // With SeatThree done: alice and bob are dealt equal hands, the local player a lower one,
  // and alice deals. Bob raises the least, the local player matches with his button (or raises
  // all the raise window lets him), alice and bob match what is left: the stakes are equal and
  // the game ends in a swara of alice and bob. False when a step did not happen.
  bool PlayIntoSwara(bool raiseAll = false);
  // Every opponent whose turn comes gives up, until the game is being finished.
  bool OpponentsFallUntilTheEnd(double seconds = 10);
  // The betting runs (cards given, a player's turn).
  bool RunUntilBetting(double seconds = 30);
  // Opponents play until it is the local player's turn in the betting.
  bool RunUntilLocalTurn(double seconds = 60);
  // The scene's client stops reading the network while set (a slow client).
  bool localLagging = false;

  // One frame of `seconds` (scaled time), then the network settles.
  void Step(double seconds = kFrame);
  void Advance(double seconds);
  void Pump();
  // Lets the backend's answers arrive without time passing.
  void Settle();
  // Frames until the condition holds, at most `seconds`.
  bool RunUntil(const std::function<bool()>& condition, double seconds = 60);

  // Presses and releases the pointer at the object's centre (or at `fraction` of its width);
  // false when something else would take the press.
  bool Click(const engine::GameObject& object, float fraction = 0.5f);
  // Whether the object is shown (active in the hierarchy).
  static bool Shown(const engine::GameObject* object) { return object != nullptr && object->activeInHierarchy(); }

  // The scene's client's replicas.
  PokerTablePlayer* Local() const;
  PokerTableController* ClientTable() const;
  // The scene's client's replica of a user's player object.
  PokerTablePlayer* ReplicaOf(const std::string& userId) const;
  // The seat view that shows a user's player, or nullptr.
  PokerPlayerGUI* SeatOf(const std::string& userId) const;
  // Server side.
  PokerTablePlayer* ServerPlayer(const std::string& userId) const { return game.Player(userId); }
  pokertest::TestPokerTable& Table() const { return *game.table; }

  PokerTableGUI& View() const { return *PokerTableGUI::Instance(); }
  PokerControlsGUI& Controls() const { return *View().controlsGUI; }
  PokerRaiseGUI& RaiseWindow() const { return *View().raiseGUI; }
  PokerApproveGUI& ApproveWindow() const { return *View().approveGUI; }
  PokerJoinSwaraGUI& SwaraWindow() const { return *View().joinSwaraGUI; }
  PokerGeneralGUI& StatusLine() const { return *View().generalGUI; }
  std::string StatusText() const;
  // The scene's objects by path below the canvas ("Windows/RaiseWindow").
  engine::GameObject* Find(const std::string& path) const;
  // A move button of the control panel by its name ("Fall", "Raise", ...).
  engine::GameObject* MoveButton(const std::string& name) const { return Find("Controls/InTable/InGame/Turn/" + name); }

  // Plays and stops of a clip on the recording device, by the clip's name ("card", "chips", ...).
  std::size_t Plays(std::string_view clip) const;
  std::size_t Stops(std::string_view clip) const;

  // Server time.
  double Now() const { return net::NetworkClock::time(); }
  engine::Runtime& runtime() { return game.harness.runtime; }

  pokertest::PokerFixture game;
  audio::RecordingAudioDevice* audio = nullptr;
  ui::Canvas* canvas = nullptr;
  ui::InputRouter input;
  std::unique_ptr<net::NetworkClient> client;

 private:
  std::optional<engine::ScopedRandomSource> script_;
  void PollLocal();
  void PollOpponents();
};

}  // namespace scenetest
