// A person's client at a real table: the client's own scenes run in this process without a
// window, rendered by the software renderer and driven only through its input router (clicks
// on its buttons and sliders, typed text), against a real seka-server over TLS with two
// scripted seka-clients as opponents. It signs in through the sign-in screen, joins the table
// from the lobby, buys in and plays at least five games, making every kind of move the deal
// offers him; the store then holds every chip.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerControlsGUI.h"
#include "Client/Poker/PokerJoinSwaraGUI.h"
#include "Client/Poker/PokerPlayerGUI.h"
#include "Client/Poker/PokerRaiseGUI.h"
#include "Client/Poker/PokerTableGUI.h"
#include "ClientGames.h"
#include "ClientScenes.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "EndToEndFixture.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "PokerScriptCommands.h"
#include "content/GameContent.h"
#include "engine/Scene.h"
#include "render/SurfaceRenderer.h"
#include "sounds/TableSounds.h"
#include "ui/Canvas.h"
#include "ui/InputRouter.h"
#include "ui/Slider.h"
#include "ui/Text.h"

namespace {

using namespace e2etest;

constexpr int kGames = 5;
// The deal decides when a dark check or an all-in is open to him: he plays on until he has made
// every kind of move, but no more than this many games.
constexpr int kMostGames = 12;
constexpr std::size_t kMoveKinds = 6;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Seated {
  std::string email;
  std::string userId;
  std::int64_t before = 0;
};

class TableViewEndToEndTest : public EndToEndTest {
 protected:
  void TearDown() override {
    ClientConnectionArgs::current.reset();
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }

  Seated AddSeated(const std::string& email, std::int64_t credit) { return Seated{email, AddUser(email, credit), 1000 + credit}; }

