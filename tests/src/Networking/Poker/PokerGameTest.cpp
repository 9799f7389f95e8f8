/*
 * Checks that impossible poker table settings are refused and that sound ones reach the opened
 * table unchanged. Each case alters a fresh sound record, asks the validator directly, then sends
 * the same record through a tables manager, whose answer must agree. A separate test asks for a
 * table without its record.
 */
#include <gtest/gtest.h>

#include "Networking/Poker/PokerGame.h"
#include "PokerTestSupport.h"

namespace pokertest {
namespace {

TEST(PokerGameTest, ImpossibleTableSettingsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    void (*change)(PokerTableSetup&);
    const char* reason;  // nullptr: the table opens
  };
  // The one-seat row lowers MinPlayers as well, so the minimum does not exceed the seats and the
  // seat count is the only thing wrong.
  const Case cases[] = {
      {"sound", [](PokerTableSetup&) {}, nullptr},
      {"the 21-card game", [](PokerTableSetup& r) { r.Mode = TableGameMode::Poker21; }, nullptr},
      {"no commission, buy-in bounds equal", [](PokerTableSetup& r) { r.Commission = 0, r.MinBuyIn = r.MaxBuyIn; }, nullptr},
      {"blind 0", [](PokerTableSetup& r) { r.Blind = 0; }, "blind 0 is below 1"},
      {"negative commission", [](PokerTableSetup& r) { r.Commission = -1; }, "commission -1 is outside 0..10000"},
      {"commission above 100 %", [](PokerTableSetup& r) { r.Commission = 10001; }, "commission 10001 is outside 0..10000"},
      {"minimum above maximum", [](PokerTableSetup& r) { r.MinBuyIn = 1001; }, "minimum buy-in 1001 is above the maximum 1000"},
      {"one seat", [](PokerTableSetup& r) { r.MaxPlayers = 1, r.MinPlayers = 1; }, "1 seats are fewer than two"},
      {"not a swara game", [](PokerTableSetup& r) { r.Mode = TableGameMode::None; }, "game mode None is not a swara game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PokerTableSetup record = PokerFixture::Record({});
    c.change(record);
    const std::optional<std::string> reason = PokerGame::ValidateTableSetup(record);
    EXPECT_EQ(reason, c.reason == nullptr ? std::nullopt : std::optional<std::string>(c.reason));

    // The tables manager refuses the same table with the same reason.
    tabletest::TableTestHarness harness;
    // The harness is new for each case, so the table count checked at the end belongs to this case
    // alone.
    PokerGame::Register(*harness.tables);
    TableSettings settings = tabletest::TableTestHarness::Settings(record.MinPlayers);
    // Mode and seat count also exist in the general settings; copying them keeps both places in
    // step with the changed record.
    settings.mode = record.Mode;
    settings.maxPlayers = record.MaxPlayers;
    settings.gameSettings = record;
    const TablesManager::TableCreation created = harness.tables->CreateTable(settings);
    if (c.reason == nullptr) {
      ASSERT_TRUE(created.table);
      // The cast to a reference throws if the manager opened another kind of table, so a wrong
      // type cannot pass unnoticed.
      const auto& table = dynamic_cast<const PokerTableController&>(*created.table);
      EXPECT_EQ(table.GameMode(), record.Mode);
      EXPECT_EQ(table.Blind(), record.Blind);
      EXPECT_EQ(table.MinBuyIn(), record.MinBuyIn);
      EXPECT_EQ(table.MaxBuyIn(), record.MaxBuyIn);
      EXPECT_EQ(table.Commission(), record.Commission);
    } else if (record.Mode != TableGameMode::None && record.MaxPlayers >= 2) {
      // (The framework refuses a table without template or with too few seats before the game sees it.)
      EXPECT_FALSE(created.table);
      // The manager's error may hold more text, but the validator's whole reason must appear in
      // it.
      EXPECT_NE(created.error.find(c.reason), std::string::npos) << created.error;
    }
    // This also covers the one-seat and None rows, whose error text is not compared above: they
    // too must leave no table behind.
    EXPECT_EQ(harness.tables->Tables().size(), c.reason == nullptr ? 1u : 0u);
  }
}

TEST(PokerGameTest, ATableWithoutItsRecordIsRefused) {
  tabletest::TableTestHarness harness;
  PokerGame::Register(*harness.tables);
  const TablesManager::TableCreation created = harness.tables->CreateTable(tabletest::TableTestHarness::Settings());
  EXPECT_FALSE(created.table);
  // The error has to name the record type, which tells the reader what the settings lacked.
  EXPECT_NE(created.error.find("PokerTableSetup"), std::string::npos) << created.error;
}

}  // namespace
}  // namespace pokertest
