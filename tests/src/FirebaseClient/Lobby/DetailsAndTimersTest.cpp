/*
 * Checks the lobby's small widgets first and then its details panel. The widget tests call a
 * function directly or build a few objects in a bare engine runtime. The panel tests write table
 * records to the store, pump frames until the lobby has taken them in, and compare the panel's
 * texts. They share `now`, which serves as the runtime's wall clock, so countdowns depend on the
 * test and not on real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Core/NumberCulture.h"
#include "FirebaseClient/CountProgressBar.h"
#include "FirebaseClient/GameModeText.h"
#include "FirebaseClient/TabMemoryHelper.h"
#include "FirebaseClient/TableTimer.h"
#include "LobbyTestSupport.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"

namespace {

using namespace std::chrono;
using lobbytest::LobbyTest;

TEST(TableTimerTest, CountsWholeSecondsDownToTheTerminationAndNamesTheOtherCases) {
  const system_clock::time_point now = sys_days(year(2024) / 5 / 1);
  BaseTableSetup table;
  table.Status = TableStatus::Active;
  // Fractions of a second are cut off and days are folded into hours: 1 day 2 h 3 min 4.9 s gives
  // 24 + 2 = 26 hours and 4 seconds. Time already past reads as zero. The limit of 1000 days is
  // inclusive, so exactly 24000 hours is still counted and one second more gives the word.
  const struct {
    system_clock::duration left;
    const char* text;
  } cases[] = {
      {days(1) + hours(2) + minutes(3) + milliseconds(4900), "26:03:04"},
      {-seconds(5), "0:00:00"},
      {milliseconds(999), "0:00:00"},
      {days(999) + hours(23) + minutes(59) + milliseconds(59500), "23999:59:59"},
      {days(1000), "24000:00:00"},
      {days(1000) + seconds(1), "Вічний"},
  };
  for (const auto& c : cases) {
    table.TerminationTime = now + c.left;
    EXPECT_EQ(TableTimer::CountdownText(&table, now), c.text);
  }
  // A full hour is left here, so an "N/A" can come only from the status and not from the time.
  table.TerminationTime = now + hours(1);
  for (TableStatus status : {TableStatus::Terminating, TableStatus::Terminated, TableStatus::Failed}) {
    table.Status = status;
    EXPECT_EQ(TableTimer::CountdownText(&table, now), "N/A");
  }
  table.Status = TableStatus::Initiating;
  EXPECT_EQ(TableTimer::CountdownText(&table, now), "1:00:00");
  EXPECT_EQ(TableTimer::CountdownText(nullptr, now), "N/A");
}

// The order of the members matters: the driver and the root object are both made from the runtime,
// so it has to be constructed first and destroyed last.
struct WidgetFixture : testing::Test {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Root");
};

TEST_F(WidgetFixture, TheCountBarKeepsItsValueWithinAtLeastOneSeat) {
  auto& bar = root.AddComponent<CountProgressBar>();
  bar.fillImage = &root.CreateChild("Fill").AddComponent<ui::Image>();
  bar.countText = &root.CreateChild("Count").AddComponent<ui::Text>();
  // The maximum is raised to at least 1 first, then the value is clamped between 0 and it: 7 of 6
  // becomes 6/6, -1 of 0 becomes 0/1, and 2 of -4 becomes 1/1.
  const struct {
    int value, maximum;
    float fill;
    const char* text;
  } cases[] = {{3, 6, 0.5f, "3/6"}, {7, 6, 1, "6/6"}, {-1, 0, 0, "0/1"}, {1, 1, 1, "1/1"}, {2, -4, 1, "1/1"}};
  for (const auto& c : cases) {
    bar.SetProgress(c.value, c.maximum);
    EXPECT_FLOAT_EQ(bar.fillImage->fillAmount(), c.fill) << c.value << "/" << c.maximum;
    EXPECT_EQ(bar.countText->text(), c.text);
  }
}

TEST_F(WidgetFixture, GameModeTextNamesItsModeAndTheTabChosenLastIsOpenedNextTime) {
  // The mode is set inside the builder, before the creation callbacks run, and the label is
  // already a child by then.
  engine::GameObject& mode = engine::Instantiate([](engine::GameObject& object) {
    object.AddComponent<GameModeText>().tableGameMode = TableGameMode::Poker21;
    object.CreateChild("Label").AddComponent<ui::Text>();
  });
  EXPECT_EQ(mode.GetComponentInChildren<ui::Text>()->text(), "Сека 21");

  // `lastTab` is static and outlives the objects, so it is reset here and again at the end to keep
  // tests independent of each other.
  TabMemoryHelper::lastTab = 0;
  const auto makeTabs = [](engine::GameObject& object) {
    auto& tabs = object.AddComponent<uikit::TabView>();
    for (const char* name : {"Столи", "Профіль", "Історія"}) tabs.AddTab(name, &object.CreateChild(name));
    object.AddComponent<TabMemoryHelper>().tabView = &tabs;
  };
  engine::GameObject& first = engine::Instantiate(makeTabs);
  first.GetComponent<uikit::TabView>()->ShowTab(2);
  engine::Destroy(first);
  // This is a new view that was never told to show a tab, so index 2 can reach it only through
  // `lastTab`.
  engine::GameObject& second = engine::Instantiate(makeTabs);
  EXPECT_EQ(second.GetComponent<uikit::TabView>()->currentTab(), 2);
  TabMemoryHelper::lastTab = 0;
}

class DetailsPanelTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // The lambda reads the member `now` at each call, so a test moves time simply by adding to
    // `now`.
    runtime.clock().SetWallClock([this] { return now; });
    PokerTableSetup t = Table("t", 2);
    // Shown divided by 100, so 250 reads as 2.5.
    t.Commission = 250;
    t.PlayersCount = 2;
    t.ViewersCount = 3;
    // Set explicitly because the time that Table() gives, 60 * 365 days after the epoch, lies 15
    // leap days before this fixture's `now`.
    t.TerminationTime = now + days(1) + hours(2) + minutes(3) + milliseconds(4900);
    Write(t);
    Write(Table("u", 1));
    BuildLobby();
    // Open() uses the found entry without a null check, so both entries must be listed before a
    // test starts.
    ASSERT_TRUE(PumpUntil([&] { return screen->FindEntry("t") != nullptr && screen->FindEntry("u") != nullptr; }));
  }
  void Open(const std::string& id) { screen->FindEntry(id)->ViewButtonClicked(); }

  system_clock::time_point now = sys_days(year(2030) / 1 / 1);
};

TEST_F(DetailsPanelTest, ShowsTheTableAndFollowsItsChangesOnly) {
  Open("t");
  ASSERT_TRUE(panel->isShown());
  EXPECT_EQ(panel->modeText->text(), "Сека 36");
  EXPECT_EQ(panel->nameText->text(), "Стіл t");
  EXPECT_EQ(panel->playersCountText->text(), "2");
  EXPECT_EQ(panel->viewersCountText->text(), "3");
  // The test sets none of these three limits; they are what ForNewTable() gives.
  EXPECT_EQ(panel->minPlayersText->text(), "2");
  EXPECT_EQ(panel->maxPlayersText->text(), "6");
  EXPECT_EQ(panel->maxTotalPlayersText->text(), "10");
  EXPECT_EQ(panel->commissionText->text(), "2.5");
  EXPECT_EQ(panel->tableTimer->timerText->text(), "26:03:04");
  EXPECT_EQ(screen->FindEntry("t")->tableTimer->timerText->text(), "26:03:04");
  // 4.9 s less 4 s leaves 0.9 s, which is cut to 00. The text changes only with the frame that
  // follows.
  now += seconds(4);
  driver.Step();
  EXPECT_EQ(panel->tableTimer->timerText->text(), "26:03:00");

  // Under a comma culture the commission reads 2,5.
  {
    NumberCulture::Scope comma(NumberCulture(","));
    Open("t");
    EXPECT_EQ(panel->commissionText->text(), "2,5");
  }

  // Another table's change leaves the panel alone; its own table's change refreshes it.
  PokerTableSetup u = Table("u", 1);
  u.Name = "інший";
  Write(u);
  // Waiting until the lobby itself has the new name proves that the change arrived, so the
  // unchanged panel is not merely late.
  ASSERT_TRUE(PumpUntil([&] { return screen->FindTable("u")->Name == "інший"; }));
  EXPECT_EQ(panel->nameText->text(), "Стіл t");
  PokerTableSetup t = Table("t", 2);
  t.Name = "новий";
  t.Commission = 250;
  Write(t);
  ASSERT_TRUE(PumpUntil([&] { return panel->nameText->text() == "новий"; }));

  // A table that is no longer Active hides the panel, which then stops following it.
  Write(Table("t", 2, TableGameMode::Poker36, TableStatus::Terminating));
  ASSERT_TRUE(PumpUntil([&] { return !panel->isShown(); }));
  EXPECT_FALSE(panel->isSubscribed());
  EXPECT_EQ(panel->tableTimer->timerText->text(), "N/A");
  Write(Table("t", 2));
  ASSERT_TRUE(PumpUntil([&] { return screen->FindEntry("t") != nullptr; }));
  EXPECT_FALSE(panel->isShown());
}

TEST_F(DetailsPanelTest, AnyRemovalHidesThePanelAndATableWithoutARecordIsNeverShown) {
  Open("t");
  // The panel shows "t", yet removing "u" is enough to hide it.
  Remove("u");
  ASSERT_TRUE(PumpUntil([&] { return screen->FindTable("u") == nullptr; }));
  EXPECT_FALSE(panel->isShown());

  panel->SetViewableTableId(screen, "missing");
  EXPECT_FALSE(panel->isShown());
  EXPECT_FALSE(panel->isSubscribed());
  EXPECT_EQ(panel->tableTimer->timerText->text(), "N/A");
}

TEST_F(DetailsPanelTest, PlayHidesThePanelBeforeTheJoinAlsoWhenTheJoinFails) {
  // A running server whose record gives no port: the join fails once it has read it.
  backend::Map portless = LiveServerFields("s-portless");
  portless["Port"] = 0;
  ExpectOk(service->documents().Collection("servers").Doc("s-portless").Set(std::move(portless)));
  PokerTableSetup t = Table("t", 2);
  t.GameServerId = "s-portless";
  Write(t);
  // Waits for the new server id as well as the entry; a click made earlier would join through
  // "s1", which has a port.
  ASSERT_TRUE(PumpUntil([&] { return screen->FindTable("t")->GameServerId == "s-portless" && screen->FindEntry("t") != nullptr; }));
  Open("t");
  ASSERT_TRUE(panel->isShown());
  panel->PlayButtonClicked();
  // Checked without pumping a frame: the click itself hides the panel, while the error appears
  // later, when the server record has been read.
  EXPECT_FALSE(panel->isShown());
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("Server data has no port: s-portless", engine::LogLevel::Error); }));
}

}  // namespace