  // Short waits, so that five games take seconds.
  std::string WriteServerConfig() {
    const std::string file = dir.File("server.json");
    std::ofstream(file) << R"({"timings": {"turnTime": 15, "timeToStartMatch": 0.5, "timeToJoin": 30},
                               "gameTimings": {"defaultAnimationTime": 0.1, "gameFinishAnimationTime": 0.2,
                                               "timeToStartSwaraMatch": 1}})";
    return file;
  }

  // The client as the executable starts it, a remote caller of the backend service, on the real clock.
  void StartClient() {
    content::GameContent::Generate(runtime.resources());
    sounds::TableSounds::Register(runtime.resources());
    backend::BackendOptions options = Options(backend::BackendOptions::Mode::Client, "profile-ui");
    options.clock = backend::SystemClock();  // the table server checks the token's times against its own clock
    clientStore = std::make_shared<backend::Backend>(std::move(options));
    FirebaseIntegration::UseBackend(clientStore);
    ClientGames games;
    PokerScriptCommands::Register(games);
    ClientScenes::Register(runtime.scenes(), ClientScenes::Settings{games});
    runtime.scenes().LoadScene(ClientScenes::kStartupScene);
    std::string error;
    renderer = render::SurfaceRenderer::Create(kWidth, kHeight, error);
    ASSERT_NE(renderer, nullptr) << error;
  }

  // One frame of the real time that has passed since the last one.
  void Frame() {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    const auto now = std::chrono::steady_clock::now();
    driver.Step(std::chrono::duration<double>(now - lastFrame).count());
    lastFrame = now;
  }
  bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
    }
    return true;
  }

  engine::Scene* SceneNamed(const std::string& name) {
    for (engine::Scene* scene : runtime.scenes().openScenes()) {
      if (scene->name() == name) return scene;
    }
    return nullptr;
  }
  engine::GameObject* Find(const std::string& scene, const std::string& path) {
    engine::Scene* open = SceneNamed(scene);
    return open != nullptr ? open->Find(path) : nullptr;
  }

  // Lays the canvases out at the frame's size, as the window does before input reaches them.
  void Layout() {
    canvases = ui::Canvas::AllIn(runtime);
    renderer->ui().Prepare(canvases, kWidth, kHeight);
    router.SetCanvases(canvases);
  }
  // A press and release at the object's centre (or at `fraction` of its width); false when
  // something else would take it.
  bool Click(const engine::GameObject* object, float fraction = 0.5f) {
    if (object == nullptr || !object->activeInHierarchy()) return false;
    Layout();
    ui::Canvas* canvas = ui::Canvas::Of(*object);
    const engine::Rect r = object->transform().worldRect();
    const engine::Vector2 at = canvas->CanvasToScreen({r.x + r.width * fraction, r.y + r.height / 2});
    const ui::InputRouter::Hit hit = router.HitTest(at);
    if (hit.object == nullptr || (hit.object != object && !hit.object->IsChildOf(*object))) return false;
    router.PointerMove(at, -1);
    router.PointerDown(at, -1);
    router.PointerUp(at, -1);
    Frame();
    return true;
  }
  void Type(const std::string& text) {
    router.TextInput(text);
    Frame();
  }
  void Press(ui::EditKey key) {
    Layout();
    router.Key(key);
    Frame();
  }

  // Draws the open scenes into test-artifacts/e2e-table-<name>.png and checks that every shown
  // widget of the table scene lies inside its canvas.
  void Render(const std::string& name) {
    Layout();
    renderer->Draw(canvases);
    const render::FrameImage frame = renderer->ReadPixels();
    std::filesystem::create_directories(SEKA_TEST_ARTIFACTS_DIR);
    std::string error;
    EXPECT_TRUE(frame.WritePng(std::string(SEKA_TEST_ARTIFACTS_DIR) + "/e2e-table-" + name + ".png", error)) << error;
    rendered.insert(name);
    engine::Scene* table = SceneNamed(ClientScenes::kTableScene);
    if (table == nullptr) return;
    for (engine::GameObject* root : table->rootObjects()) {
      const ui::Canvas* canvas = root->GetComponent<ui::Canvas>();
      if (canvas == nullptr) continue;
      const engine::Rect area = canvas->transform().worldRect();
      for (const ui::Graphic* graphic : root->GetComponentsInChildren<ui::Graphic>()) {
        const engine::Rect r = graphic->transform().worldRect();
        EXPECT_TRUE(r.x >= area.x - 0.5f && r.y >= area.y - 0.5f && r.x + r.width <= area.x + area.width + 0.5f &&
                    r.y + r.height <= area.y + area.height + 0.5f)
            << name << ": " << graphic->gameObject().name() << " leaves the canvas";
      }
    }
  }

  // What the player does on his turn, so that every kind of move comes up: a kind he has not
  // made yet when it is offered; he plays in the dark (matching or raising unseen) while a dark
  // check has not come, for a while; otherwise he stays in with a match or a raise. Raises go
  // through the raise window's slider.
  bool PlayTurn(PokerTableGUI& view, int games) {
    PokerControlsGUI& controls = *view.controlsGUI;
    const std::pair<const char*, engine::Ref<engine::GameObject> PokerControlsGUI::*> buttons[] = {
        {"DarkCheck", &PokerControlsGUI::darkCheckButton}, {"AllIn", &PokerControlsGUI::allInButton}, {"Raise", &PokerControlsGUI::raiseButton},
        {"Match", &PokerControlsGUI::matchButton},         {"ViewCards", &PokerControlsGUI::viewCardsButton}, {"Fall", &PokerControlsGUI::fallButton}};
    const auto shown = [&](const std::string& kind) {
      for (const auto& [name, button] : buttons) {
        if (kind == name) return (controls.*button).get() != nullptr && (controls.*button)->activeInHierarchy();
      }
      return false;
    };
    for (const auto& [name, button] : buttons) {
      if (shown(name)) offered.insert(name);
    }
    std::string chosen;
    const auto prefer = [&](std::initializer_list<const char*> kinds, bool unusedOnly) {
      for (const char* kind : kinds) {
        if (chosen.empty() && shown(kind) && !(unusedOnly && used.contains(kind))) chosen = kind;
      }
    };
    const bool huntingDarkCheck = !used.contains("DarkCheck") && games < kMostGames / 2;
    prefer({"DarkCheck", "AllIn", "Raise", "Match"}, true);
    if (!huntingDarkCheck) prefer({"ViewCards"}, true);
    prefer({"Fall"}, true);
    prefer({"Match", "Raise"}, false);
    if (!huntingDarkCheck) prefer({"ViewCards"}, false);
    prefer({"Fall"}, false);
    if (chosen.empty()) return false;
    for (const auto& [name, button] : buttons) {
      if (chosen == name && !Click((controls.*button).get())) return false;
    }
    if (chosen == "Raise") {
      PokerRaiseGUI& raise = *view.raiseGUI;
      if (!raise.IsActive()) return false;
      if (!rendered.contains("raise")) Render("raise");
      // A little above the least raise, by the slider itself.
      if (!Click(&raise.raiseSlider->gameObject(), 0.2f)) return false;
      if (!Click(Find(ClientScenes::kTableScene, "Canvas/Windows/RaiseWindow/Panel/Buttons/Confirm"))) return false;
    }
    used.insert(chosen);
    return true;
  }

  std::shared_ptr<backend::Backend> clientStore;
  std::unique_ptr<render::SurfaceRenderer> renderer;
  std::vector<ui::Canvas*> canvases;
  ui::InputRouter router;
  std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
  std::set<std::string> used;
  // The kinds of move the table offered him on his turns.
  std::set<std::string> offered;
  bool joinedSwara = false;
  std::set<std::string> rendered;
};

