// The table chat between real processes: a table server, a scripted player in his own process
// and, in this process, the client's own scenes signed in as another player, whose chat window
// is driven as a player drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Chat/ChatMessage.h"
#include "Chat/ChatWindow.h"
#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerPlayerGUI.h"
#include "Client/Poker/PokerTableGUI.h"
#include "ClientScenes.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "EndToEndFixture.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/GameServerConnection.h"
#include "Networking/TablePlayer.h"
#include "PokerScriptCommands.h"
#include "content/GameContent.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"
#include "ui/InputRouter.h"

namespace {

using namespace e2etest;

class ChatEndToEndTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }
  void TearDown() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }

  // The client's scenes in this process, signed in as the fixture's user, joined to the table
  // as the lobby joins: through the server's record, the network scene and the table scene.
  void JoinWithTheClientsScenes() {
    content::GameContent::Generate(runtime.resources());
    backend::BackendOptions options = Options(backend::BackendOptions::Mode::Client, "window-profile");
    options.clock = backend::SystemClock();  // the table server checks the token's times against its own clock
    FirebaseIntegration::UseBackend(std::make_shared<backend::Backend>(std::move(options)));
    ClientScenes::Settings settings;
    PokerScriptCommands::Register(settings.games);
    ClientScenes::Register(runtime.scenes(), std::move(settings));
    runtime.scenes().LoadScene(ClientScenes::kStartupScene);
    ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::IsInitialized(); }));
    const auto signedIn = FirebaseIntegration::Auth()->SignIn(kEmail, kPassword);
    ASSERT_TRUE(PumpUntil([&] { return signedIn.IsCompleted() && FirebaseIntegration::User() != nullptr; })) << signedIn.Error();
    std::string error;
    auto args = GameServerConnection::ArgsFor(tableId, Read(std::string("servers/") + kServerId), std::chrono::system_clock::now(), error);
    ASSERT_TRUE(args) << error;
    ClientConnectionArgs::current = std::make_shared<ClientConnectionArgs>(std::move(*args));
    runtime.scenes().LoadScene(ClientScenes::kNetworkScene);
    ASSERT_TRUE(PumpUntil(
        [this] {
          return TablePlayer::LocalPlayer() != nullptr && Window() != nullptr && Window()->chatManager() != nullptr && PokerTableGUI::Instance() != nullptr &&
                 PokerTableGUI::Instance()->IsInitialized();
        },
        kProcessTimeout));
    canvas = ui::Canvas::Of(Window()->gameObject());
    canvas->SetScreenSize({1280, 720});
    router.SetCanvases({canvas});
    // Only a seated player's object is seen by the others, and with it his chat: he takes the
    // bottom seat and buys in, as the table view asks before anything else can be pressed.
    PokerTableGUI& view = *PokerTableGUI::Instance();
    ASSERT_TRUE(PumpUntil([&] { return view.Seat(0)->freeGUI && view.Seat(0)->freeGUI->activeInHierarchy(); }, kProcessTimeout));
    Click(view.Seat(0)->freeSeatButton->gameObject());
    ASSERT_TRUE(PumpUntil([&] { return view.approveGUI->IsActive(); }, kProcessTimeout));
    Click(view.approveGUI->approveButton->gameObject());
    ASSERT_TRUE(PumpUntil([] { return TablePlayer::LocalPlayer()->isApproved.value(); }, kProcessTimeout));
    EXPECT_EQ(TablePlayer::LocalPlayer()->tablePosition.value(), 0);
  }

  ChatWindow* Window() {
    engine::Scene* table = runtime.scenes().GetSceneByName(ClientScenes::kTableScene);
    return table != nullptr ? table->FindComponent<ChatWindow>() : nullptr;
  }
  void Click(const engine::GameObject& object) {
    canvas->UpdateLayout();
    const engine::Vector2 at = canvas->CanvasToScreen(object.transform().worldRect().center());
    router.PointerDown(at);
    router.PointerUp(at);
    driver.Step();
  }
  engine::GameObject& Named(const std::string& path) {
    engine::GameObject* found = runtime.scenes().GetSceneByName(ClientScenes::kTableScene)->Find(path);
    if (found == nullptr) throw std::runtime_error("no object " + path);
    return *found;
  }
  // Reads the player's lines while this process's frames go on, until one ends with `suffix`.
  bool SeeLineEndingWith(ChildProcess& player, const std::string& suffix) {
    const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      PumpUntil([] { return false; }, 20ms);
      while (const auto line = player.ReadLine(5ms)) {
        if (line->size() >= suffix.size() && line->compare(line->size() - suffix.size(), suffix.size(), suffix) == 0) return true;
      }
    }
    return false;
  }

  ui::Canvas* canvas = nullptr;
  ui::InputRouter router;
};

TEST_F(ChatEndToEndTest, ALineTypedInTheWindowReachesAScriptedPlayerAndHisLineReachesTheWindow) {
  ASSERT_TRUE(RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users", "create", "--email", "bohdan@example.test", "--password", kPassword}));
  auto server = StartServer(SEKA_SERVER);
  ASSERT_TRUE(server);
  JoinWithTheClientsScenes();
  ASSERT_NE(canvas, nullptr);

  ChildProcess bohdan(SEKA_CLIENT, {"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile-bohdan"), "--email", "bohdan@example.test",
                                    "--password", kPassword, "--table", tableId, "--script",
                                    "await admitted; sit 1; say Добрий вечір, Зоряно!; emoji 7; pause; leave"});
  ASSERT_TRUE(SeeLineEndingWith(bohdan, "chat-emoji bohdan 7")) << bohdan.Transcript();
  ChatWindow& window = *Window();
  ASSERT_TRUE(PumpUntil([&] { return window.messagesParent->childCount() == 2; }));
  const ChatMessage& his = *window.messagesParent->child(0).GetComponent<ChatMessage>();
  EXPECT_EQ(his.messageText->text(), "Добрий вечір, Зоряно!");
  EXPECT_EQ(his.senderText->text().rfind("bohdan (", 0), 0u);
  EXPECT_TRUE(window.HasNewMessages());

  Click(Named("Canvas/Chat/OpenChat"));
  ASSERT_TRUE(window.IsShown());
  Click(window.chatInput->gameObject());
  router.TextInput("Привіт, Bohdan! Good luck.");
  Click(Named("Canvas/Chat/Window/Input/Send"));
  EXPECT_EQ(window.chatInput->text(), "");
  EXPECT_TRUE(SeeLineEndingWith(bohdan, "chat zoriana: Привіт, Bohdan! Good luck.")) << bohdan.Transcript();

  bohdan.WriteLine("");
  EXPECT_TRUE(bohdan.WaitForLine("done", kProcessTimeout)) << bohdan.Transcript();
  EXPECT_EQ(bohdan.Wait(kProcessTimeout), 0) << bohdan.Transcript();
  ASSERT_TRUE(PumpUntil([&] { return window.messagesParent->childCount() == 3; }));
  EXPECT_EQ(window.messagesParent->child(2).GetComponent<ChatMessage>()->layoutGroup->childAlignment(), ui::TextAnchor::UpperRight);
  Stop(*server);
}

}  // namespace
