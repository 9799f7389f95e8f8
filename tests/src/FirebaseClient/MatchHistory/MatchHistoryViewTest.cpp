/*
 * Feeds whole matches to a MatchHistoryView in a small in-memory scene and reads back what its
 * entries display. The fixture builds the canvas, the entry template, the colours and the avatar
 * list; each test then calls SetMatchHistory with a match, the users' records and the index of the
 * viewing user. Starting values come first, one entry per user record, followed by the actions in
 * order with a running balance per player. ShownEntries flattens the resulting components into
 * plain values for comparison.
 */
#include "FirebaseClient/MatchHistory/MatchHistoryView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"

namespace {

// An entry as the scene lays it out: avatar beside a column of name and text box.
engine::Template EntryTemplate() {
  // The returned function fills in the root object it is handed, so the GUI's pointers refer to
  // components of that same entry.
  return [](engine::GameObject& root) {
    auto& gui = root.AddComponent<MatchHistoryEntryGUI>();
    gui.horizontalLayoutGroup = &root.AddComponent<ui::HorizontalLayoutGroup>();
    gui.avatarImage = &root.CreateChild("Avatar").AddComponent<ui::Image>();
    engine::GameObject& column = root.CreateChild("Column");
    gui.verticalLayoutGroup = &column.AddComponent<ui::VerticalLayoutGroup>();
    gui.playerNameText = &column.CreateChild("Name").AddComponent<ui::Text>();
    engine::GameObject& box = column.CreateChild("Box");
    gui.messageBoxImage = &box.AddComponent<ui::Image>();
    gui.actionText = &box.CreateChild("Text").AddComponent<ui::Text>();
    gui.localPlayerShowName = "Ви";
  };
}

MatchHistoryEntry Entry(std::uint8_t userIndex, MatchActionEnum action, int value) { return MatchHistoryEntry{userIndex, action, value}; }

// The runtime is declared first because the driver and the root are initialised from it, and it is
// destroyed after them. The raw pointers refer to objects that the scene or the resources hold.
struct MatchHistoryViewTest : testing::Test {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  MatchHistoryView* view = nullptr;
  AvatarScriptableObjectSingleton* avatars = nullptr;

  MatchHistoryViewTest() {
    root.AddComponent<ui::Canvas>();
    view = &root.AddComponent<MatchHistoryView>();
    view->entriesParent = &root.CreateChild("Entries");
    view->entryTemplate = EntryTemplate();
    // All five colours differ, so a comparison shows which one the view chose.
    view->initialValuesColor = {0.1f, 0.2f, 0.3f, 1};
    view->anteBetColor = {0.9f, 0, 0, 1};
    view->matchColor = {0, 0.9f, 0, 1};
    view->winColor = {0, 0, 0.9f, 1};
    view->defaultColor = {0.5f, 0.5f, 0.5f, 1};
    avatars = &runtime.resources().Add("assets/avatars", std::make_unique<AvatarScriptableObjectSingleton>("avatars"));
    // Only avatar numbers 0 to 2 exist; a test passes 7 to go past the end.
    for (int i = 0; i < 3; ++i) {
      const std::string name = "avatar" + std::to_string(i);
      avatars->avatars.emplace_back(&runtime.resources().Add(name, std::make_unique<ui::Sprite>(name, 1, 1, std::vector<std::uint8_t>(4, 255))));
    }
  }

  // Returns an optional so that a list of users can mix records with nullopt.
  static std::optional<UserEditableData> User(std::string nickname, int avatar) { return UserEditableData{"", avatar, std::move(nickname)}; }