TEST_F(TableViewEndToEndTest, APersonSignsInJoinsAndPlaysFiveGamesThroughTheTableScreen) {
  std::vector<Seated> accounts{Seated{kEmail, userId, 1000 + 5'000}, AddSeated("bohdan@example.test", 5'000), AddSeated("olesia@example.test", 5'000)};
  ASSERT_TRUE(RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users", "credit", "--email", kEmail, "--amount", "5000"}));
  const auto created = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "tables", "create", "--name", "Стіл", "--server", kServerId, "--min-players", "3",
                                             "--max-players", "6", "--blind", "40", "--min-buy-in", "100", "--max-buy-in", "1000", "--commission", "500"});
  ASSERT_TRUE(created);
  const std::string table = created->substr(0, created->find('\n'));
  auto server = StartServer(SEKA_SERVER, {"--config", WriteServerConfig()});
  ASSERT_TRUE(server);

  // Two scripted opponents take seats 0 and 1 and play as long as he does.
  std::vector<std::unique_ptr<ChildProcess>> bots;
  for (std::size_t i = 1; i < accounts.size(); ++i) {
    const std::string seat = std::to_string(i - 1);
    const std::string script = "await admitted; sit " + seat + "; approve 100; play " + std::to_string(kMostGames + 5) + " " + std::to_string(i + 6);
    bots.push_back(std::make_unique<ChildProcess>(
        SEKA_CLIENT, std::vector<std::string>{"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile-" + seat), "--email",
                                              accounts[i].email, "--password", kPassword, "--table", table, "--script", script}));
  }

  // The person signs in through the sign-in screen.
  StartClient();
  ASSERT_TRUE(FramesUntil([&] { return Find(ClientScenes::kSignInScene, "Canvas/Card/Tabs") != nullptr && Find(ClientScenes::kSignInScene, "Canvas/Card/Tabs")->activeSelf(); }));
  ASSERT_TRUE(Click(Find(ClientScenes::kSignInScene, "Canvas/Card/Tabs/Strip/Tab1")));
  ASSERT_TRUE(Click(Find(ClientScenes::kSignInScene, "Canvas/Card/Tabs/Pages/Page1/Form/Email")));
  Type(kEmail);
  Press(ui::EditKey::Next);
  Type(kPassword);
  Press(ui::EditKey::Submit);
  ASSERT_TRUE(FramesUntil([&] { return SceneNamed(ClientScenes::kOfflineScene) != nullptr; }));

  // He finds the table in the lobby's list of "Сека 36" tables and joins it from its details.
  const std::string lobby = "Canvas/Body/Sections/Pages/Page0/Frame/LobbyPlace";
  ASSERT_TRUE(FramesUntil([&] { return Find(ClientScenes::kOfflineScene, lobby + "/PlayMenu/Poker36") != nullptr; }));
  ASSERT_TRUE(Click(Find(ClientScenes::kOfflineScene, lobby + "/PlayMenu/Poker36")));
  engine::GameObject* rows = Find(ClientScenes::kOfflineScene, lobby + "/Poker36Menu/Tables/List/Content");
  ASSERT_NE(rows, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return rows->childCount() >= 2; })) << "the lobby lists both tables";
  auto* details = Find(ClientScenes::kOfflineScene, "Canvas/Modals/TableDetails")->GetComponent<PokerTableInfoViewGUI>();
  ASSERT_NE(details, nullptr);
  for (std::size_t row = 0; row < rows->childCount() && details->shownTableId() != table; ++row) {
    if (details->isShown()) {
      ASSERT_TRUE(Click(Find(ClientScenes::kOfflineScene, "Canvas/Modals/TableDetails/Panel/Close")));
    }
    ASSERT_TRUE(Click(&rows->child(row)));
  }
  ASSERT_EQ(details->shownTableId(), table);
  ASSERT_TRUE(Click(Find(ClientScenes::kOfflineScene, "Canvas/Modals/TableDetails/Panel/Play")));
  ASSERT_TRUE(FramesUntil([&] { return PokerTableGUI::Instance() != nullptr && PokerTableGUI::Instance()->IsInitialized() && TablePlayer::LocalPlayer() != nullptr; }));
  PokerTableGUI& view = *PokerTableGUI::Instance();
  ASSERT_TRUE(FramesUntil([&] { return view.TablePlayers().size() >= 2; })) << "the opponents sit down";

  // He takes the free seat 2 and buys in with the slider.
  ASSERT_TRUE(FramesUntil([&] { return view.Seat(2)->freeGUI && view.Seat(2)->freeGUI->activeInHierarchy(); }, 5s));
  ASSERT_TRUE(Click(&view.Seat(2)->freeSeatButton->gameObject()));
  ASSERT_TRUE(FramesUntil([&] { return view.approveGUI->IsActive(); }, 5s));
  ASSERT_TRUE(Click(&view.approveGUI->balanceSlider->gameObject(), 0.0f));
  const int buyIn = static_cast<int>(view.approveGUI->balanceSlider->value());
  ASSERT_TRUE(Click(&view.approveGUI->approveButton->gameObject()));
  auto* me = dynamic_cast<PokerTablePlayer*>(TablePlayer::LocalPlayer());
  ASSERT_TRUE(FramesUntil([&] { return me->isApproved.value(); }, 10s));
  EXPECT_EQ(me->balance, buyIn);

  // He greets the table in the chat: the line goes through the server and shows over his seat.
  ASSERT_TRUE(Click(Find(ClientScenes::kTableScene, "Canvas/Chat/OpenChat")));
  ASSERT_TRUE(Click(Find(ClientScenes::kTableScene, "Canvas/Chat/Window/Input/Field")));
  Type("Всім удачі!");
  Press(ui::EditKey::Submit);
  PokerPlayerGUI& mySeat = *view.Seat(0);
  ASSERT_TRUE(FramesUntil([&] { return mySeat.sentMessageBox && mySeat.sentMessageBox->activeInHierarchy(); }, 10s));
  EXPECT_EQ(mySeat.sentMessageText->text(), "Всім удачі!");
  Render("chat");
  ASSERT_TRUE(Click(Find(ClientScenes::kTableScene, "Canvas/Chat/Window/Close")));

  // At least five games, each move made on his own buttons.
  int finished = 0;
  bool wasPlaying = false;
  ASSERT_TRUE(FramesUntil(
      [&] {
        const PokerTableController* tableObject = PokerTableController::ClientInstance();
        if (tableObject == nullptr) return false;
        if (wasPlaying && !tableObject->IsPlaying()) ++finished;
        wasPlaying = tableObject->IsPlaying();
        if (finished >= kGames && used.size() >= kMoveKinds) return true;
        if (finished >= kMostGames) return true;
        if (view.PlayingGiveAnimation() && !rendered.contains("deal")) Render("deal");
        for (int i = 0; i < view.SeatCount(); ++i) {
          if (view.Seat(i) != nullptr && view.Seat(i)->winMessage && view.Seat(i)->winMessage->activeInHierarchy() && !rendered.contains("win")) Render("win");
        }
        if (view.approveGUI->IsActive()) {
          // A re-approval: bring the least again.
          Click(&view.approveGUI->approveButton->gameObject());
        } else if (view.joinSwaraGUI->IsActive()) {
          if (!rendered.contains("swara")) Render("swara");
          Click(&view.joinSwaraGUI->approveButton->gameObject());
        } else if (view.controlsGUI->swaraJoinUI && view.controlsGUI->swaraJoinUI->activeInHierarchy()) {
          joinedSwara = true;
          Click(Find(ClientScenes::kTableScene, "Canvas/Controls/InTable/InGame/SwaraJoin/Accept"));
        } else if (me->isTurnTime && tableObject->CardsAreGiven() && view.controlsGUI->turnUI->activeInHierarchy()) {
          PlayTurn(view, finished);
        }
        return false;
      },
      240s))
      << finished << " games";
  EXPECT_GE(finished, kGames);
  // The moves every game offers, and every other kind each time the deal offered it.
  for (const char* kind : {"Fall", "Match", "Raise", "ViewCards"}) EXPECT_TRUE(used.contains(kind)) << kind << " in " << finished << " games";
  for (const std::string& kind : offered) EXPECT_TRUE(used.contains(kind)) << kind << " was offered and never made";
  std::printf("table view end-to-end: %d games, moves made:", finished);
  for (const std::string& kind : used) std::printf(" %s", kind.c_str());
  std::printf("%s\n", joinedSwara ? ", joined a swara" : "");
  for (const char* frame : {"deal", "raise", "win", "chat"}) EXPECT_TRUE(rendered.contains(frame)) << frame;

  // He leaves for the lobby; the opponents are stopped (the table gives their money back).
  ASSERT_TRUE(FramesUntil([&] { return !PokerTableController::ClientInstance()->IsPlaying(); }, 30s));
  ASSERT_TRUE(Click(Find(ClientScenes::kTableScene, "Canvas/LeaveTable")));
  ASSERT_TRUE(FramesUntil([&] { return SceneNamed(ClientScenes::kOfflineScene) != nullptr && SceneNamed(ClientScenes::kTableScene) == nullptr; }));
  for (auto& bot : bots) {
    bot->Signal(SIGTERM);
    bot->Wait(kProcessTimeout);
  }
  Stop(*server);

  // Every chip is in an account or in the house's commission.
  std::int64_t before = 0;
  std::int64_t after = 0;
  for (const Seated& account : accounts) {
    before += account.before;
    after += Read("users/" + account.userId + "/states/readonly").FieldAs<std::int64_t>("balance").value_or(0);
  }
  const std::int64_t commission = Read("tables/" + table).FieldAs<std::int64_t>("CommissionBalance").value_or(0);
  EXPECT_EQ(before, after + commission) << "after " << after << ", commission " << commission;
}

}  // namespace
