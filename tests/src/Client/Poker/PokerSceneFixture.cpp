/*
 * Drives one client's table scene and a table server in the same process by hand-made frames. Step
 * moves the game's time and then calls Pump, which carries messages between the server, the
 * scene's client and the opponents until follow-ups have had rounds to arrive. The higher actions
 * are built on that: they click a widget or send an opponent's command, then wait with RunUntil,
 * mostly on the server's table. LoadScene sets the canvas that clicks and lookups need, and
 * JoinLocal creates the client behind Local and the replica lookups, so both come before any local
 * action.
 */
#include "PokerSceneFixture.h"

#include <deque>

#include "Chat/ChatManager.h"
#include "Core/DeckSizeEnum.h"
#include "Networking/NetworkMessages.h"
#include "Networking/Poker/PokerGame.h"
#include "PokerClientScene.h"
#include "audio/AudioSystem.h"
#include "content/GameContent.h"
#include "engine/GameObject.h"
#include "net/ClientProcessScope.h"
#include "net/InMemoryClientTransport.h"
#include "net/NetworkServer.h"
#include "sounds/TableSounds.h"

namespace scenetest {

namespace {

constexpr std::uint16_t kPort = 7777;

// While it lives, the table view and the chat are nobody's: the opponents' replicas made
// meanwhile never bind to the view, and their chats never become the local client's.
class HiddenView {
 public:
  // The current view is saved before it is cleared. When two of these nest, the inner one saves
  // and restores null, so the view stays hidden until the outer one ends.
  HiddenView() : view_(PokerTableView::Instance()) { PokerTableView::SetInstance(nullptr); }
  // Puts the saved view back over whatever is set by then, so a view installed while this object
  // lives would be lost.
  ~HiddenView() { PokerTableView::SetInstance(view_); }