  struct Shown {
    std::string name, text;
    ui::Sprite* avatar;
    engine::Color color;
    bool onOtherSide;
  };
  // A disabled avatar image is reported as null, whatever sprite it may still hold.
  std::vector<Shown> ShownEntries() const {
    std::vector<Shown> shown;
    for (const auto& entry : view->entries()) {
      EXPECT_TRUE(entry);
      // A dead handle has already failed the expectation; skipping it avoids dereferencing it.
      if (!entry) continue;
      shown.push_back({entry->playerNameText->text(), entry->actionText->text(),
                       entry->avatarImage->enabled() ? entry->avatarImage->sprite() : nullptr, entry->messageBoxImage->color(),
                       entry->horizontalLayoutGroup->reverseArrangement()});
    }
    return shown;
  }
};

TEST_F(MatchHistoryViewTest, ShowsStartingValuesThenActionsWithRunningBalances) {
  MatchHistory match;
  match.gameMode = TableGameMode::Poker36;
  match.players = {"uA", "uB"};
  match.history = {Entry(0, MatchActionEnum::BalanceValue, 500), Entry(1, MatchActionEnum::BalanceValue, 300),
                   Entry(0, MatchActionEnum::CardValue, 1),      Entry(254, MatchActionEnum::PokerCardsAreGiven, 0),
                   Entry(0, MatchActionEnum::PokerAnteBank, 10), Entry(1, MatchActionEnum::PokerDarkCheck, 0),
                   Entry(1, MatchActionEnum::PokerDarkMatch, 40), Entry(0, MatchActionEnum::PokerMatch, 20),
                   Entry(1, MatchActionEnum::PokerRaise, 0),     Entry(255, MatchActionEnum::PokerWin, 0),
                   Entry(1, MatchActionEnum::PokerWin, 30)};
  // The last argument makes uB the viewing user. Two starting entries plus six of the eight
  // actions give the eight entries expected below, since the two dark moves are left out.
  view->SetMatchHistory(match, {User("Оля <b>", 2), User("Петро", 7)}, 1);

  const auto shown = ShownEntries();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].name, "Оля <b>");  // plain text, markup and all
  // rfind from position 0 tests for a prefix, so the hand value at the end is not compared. Only
  // one card was recorded, hence the two empty places.
  EXPECT_EQ(shown[0].text.rfind("Початковий баланс: 500\nКарти:\nТуз піки,\n,\n\n", 0), 0u) << shown[0].text;
  EXPECT_EQ(shown[0].avatar, avatars->avatars[2].get());
  EXPECT_EQ(shown[0].color, view->initialValuesColor);
  EXPECT_FALSE(shown[0].onOtherSide);
  EXPECT_EQ(shown[1].name, "Ви");  // the user's own entries
  EXPECT_TRUE(shown[1].onOtherSide);
  EXPECT_EQ(shown[1].avatar, avatars->avatars[0].get());  // avatar 7 is not in the list
  // Index 254 stands for the system, which has a name but no picture; 255, further down, is
  // treated as an unknown player.
  EXPECT_EQ(shown[2].name, "Система");
  EXPECT_EQ(shown[2].text, "Роздача карт");
  EXPECT_EQ(shown[2].avatar, nullptr);
  // 500 - 10 = 490, and the match of 20 below continues from there to 470.
  EXPECT_EQ(shown[3].text, "Ставка анте: 10\nНовий баланс: 490");
  EXPECT_EQ(shown[3].color, view->anteBetColor);
  EXPECT_EQ(shown[4].text, "Зрівняв\nНовий баланс: 470");  // the dark moves left no entry and no balance change
  EXPECT_EQ(shown[4].color, view->matchColor);
  EXPECT_EQ(shown[5].text, "Підняв: 0");  // nothing moved: no balance line
  EXPECT_EQ(shown[6].name, "Невідомий гравець");
  EXPECT_EQ(shown[6].text, "Виграш: 0");
  EXPECT_EQ(shown[6].avatar, nullptr);
  // 300 + 30 = 330, which also shows that the dark match of 40 was not deducted from uB.
  EXPECT_EQ(shown[7].text, "Виграш: 30\nНовий баланс: 330");
  EXPECT_EQ(shown[7].color, view->winColor);
}

TEST_F(MatchHistoryViewTest, IndexesWithoutARecordGetTheFallbackNameAndNothingIsReadOutsideTheUsers) {
  MatchHistory match;
  match.gameMode = TableGameMode::Poker21;
  match.players = {"uA", "uB", "uC"};
  match.history = {Entry(1, MatchActionEnum::PokerAnteBank, 10), Entry(9, MatchActionEnum::PokerRaise, 50),
                   Entry(2, MatchActionEnum::PokerFall, 0)};
  // uB has no editable record; index 9 and index 2 are not in usersData at all.
  view->SetMatchHistory(match, {User("Оля", 1), std::nullopt}, -1);
  const auto shown = ShownEntries();
  // Two user records and three actions make five entries: the starting values follow usersData,
  // not the three ids in the match.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[1].name, "Невідомий гравець");
  EXPECT_EQ(shown[1].avatar, nullptr);
  // With no recorded starting balance the player counts from 0, so the ante leads to -10.
  EXPECT_EQ(shown[2].text, "Ставка анте: 10\nНовий баланс: -10");
  EXPECT_EQ(shown[3].name, "Невідомий гравець");
  // Index 9 has no running balance to update, so the amount appears without a balance line.
  EXPECT_EQ(shown[3].text, "Підняв: 50");
  EXPECT_EQ(shown[4].name, "Невідомий гравець");
  // A viewer index of -1 matches no entry, so none is placed on the viewer's side.
  for (const auto& entry : shown) EXPECT_FALSE(entry.onOtherSide);
}

TEST_F(MatchHistoryViewTest, AMatchWithoutAGameModeShowsOnlyActionsAndANewMatchReplacesTheOldEntries) {
  MatchHistory match;
  match.players = {"uA"};
  match.history = {Entry(0, MatchActionEnum::BalanceValue, 500), Entry(0, MatchActionEnum::PokerAnteBank, 10)};
  view->SetMatchHistory(match, {User("Оля", 0)}, 0);
  ASSERT_EQ(view->entries().size(), 1u);
  // Without a game mode the recorded 500 is not used and the balance starts from 0; once the mode
  // is set below, the same ante gives 490.
  EXPECT_EQ(view->entries()[0]->actionText->text(), "Ставка анте: 10\nНовий баланс: -10");
  // This handle does not keep the entry alive: it turns false as soon as the next match is set.
  const auto first = view->entries()[0];

  match.gameMode = TableGameMode::Poker36;
  view->SetMatchHistory(match, {User("Оля", 0)}, 0);
  EXPECT_FALSE(first);
  ASSERT_EQ(view->entries().size(), 2u);
  // The child count is read only after a frame has run, whereas the old handle is checked right
  // after the call.
  driver.Step();
  EXPECT_EQ(view->entriesParent->childCount(), 2u);
  EXPECT_EQ(view->entries()[1]->actionText->text(), "Ставка анте: 10\nНовий баланс: 490");
}

}  // namespace
