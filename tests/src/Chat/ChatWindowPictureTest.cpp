// The chat window as a player sees it, drawn by the software renderer: Ukrainian and Latin
// texts and emoji from three players, his own on the right. The frame is kept as
// <build>/test-artifacts/chat-window.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Chat/ChatManager.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatWindow.h"
#include "Chat/ChatWindowBuilder.h"
#include "Core/TableGameMode.h"
#include "PokerTestSupport.h"
#include "content/GameContent.h"
#include "render/SurfaceRenderer.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace pokertest {
namespace {

TEST(ChatWindowPictureTest, UkrainianAndLatinTextsAndEmojiInTheOpenWindow) {
  PokerFixture fixture;
  // The wall clock stands still at the start time plus 19 * 60 + 42 = 1182 minutes, so the times
  // in the bubbles do not depend on when the test runs.
  fixture.harness.runtime.clock().SetWallClock([] { return std::chrono::system_clock::time_point(tabletest::TableTestHarness::kUtcStart) + std::chrono::minutes(19 * 60 + 42); });
  // The pictures must be in the resources before the table sprite is loaded and the window is
  // built.
  content::GameContent::Generate(fixture.harness.runtime.resources());
  std::string error;
  std::unique_ptr<render::SurfaceRenderer> renderer = render::SurfaceRenderer::Create(1280, 720, error);
  ASSERT_NE(renderer, nullptr) << error;
  // Anna is seated last, so hers is the chat that the window takes and her bubbles are the ones on
  // the right.
  const std::pair<const char*, const char*> users[] = {{"olesia", "Олеся"}, {"bohdan", "Bohdan"}, {"anna", "Анна"}};
  for (std::int16_t seat = 0; const auto& [userId, nickname] : users) {
    fixture.Seat(userId, seat++);
    // The name has to be set and carried to the clients before the first item, because a client
    // keeps the sender's name from that moment.
    fixture.Player(userId)->nickname = std::optional<std::string>(nickname);
  }
  fixture.Frame();

  engine::GameObject& root = engine::CreateGameObject("Canvas");
  auto& canvas = root.AddComponent<ui::Canvas>();
  canvas.SetReferenceResolution({1920, 1080});
  auto& table = root.CreateChild("Table");
  // Anchors at opposite corners with a zero size delta stretch the table picture over the whole
  // canvas.
  table.transform().SetAnchors({0, 0}, {1, 1});
  table.transform().SetSizeDelta({0, 0});
  table.AddComponent<ui::Image>().SetSprite(fixture.harness.runtime.resources().Load<ui::Sprite>(content::GameContent::TablePath(TableGameMode::Poker36)));
  ChatWindowBuilder::Built chat = ChatWindowBuilder::Build(root);
  renderer->ui().Prepare({&canvas}, renderer->width(), renderer->height());  // the frames lay out with the font's own measures
  chat.chatWindow.Show();

  const auto say = [&](const char* userId, const std::string& text) { fixture.Client(userId)->Replica<ChatManager>(*fixture.table)->SendChatMessageCmd(text); };
  const auto emoji = [&](const char* userId, int id) { fixture.Client(userId)->Replica<ChatManager>(*fixture.table)->SendEmojiCmd(id); };
  say("olesia", "Привіт усім! Хто грає наступну роздачу?");
  say("bohdan", "Hi! I'm in, deal me.");
  say("anna", "Вітаю! Сідаю за стіл.");
  emoji("bohdan", 4);
  say("olesia", "Сека — гра на трьох картах: ставки ростуть швидко, тож не поспішайте.");
  fixture.Advance(1);
  emoji("anna", 9);
  say("bohdan", "Good luck, everyone :)");
  // The frames let the last items arrive and the bubbles be laid out before anything is drawn.
  for (int i = 0; i < 4; ++i) fixture.Frame();
  // Five items before the clock moved and two after it; nobody exceeds the sending allowance, so
  // all seven must be there.
  ASSERT_EQ(chat.chatWindow.messagesParent->childCount(), 7u);

  renderer->Draw({&canvas});
  const render::FrameImage frame = renderer->ReadPixels();
  const std::filesystem::path dir(SEKA_TEST_ARTIFACTS_DIR);
  std::filesystem::create_directories(dir);
  // No pixels are compared: the picture is for looking at, and the test itself rests on the
  // renderer being created, the bubble count and the file being written.
  EXPECT_TRUE(frame.WritePng((dir / "chat-window.png").string(), error)) << error;
}

}  // namespace
}  // namespace pokertest
