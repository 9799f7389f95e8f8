#include <gtest/gtest.h>

#include "Networking/TableChips.h"
#include "engine/Log.h"

namespace {

TEST(TableChipsTest, MovesKeepTheTotalAndOnlyCreditsAndDebitsChangeIt) {
  TableChips chips;
  net::SyncField<int> balance;
  int ante = 0;
  net::SyncField<int> shownAnte;
  std::int64_t pot = 0;

  chips.Credit(ChipPlace::Field(balance), 100);
  chips.Move(ChipPlace::Field(balance), ChipPlace::Record(ante, &shownAnte), 30);
  chips.Move(ChipPlace::Record(ante), ChipPlace::Record(pot), 30);
  EXPECT_EQ(balance.value(), 70);
  EXPECT_EQ(ante, 0);
  // A record moved without its field leaves the field showing what it showed.
  EXPECT_EQ(shownAnte.value(), 30);
  EXPECT_EQ(pot, 30);
  EXPECT_EQ(chips.total(), 100);

  chips.Move(ChipPlace::Record(pot), ChipPlace::Field(balance), 25);
  chips.Debit(ChipPlace::Record(pot), 5);
  EXPECT_EQ(balance.value(), 95);
  EXPECT_EQ(pot, 0);
  EXPECT_EQ(chips.total(), 95);
}

TEST(TableChipsTest, TheCheckNamesChipsMadeOrLost) {
  engine::LogCapture log;
  TableChips chips;
  net::SyncField<int> balance;
  chips.Credit(ChipPlace::Field(balance), 40);
  EXPECT_TRUE(chips.Check(40, "t1"));
  EXPECT_FALSE(log.Contains("Table t1 holds"));
  // A write past the ledger: the count no longer matches.
  balance = 45;
  EXPECT_FALSE(chips.Check(ChipPlace::Field(balance).amount(), "t1"));
  EXPECT_TRUE(log.Contains("Table t1 holds 45 chips on its places but its ledger 40", engine::LogLevel::Error));
}

}  // namespace
