#include <gtest/gtest.h>

#include "Chat/ChatManager.h"
#include "PokerSceneFixture.h"
#include "ui/Text.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

// Whether `bubble` stands over `seat`: above its centre, horizontally within it.
bool Over(const engine::GameObject& bubble, const PokerPlayerGUI& seat) {
  const engine::Rect b = bubble.transform().worldRect();
  const engine::Rect s = seat.transform().worldRect();
  return b.center().x >= s.x && b.center().x <= s.x + s.width && b.center().y > s.center().y;
}

// The chat of the table scene as the players use it: the local player types a line in the
// chat window, an opponent sends an emoji and then a long line; each shows over its sender's
// seat for three seconds, the newer item of a seat replacing the older.
TEST(PokerSeatChatTest, ChatItemsShowOverTheirSendersSeatsForThreeSeconds) {
  PokerSceneFixture scene{Me::ThreeToStart()};
  ASSERT_TRUE(scene.SeatThree());
  scene.Step();
  PokerPlayerGUI& me = *scene.SeatOf(Me::kLocalUser);
  PokerPlayerGUI& bob = *scene.SeatOf("bob");
  PokerPlayerGUI& alice = *scene.SeatOf("alice");

  ASSERT_TRUE(scene.Click(*scene.Find("Chat/OpenChat")));
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.Find("Chat/Window/Input/Field")));
  scene.input.TextInput("Привіт усім!");
  scene.input.Key(ui::EditKey::Submit);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(me.sentMessageBox.get()); }, 2)) << "his line shows over his own seat";
  EXPECT_EQ(me.sentMessageText->text(), "Привіт усім!");
  EXPECT_TRUE(Over(*me.sentMessageBox, me));
  EXPECT_FALSE(Me::Shown(bob.sentMessageBox.get()));
  EXPECT_FALSE(Me::Shown(alice.sentMessageBox.get()));

  ChatManager& bobsChat = *scene.game.Client("bob")->Replica<ChatManager>(*scene.game.table);
  bobsChat.SendEmojiCmd(2);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(&bob.emojiImage->gameObject()); }, 2));
  EXPECT_TRUE(Over(bob.emojiImage->gameObject(), bob));
  EXPECT_FALSE(Me::Shown(&me.emojiImage->gameObject()));
  EXPECT_TRUE(Me::Shown(me.sentMessageBox.get())) << "another seat's item leaves his alone";

  // Bob's line replaces his emoji and is cut to twenty units.
  bobsChat.SendChatMessageCmd("Сьогодні мені щастить, тримайтеся");
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(bob.sentMessageBox.get()); }, 2));
  EXPECT_FALSE(Me::Shown(&bob.emojiImage->gameObject()));
  EXPECT_EQ(bob.sentMessageText->text(), "Сьогодні мені щастит...");
  EXPECT_FALSE(Me::Shown(alice.sentMessageBox.get()));

  // Three seconds after his line the local player's bubble goes; bob's, sent later, stays a while.
  ASSERT_TRUE(scene.RunUntil([&] { return !Me::Shown(me.sentMessageBox.get()); }, 3.2));
  EXPECT_TRUE(Me::Shown(bob.sentMessageBox.get()));
  ASSERT_TRUE(scene.RunUntil([&] { return !Me::Shown(bob.sentMessageBox.get()); }, 3.2));
}

}  // namespace
}  // namespace scenetest
