#include <gtest/gtest.h>

#include <cmath>

#include "Chat/ChatManager.h"
#include "PokerSceneFixture.h"
#include "ui/Text.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

// Whether `bubble` stands at `seat` for a player who looks at the table: its centre is outside
// the seat's own rectangle and nearer this seat than any other seat of the table.
bool AtSeat(const engine::GameObject& bubble, const PokerPlayerGUI& seat, PokerSceneFixture& scene) {
  const engine::Vector2 at = bubble.transform().worldRect().center();
  if (seat.transform().worldRect().Contains(at)) return false;
  const auto distance = [&](const PokerPlayerGUI& other) {
    const engine::Vector2 centre = other.transform().worldRect().center();
    return std::hypot(centre.x - at.x, centre.y - at.y);
  };
  for (int i = 0; i < scene.ClientTable()->MaxPlayers(); ++i) {
    const PokerPlayerGUI* other = scene.View().Seat(i);
    if (other != nullptr && other != &seat && distance(*other) <= distance(seat)) return false;
  }
  return true;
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
  EXPECT_TRUE(AtSeat(*me.sentMessageBox, me, scene));
  EXPECT_FALSE(Me::Shown(bob.sentMessageBox.get()));
  EXPECT_FALSE(Me::Shown(alice.sentMessageBox.get()));

  ChatManager& bobsChat = *scene.game.Client("bob")->Replica<ChatManager>(*scene.game.table);
  bobsChat.SendEmojiCmd(2);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(&bob.emojiImage->gameObject()); }, 2));
  EXPECT_TRUE(AtSeat(bob.emojiImage->gameObject(), bob, scene));
  EXPECT_FALSE(Me::Shown(&me.emojiImage->gameObject()));
  EXPECT_TRUE(Me::Shown(me.sentMessageBox.get())) << "another seat's item leaves his alone";

  // Bob's line replaces his emoji and is cut to twenty units.
  bobsChat.SendChatMessageCmd("Сьогодні мені щастить, тримайтеся");
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(bob.sentMessageBox.get()); }, 2));
  EXPECT_FALSE(Me::Shown(&bob.emojiImage->gameObject()));
  EXPECT_EQ(bob.sentMessageText->text(), "Сьогодні мені щастит...");
  EXPECT_FALSE(Me::Shown(alice.sentMessageBox.get()));

  // Alice's emoji, at the seat across the table.
  scene.game.Client("alice")->Replica<ChatManager>(*scene.game.table)->SendEmojiCmd(5);
  ASSERT_TRUE(scene.RunUntil([&] { return Me::Shown(&alice.emojiImage->gameObject()); }, 2));
  EXPECT_TRUE(AtSeat(alice.emojiImage->gameObject(), alice, scene));

  // Three seconds after his line the local player's bubble goes; bob's, sent later, stays a while.
  ASSERT_TRUE(scene.RunUntil([&] { return !Me::Shown(me.sentMessageBox.get()); }, 3.2));
  EXPECT_TRUE(Me::Shown(bob.sentMessageBox.get()));
  ASSERT_TRUE(scene.RunUntil([&] { return !Me::Shown(bob.sentMessageBox.get()); }, 3.2));
}

}  // namespace
}  // namespace scenetest