 private:
  PokerTableView* view_;
  ChatManager::OtherClientsScope chats_;
};

}  // namespace

pokertest::PokerTableOptions PokerSceneFixture::ThreeToStart() {
  pokertest::PokerTableOptions options;
  options.minPlayers = 3;
  return options;
}

// The scene is only registered here, by name and builder. Nothing is built until LoadScene, which
// leaves a test free to seat opponents first.
PokerSceneFixture::PokerSceneFixture(const pokertest::PokerTableOptions& options) : game(options) {
  engine::Runtime& rt = runtime();
  content::GameContent::Generate(rt.resources());
  sounds::TableSounds::Register(rt.resources());
  // The audio system takes ownership of the device. `audio` is a plain pointer for reading the
  // recorded calls and must not be deleted.
  audio = &audio::AudioSystem::Of(rt).UseDevice(std::make_unique<audio::RecordingAudioDevice>());
  rt.scenes().Register(PokerClientScene::kName, &PokerClientScene::Build);
}

// The client's transport was made on the game's network, so the client disconnects and goes while
// `game` still stands.
PokerSceneFixture::~PokerSceneFixture() {
  if (client) client->Disconnect();
  client.reset();
}

pokertest::PokerClient& PokerSceneFixture::SeatOpponent(const std::string& userId, std::int16_t seat, int buyIn, int account) {
  HiddenView hidden;
  return game.Seat(userId, seat, buyIn, account);
}

void PokerSceneFixture::LoadScene() {
  // A canvas already found means the scene is loaded, so JoinLocal may follow an explicit
  // LoadScene without building a second one.
  if (canvas != nullptr) return;
  runtime().scenes().LoadSceneAsync(PokerClientScene::kName, engine::LoadSceneMode::Additive);
  // The load is asynchronous. A frame of zero length lets it finish without moving the game's
  // clock.
  Step(0);
  // Keeps the last canvas found, so clicks and Find work on one canvas.
  for (ui::Canvas* found : ui::Canvas::AllIn(runtime())) canvas = found;
  input.SetCanvases({canvas});
}

void PokerSceneFixture::JoinLocal(int account) {
  // As the client does: the table scene is in place before the client declares itself ready.
  LoadScene();
  client = std::make_unique<net::NetworkClient>(std::make_unique<net::InMemoryClientTransport>(game.harness.network));
  // Templates and the disconnect handler are registered before Connect, so they are in place for
  // the first messages the client reads.
  PokerGame::ForEachTemplate([&](net::AssetId id, engine::Template objectTemplate) { client->RegisterTemplate(id, objectTemplate); });
  net::NetworkClient* raw = client.get();
  client->RegisterHandler<DisconnectMessage>([raw](const DisconnectMessage&) { raw->Disconnect(); });
  // The count before connecting tells afterwards whether the server accepted a new connection. If
  // it did not grow, the admission below is skipped.
  const std::size_t known = game.harness.server().connections().size();
  client->Connect("", kPort);
  Pump();
  if (game.harness.server().connections().size() > known) {
    // Takes the connection with the highest key as the new one, which relies on later connections
    // getting higher ids.
    const std::shared_ptr<net::ClientConnection> conn = game.harness.server().connections().rbegin()->second;
    conn->SetAuthenticationData(tabletest::TableTestHarness::User(kLocalUser, account));
    game.harness.tables->AddPendingPlayerConnection(*conn, game.table->TableID());
  }
  // try_emplace keeps an account that a test has already put in the backend, so `account` counts
  // there only for a user not yet known.
  game.backend->accounts.try_emplace(kLocalUser, account);
  // Ready comes after the connection has its user and is pending at the table. Sent earlier, it
  // could be handled for a connection the table does not expect.
  client->Ready();
  Pump();
}

void PokerSceneFixture::PollLocal() {
  // A lagging client skips its poll while the server and the opponents go on. What was sent to it
  // is read at the first poll after the flag is cleared.
  if (!client || localLagging) return;
  net::ClientProcessScope scope(client.get());
  client->Poll();
}

void PokerSceneFixture::PollOpponents() {
  HiddenView hidden;
  for (auto& wire : game.harness.clients) wire->client->Poll();
}

void PokerSceneFixture::Pump() {
  net::NetworkServer& server = game.harness.server();
  // In one round the server reads commands, the clients read direct answers, then the changed
  // state goes out and the clients read that too. A click's command and the state it changes thus
  // fit in round one, and a command sent in reply is read by the server in round two. What clients
  // send at the end of round three waits for the next Pump.
  for (int round = 0; round < 3; ++round) {
    server.Poll();
    PollLocal();
    PollOpponents();
    server.SendDirtyState();
    PollLocal();
    PollOpponents();
  }
}

void PokerSceneFixture::Step(double seconds) {
  game.harness.driver.Step(seconds);
  Pump();
}

void PokerSceneFixture::Advance(double seconds) {
  // Rounds to whole frames, so a quotient a hair under a whole number loses no frame: 1.2 s gives
  // 24 frames of 0.05 s. Less than half a frame runs none.
  const long frames = std::lround(seconds / kFrame);
  for (long i = 0; i < frames; ++i) Step();
}

void PokerSceneFixture::Settle() {
  // At least one frame runs, and after eight the method returns even if work is still pending. It
  // reports nothing, so callers check for the result they need.
  for (int frame = 0; frame < 8; ++frame) {
    Step(0);
    if (runtime().mainThreadQueue()->pending() == 0) return;
  }
}

bool PokerSceneFixture::RunUntil(const std::function<bool()>& condition, double seconds) {
  // The condition is tested before each frame, so one that already holds costs no time, and once
  // more after the last frame. Conditions may act as well as test: several callers make the
  // opponents play inside theirs.
  for (double waited = 0; waited <= seconds; waited += kFrame) {
    if (condition()) return true;
    Step();
  }
  return condition();
}

bool PokerSceneFixture::Click(const engine::GameObject& object, float fraction) {
  // Layout is brought up to date first, because the press point is computed from the object's
  // rectangle. With x 100, width 200 and fraction 0.25 the press lands at x 150, at half the
  // height.
  canvas->UpdateLayout();
  const engine::Rect rect = object.transform().worldRect();
  const engine::Vector2 screen = canvas->CanvasToScreen({rect.x + rect.width * fraction, rect.y + rect.height / 2});
  const ui::InputRouter::Hit hit = input.HitTest(screen);
  // A hit on a descendant, such as a label on a button, counts as the object. Anything else on top
  // means no press is sent at all.
  if (hit.object == nullptr || (hit.object != &object && !hit.object->IsChildOf(object))) {
    return false;
  }
  input.PointerDown(screen);
  input.PointerUp(screen);
  return true;
}

bool PokerSceneFixture::SitAndBuyIn(int screenSeat) {
  PokerPlayerGUI* seat = View().Seat(screenSeat);
  if (seat == nullptr || !seat->freeSeatButton || !Click(seat->freeSeatButton->gameObject())) return false;
  if (!RunUntil([&] { return ApproveWindow().IsActive(); }, 2)) return false;
  if (!Click(ApproveWindow().approveButton->gameObject())) return false;
  // The backend's answer to the buy-in comes through the main thread queue, so it is let in before
  // approval is awaited. Local() is dereferenced next, so the local player must have spawned.
  Settle();
  if (!RunUntil([&] { return Local()->isApproved.value(); }, 2)) return false;
  Advance(0.2);
  return true;
}

bool PokerSceneFixture::SeatThree() {
  SeatOpponent("alice", 0);
  SeatOpponent("bob", 1);
  JoinLocal();
  Step();
  return SitAndBuyIn(2);
}

void PokerSceneFixture::DisconnectOpponent(const std::string& userId) {
  HiddenView hidden;
  game.Client(userId)->wire->client->Disconnect();
}

void PokerSceneFixture::OpponentPlays() {
  PokerTablePlayer* current = Table().CurrentPlayer();
  // Does nothing when nobody is to move or the turn is the local player's, so it can be called on
  // every frame.
  if (current == nullptr || current->userId == kLocalUser) return;
  // The allowed moves are read from the server's player, but the command is sent through the
  // replica on his own client, as a real player's would be.
  PokerTablePlayer* replica = game.Client(current->userId)->Local();
  const PokerMoves moves = current->data->availableMoves;
  if (Can(moves, PokerMoves::Match)) {
    replica->MatchCmd();
  } else if (Can(moves, PokerMoves::DarkCheck)) {
    replica->DarkCheckCmd();
  } else if (Can(moves, PokerMoves::Raise)) {
    replica->RaiseCmd(current->data->minRaise);
  } else {
    replica->FallCmd();
  }
  // Delivers the command, so callers see the table after the move.
  Pump();
}

bool PokerSceneFixture::PlayIntoSwara(bool raiseAll) {
  using C = CardsEnum;
  // Read in threes: ace, king, queen of hearts, the same ranks in clubs, then a six, eight and
  // nine of mixed suits.
  std::deque<std::uint32_t> draws =
      pokertest::DrawsFor(DeckSizeEnum::Medium36, {C::AceOfHearts, C::KingOfHearts, C::QueenOfHearts, C::AceOfClubs, C::KingOfClubs,
                                                   C::QueenOfClubs, C::SixOfDiamonds, C::EightOfSpades, C::NineOfHearts});
  draws.push_back(0);
  // The script is a member so that it outlives this call. It must be in place before the cards are
  // drawn, hence before RunUntilBetting and before the first game is dealt.
  script_.emplace(std::make_unique<pokertest::ScriptedRandomSource>(std::move(draws)));
  if (!RunUntilBetting() || Table().CurrentPlayer()->userId != "bob") return false;
  OpponentPlays();
  if (!RunUntil([&] { return Local()->isTurnTime.value(); }, 2)) return false;
  Step();
  if (raiseAll) {
    // The raise window's slider to its end, then the confirm button.
    if (!Click(*MoveButton("Raise"))) return false;
    engine::GameObject* plus = Find("Windows/RaiseWindow/Panel/Amount/Plus");
    // Stops at the slider's maximum or after 50 presses, so a button that has no effect cannot
    // hang the test.
    for (int i = 0; i < 50 && RaiseWindow().raiseSlider->value() < RaiseWindow().raiseSlider->maxValue(); ++i) Click(*plus);
    if (!Click(*Find("Windows/RaiseWindow/Panel/Buttons/Confirm"))) return false;
  } else if (!Click(*MoveButton("Match"))) {
    return false;
  }
  return RunUntil(
      [&] {
        if (Table().IsFinishingGame()) return true;
        if (Table().CurrentPlayer() != nullptr && Table().CurrentPlayer()->userId != kLocalUser) OpponentPlays();
        return false;
      },
      10);
}

bool PokerSceneFixture::OpponentsFallUntilTheEnd(double seconds) {
  return RunUntil(
      [&] {
        if (Table().IsFinishingGame()) return true;
        PokerTablePlayer* current = Table().CurrentPlayer();
        // Waits for the turn to be open, not just for the player to be current, before he falls.
        // The local player's turn is left alone and time simply runs.
        if (current != nullptr && current->userId != kLocalUser && current->isTurnTime) {
          game.Client(current->userId)->Local()->FallCmd();
          Pump();
        }
        return false;
      },
      seconds);
}

bool PokerSceneFixture::RunUntilBetting(double seconds) {
  // These are the server's states, and the scene may still be catching up. Success implies a
  // current player, which PlayIntoSwara relies on when it dereferences him.
  return RunUntil([&] { return Table().IsPlaying() && Table().CardsAreGiven() && Table().CurrentPlayer() != nullptr && !Table().IsFinishingGame(); },
                  seconds);
}

bool PokerSceneFixture::RunUntilLocalTurn(double seconds) {
  return RunUntil(
      [&] {
        if (!Table().IsPlaying() || !Table().CardsAreGiven() || Table().IsFinishingGame() || Table().CurrentPlayer() == nullptr) return false;
        // The server may name the local player before his replica knows it, so the wait ends on
        // the replica's own flag.
        if (Table().CurrentPlayer()->userId == kLocalUser) return Local()->isTurnTime.value();
        OpponentPlays();
        return false;
      },
      seconds);
}

PokerTablePlayer* PokerSceneFixture::Local() const {
  // Null before JoinLocal, and afterwards until the client has its player object.
  net::NetworkObject* player = client ? client->localPlayer() : nullptr;
  return player == nullptr ? nullptr : player->GetComponent<PokerTablePlayer>();
}

PokerTableController* PokerSceneFixture::ClientTable() const { return PokerTableController::ClientInstance(); }

PokerTablePlayer* PokerSceneFixture::ReplicaOf(const std::string& userId) const {
  // The server's player supplies the network id under which the client's copy is looked up. The
  // result is null for an unknown user or a copy not spawned yet.
  const PokerTablePlayer* server = game.Player(userId);
  if (server == nullptr || !client) return nullptr;
  net::NetworkObject* replica = client->FindSpawned(server->netId());
  return replica == nullptr ? nullptr : replica->GetComponent<PokerTablePlayer>();
}

PokerPlayerGUI* PokerSceneFixture::SeatOf(const std::string& userId) const {
  const PokerTablePlayer* replica = ReplicaOf(userId);
  if (replica == nullptr || PokerTableGUI::Instance() == nullptr) return nullptr;
  // Seats are matched by the replica they show, since a seat's index on the screen need not be its
  // number at the table.
  for (int i = 0; i < View().SeatCount(); ++i) {
    if (PokerPlayerGUI* seat = View().Seat(i); seat != nullptr && seat->BoundPlayer() == replica) return seat;
  }
  return nullptr;
}

std::size_t PokerSceneFixture::Plays(std::string_view clip) const {
  std::size_t plays = 0;
  // Counts since the recording was last cleared, so tests clear it before the stretch they
  // measure.
  for (const auto& call : audio->calls()) plays += call.kind == audio::RecordingAudioDevice::Call::Kind::Play && call.clipName == clip;
  return plays;
}

std::size_t PokerSceneFixture::Stops(std::string_view clip) const {
  std::size_t stops = 0;
  for (const auto& call : audio->calls()) stops += call.kind == audio::RecordingAudioDevice::Call::Kind::Stop && call.clipName == clip;
  return stops;
}

std::string PokerSceneFixture::StatusText() const {
  const PokerGeneralGUI& status = StatusLine();
  return status.gameStatusText ? status.gameStatusText->text() : "";
}

engine::GameObject* PokerSceneFixture::Find(const std::string& path) const { return canvas == nullptr ? nullptr : canvas->gameObject().Find(path); }

}  // namespace scenetest
