/*
 * Drives the chat window the way a player does, with pointer and key input sent through the
 * router, and checks what reaches the table and what the window shows. A test seats its players
 * first, with the window's owner last, then calls OpenWindow, which builds the canvas and window
 * and connects the router. Pump carries chat items between clients and server, and Frame runs the
 * game and lays out the canvas, so bubbles are inspected after both. The last test covers the
 * views over the seats and checks that destroyed views leave no handlers on the chat.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "Chat/ChatAlertIcon.h"
#include "Chat/ChatManager.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatSeat.h"
#include "Chat/ChatWindow.h"
#include "Chat/ChatWindowBuilder.h"
#include "Chat/SeatChatBubbles.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "PokerTestSupport.h"
#include "content/GameContent.h"
#include "engine/GameObject.h"
#include "ui/Canvas.h"
#include "ui/InputRouter.h"
#include "ui/ScrollRect.h"

namespace pokertest {
namespace {

using namespace std::chrono_literals;

// A swara table with the real pictures and, for the user "anna", the chat window of her client
// on a full-HD canvas, driven through the input router.
class ChatWindowTest : public ::testing::Test {
 protected:
  static constexpr ChatManager::Clock::time_point kNow{tabletest::TableTestHarness::kUtcStart};

  // The pictures are generated before any test body runs, because the window and the checks on
  // emoji sprites use them.
  ChatWindowTest() { content::GameContent::Generate(fixture.harness.runtime.resources()); }

  // Her client's chat must be the one that started last: she comes after the others.
  void OpenWindow() {
    engine::GameObject& root = engine::CreateGameObject("Canvas");
    canvas = &root.AddComponent<ui::Canvas>();
    canvas->SetReferenceResolution({1920, 1080});
    canvas->SetScreenSize({1920, 1080});
    built.emplace(ChatWindowBuilder::Build(root));
    router.SetCanvases({canvas});
    Frame();
  }
  ChatWindow& Window() { return built->chatWindow; }
  ChatManager& Chat(const PokerClient& client) { return *client.Replica<ChatManager>(*fixture.table); }

  // Works only after OpenWindow, as canvas is null until then. The layout comes second, so that it
  // includes what the game frame changed.
  void Frame() {
    fixture.Frame();
    canvas->UpdateLayout();
  }
  // The layout is brought up to date first, so that the centre is where the object is now. Press
  // and release go to the router as a screen position, not to the object itself, and the frame
  // afterwards lets the click take effect.
  void Click(const engine::GameObject& object) {
    canvas->UpdateLayout();
    const engine::Vector2 at = canvas->CanvasToScreen(object.transform().worldRect().center());
    router.PointerDown(at);
    router.PointerUp(at);
    Frame();
  }
  void TypeInput(const std::string& text) {
    // The click gives the input field the focus; the router then passes the typed text to it.
    Click(Window().chatInput->gameObject());
    router.TextInput(text);
  }
  // Bubbles come in child order, the oldest first.
  std::vector<ChatMessage*> Bubbles() {
    std::vector<ChatMessage*> bubbles;
    for (engine::GameObject* child : Window().messagesParent->children()) bubbles.push_back(child->GetComponent<ChatMessage>());
    return bubbles;
  }
  // What reaches this client's chat from now on: texts, and emoji as "emoji N".
  const std::vector<std::string>& Listen(PokerClient& client) {
    // Each log has its own allocation, so the returned reference and those in the handlers stay
    // valid when `logs` grows for another client.
    auto& log = *logs.emplace_back(std::make_unique<std::vector<std::string>>());
    Chat(client).OnMessageReceivedClient.Add([&log](const ChatPlayerData&, const std::string& text, auto) { log.push_back(text); });
    Chat(client).OnEmojiReceivedClient.Add([&log](const ChatPlayerData&, int emoji, auto) { log.push_back("emoji " + std::to_string(emoji)); });
    return log;
  }

  PokerFixture fixture;
  ui::Canvas* canvas = nullptr;
  // Empty until OpenWindow, so a test can seat its players before the window exists.
  std::optional<ChatWindowBuilder::Built> built;
  ui::InputRouter router;
  std::vector<std::unique_ptr<std::vector<std::string>>> logs;
};

TEST_F(ChatWindowTest, ATextTypedAndSentReachesTheTableAndComesBackAsHerOwnBubble) {
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  fixture.Seat("anna", 0);
  OpenWindow();
  const std::vector<std::string>& heard = Listen(bohdan);
  Click(built->openButton.gameObject());
  ASSERT_TRUE(Window().IsShown());

  TypeInput("Привіт, Bohdan!");
  Click(built->sendButton.gameObject());
  EXPECT_EQ(Window().chatInput->text(), "");
  TypeInput("Enter sends too");
  router.Key(ui::EditKey::Submit);
  fixture.Pump();
  // The emoji is sent before the clock moves and delivered after it, so its bubble must show the
  // later time.
  Chat(bohdan).SendEmojiCmd(5);
  fixture.harness.runtime.clock().SetWallClock([] { return kNow + 2h; });  // the time of receipt shows
  fixture.Pump();
  Frame();

  EXPECT_EQ(heard, (std::vector<std::string>{"Привіт, Bohdan!", "Enter sends too", "emoji 5"}));
  const std::vector<ChatMessage*> bubbles = Bubbles();
  ASSERT_EQ(bubbles.size(), 3u);
  EXPECT_EQ(bubbles[0]->messageText->text(), "Привіт, Bohdan!");
  // Her own bubbles are aligned right and those of others left. Each bubble shows either its text
  // or its emoji, and the other part is inactive.
  EXPECT_EQ(bubbles[0]->layoutGroup->childAlignment(), ui::TextAnchor::UpperRight);
  EXPECT_FALSE(bubbles[0]->emojiImage->gameObject().activeInHierarchy());
  EXPECT_EQ(bubbles[2]->layoutGroup->childAlignment(), ui::TextAnchor::UpperLeft);
  EXPECT_FALSE(bubbles[2]->messageText->gameObject().activeInHierarchy());
  EXPECT_EQ(bubbles[2]->emojiImage->sprite(), EmojiScriptableObjectSingleton::Instance()->GetEmojiSafe(5));
  EXPECT_EQ(bubbles[2]->senderText->text(), "nick-bohdan (" + ChatMessage::ShortTime(kNow + 2h) + ")");
  const std::string time = ChatMessage::ShortTime(kNow + 2h);
  // The sender line above was compared with ShortTime itself, so the form of the time, two digits,
  // a colon and two digits, is checked separately here.
  ASSERT_EQ(time.size(), 5u);
  EXPECT_TRUE(std::isdigit(time[0]) && std::isdigit(time[1]) && time[2] == ':' && std::isdigit(time[3]) && std::isdigit(time[4])) << time;
  EXPECT_FALSE(Window().HasNewMessages());
}

TEST_F(ChatWindowTest, SendingNeedsTheChatAndAnUnblockedPlayerAndSendsAtMostTheLimit) {
  OpenWindow();  // before any table: the chat is not known yet
  Click(built->openButton.gameObject());
  ASSERT_EQ(Window().chatManager(), nullptr);
  Window().chatInput->SetText("too early");
  Click(built->sendButton.gameObject());
  // A text that cannot be sent stays in the field, so the player does not lose it.
  EXPECT_EQ(Window().chatInput->text(), "too early");

  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  const std::vector<std::string>& heard = Listen(bohdan);
  // The window takes the first chat that starts here.
  ASSERT_EQ(Window().chatManager(), &Chat(bohdan));
  // The block is set on the server's player; the frame carries it to the client, where the window
  // checks it.
  fixture.Player("bohdan")->isChatBlocked = true;
  fixture.Frame();
  Window().chatInput->SetText("blocked");
  Click(built->sendButton.gameObject());
  EXPECT_EQ(Window().chatInput->text(), "blocked");
  // There is one button for each emoji in list order, so the button at index 3 sends emoji 3.
  std::vector<engine::GameObject*> emoji = Window().emojiButtonsParent->children();
  ASSERT_EQ(emoji.size(), EmojiScriptableObjectSingleton::Instance()->emojies.size());
  Click(*emoji[3]);  // the block stops texts only

  fixture.Player("bohdan")->isChatBlocked = false;
  fixture.Frame();
  // A blank text is treated differently from a blocked one: the field is emptied, but nothing is
  // sent.
  Window().chatInput->SetText(" \t ");
  Click(built->sendButton.gameObject());
  EXPECT_EQ(Window().chatInput->text(), "");
  // 128 characters of two units each: the input allows them, the window sends 128 units.
  std::string smiles;
  for (int i = 0; i < 128; ++i) smiles += "\U0001F600";
  Window().chatInput->SetText(smiles);
  Click(built->sendButton.gameObject());
  fixture.Pump();
  // Only the emoji and the last text arrived; "too early", "blocked" and the blank text never left
  // the window.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], "emoji 3");
  // 128 emoji make 256 units, twice the limit, so 64 of them are sent. Each takes four bytes, so
  // half of the 512 bytes ends exactly between two characters.
  EXPECT_EQ(heard[1], smiles.substr(0, smiles.size() / 2));
}

TEST_F(ChatWindowTest, ItemsWhileHiddenLightTheBadgeAndShowingLaysThemOutWithTheNewestInView) {
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  fixture.Seat("anna", 0);
  OpenWindow();
  engine::GameObject& badge = *built->alertIcon.alertIcon;
  EXPECT_FALSE(badge.activeSelf());
  Chat(bohdan).SendEmojiCmd(1);
  fixture.Pump();
  Frame();
  EXPECT_TRUE(Window().HasNewMessages());
  EXPECT_TRUE(badge.activeSelf());
  // With the emoji above this makes five items, as many as one sender may send at once. The texts
  // are long enough to wrap, so bubble heights depend on the layout.
  for (int i = 0; i < 4; ++i) Chat(bohdan).SendChatMessageCmd("Рядок номер " + std::to_string(i) + ": a longer line that wraps over the bubble's width");
  fixture.Pump();
  Frame();

  Click(built->openButton.gameObject());
  EXPECT_FALSE(Window().HasNewMessages());
  EXPECT_FALSE(badge.activeSelf());
  // 0 is the bottom end of the scroll bar, where the newest bubble lies.
  EXPECT_EQ(Window().scrollView->verticalScrollbar()->value(), 0);
  Frame();
  Frame();
  // The parent of the message list is the visible part; the list itself moves behind it.
  const engine::Rect view = Window().messagesParent->parent()->transform().worldRect();
  const engine::Rect newest = Bubbles().back()->rectTransform().worldRect();
  // If the list fitted into the view, finding the newest bubble in view would prove nothing about
  // scrolling.
  EXPECT_GT(Window().messagesParent->transform().worldRect().height, view.height);  // the list scrolls
  // Half a unit is allowed at both edges for rounding in the layout.
  EXPECT_GE(newest.y, view.y - 0.5f);
  EXPECT_LE(newest.y + newest.height, view.y + view.height + 0.5f);
  // The text came while the window was hidden; a height above 0 shows that it was measured once
  // the window opened.
  EXPECT_GT(Bubbles().back()->messageText->transform().worldRect().height, 0);

  Click(built->closeButton.gameObject());
  EXPECT_FALSE(Window().IsShown());
  EXPECT_FALSE(Window().HasNewMessages());
}

TEST_F(ChatWindowTest, TextsShowAsTheyAreAndOnlyTheLastTwoHundredStay) {
  fixture.Seat("anna", 0);
  OpenWindow();
  ChatManager& chat = *Window().chatManager();
  const ChatPlayerData markup(false, 99, "<b>Зірка</b>", 0);
  // Raising the client's event directly skips the server, so neither its text rules nor its
  // sending allowance limit the items below.
  chat.OnMessageReceivedClient.Raise(markup, "<color=red>червоний</color> & <i>x</i>", kNow);
  ASSERT_EQ(Bubbles().size(), 1u);
  EXPECT_EQ(Bubbles()[0]->messageText->text(), "<color=red>червоний</color> & <i>x</i>");
  // rfind with start 0 can match only at the beginning, so 0 means that the line starts with the
  // name as given, tags included.
  EXPECT_EQ(Bubbles()[0]->senderText->text().rfind("<b>Зірка</b> (", 0), 0u);

  for (int i = 1; i <= 204; ++i) {
    if (i % 3 == 0) {
      chat.OnEmojiReceivedClient.Raise(markup, i, kNow);
    } else {
      chat.OnMessageReceivedClient.Raise(markup, std::to_string(i), kNow);
    }
  }
  Frame();
  const std::vector<ChatMessage*> kept = Bubbles();
  ASSERT_EQ(kept.size(), ChatWindow::kMaxBubbles);
  // With the first text, 205 items came in, so the five oldest went: that text and 1 to 4. Item 5
  // is now first and 204, a multiple of 3 and so an emoji, is last. Texts and emoji count towards
  // the same limit.
  EXPECT_EQ(kept.front()->messageText->text(), "5");
  EXPECT_EQ(kept[kept.size() - 2]->messageText->text(), "203");
  EXPECT_TRUE(kept.back()->emojiImage->gameObject().parent()->activeSelf());
}

// A seat view that writes down what the chat puts over it.
class RecordingSeat final : public engine::Component, public ChatSeat {
 public:
  // Net id of the player in this seat; 0 stands for a free seat.
  std::uint32_t bound = 0;
  std::vector<std::string> shown;
  std::uint32_t BoundPlayerNetId() const override { return bound; }
  void ShowSentMessage(std::string_view message) override { shown.emplace_back(message); }
  void ShowEmoji(int emojiId) override { shown.push_back("emoji " + std::to_string(emojiId)); }
};

TEST_F(ChatWindowTest, ASeatShowsItsPlayersItemsAndADestroyedViewLeavesNoHandler) {
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  PokerClient& anna = fixture.Seat("anna", 0);
  ChatManager& chat = Chat(anna);
  // Taken before any view exists; the count has to return to this number each time the views are
  // destroyed.
  const std::size_t handlersBefore = chat.OnMessageReceivedClient.size() + chat.OnEmojiReceivedClient.size();
  std::vector<RecordingSeat*> seats;
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 2; ++i) {
    engine::GameObject& object = engine::CreateGameObject("Seat");
    // The batch lives to the end of the loop body, so `seat` is assigned before the batch closes.
    engine::CreationBatch batch(fixture.harness.runtime);
    auto& seat = object.AddComponent<RecordingSeat>();
    object.AddComponent<SeatChatBubbles>().seat = &seat;
    seats.push_back(&seat);
    objects.push_back(&object);
  }
  seats[0]->bound = fixture.Player("bohdan")->netId();  // seat 1 stays free
  Chat(bohdan).SendChatMessageCmd("Добрий вечір");
  Chat(bohdan).SendEmojiCmd(2);
  chat.SendChatMessageCmd("not his");
  fixture.Pump();
  // Both seats listen to the same chat, but a seat shows only items whose sender has its bound net
  // id. Anna's text matches neither seat.
  EXPECT_EQ(seats[0]->shown, (std::vector<std::string>{"Добрий вечір", "emoji 2"}));
  EXPECT_TRUE(seats[1]->shown.empty());

  // A view made before the chat starts waits for it; destroyed first, it never subscribes.
  for (engine::GameObject* object : objects) engine::Destroy(*object);
  EXPECT_EQ(chat.OnMessageReceivedClient.size() + chat.OnEmojiReceivedClient.size(), handlersBefore);
  // Anna was seated last, so the window takes her chat, the one whose handlers are counted here.
  OpenWindow();
  engine::Destroy(built->chatWindow.gameObject());
  EXPECT_EQ(chat.OnMessageReceivedClient.size() + chat.OnEmojiReceivedClient.size(), handlersBefore);
}

}  // namespace
}  // namespace pokertest
