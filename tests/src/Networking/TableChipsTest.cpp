#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Networking/TableChips.h"
#include "engine/Log.h"

namespace {

TEST(TableChipsTest, MovesKeepTheTotalAndOnlyCreditsAndDebitsChangeIt) {
  TableChips chips;
  net::SyncField<int> balance;
  int ante = 0;
  net::SyncField<int> shownAnte;
  std::int64_t pot = 0;

  EXPECT_TRUE(chips.Credit(ChipPlace::Field(balance), 100));
  EXPECT_TRUE(chips.Move(ChipPlace::Field(balance), ChipPlace::Record(ante, &shownAnte), 30));
  chips.Gather(ChipPlace::Record(ante), pot);
  EXPECT_EQ(balance.value(), 70);
  EXPECT_EQ(ante, 0);
  // A record moved without its field leaves the field showing what it showed.
  EXPECT_EQ(shownAnte.value(), 30);
  EXPECT_EQ(pot, 30);
  EXPECT_EQ(chips.total(), 100);

  EXPECT_TRUE(chips.Move(ChipPlace::Record(pot), ChipPlace::Field(balance), 25));
  EXPECT_TRUE(chips.Debit(ChipPlace::Record(pot), 5));
  EXPECT_EQ(balance.value(), 95);
  EXPECT_EQ(pot, 0);
  EXPECT_EQ(chips.total(), 95);
}

TEST(TableChipsTest, TheCheckNamesChipsMadeOrLost) {
  engine::LogCapture log;
  TableChips chips;
  net::SyncField<int> balance;
  ASSERT_TRUE(chips.Credit(ChipPlace::Field(balance), 40));
  EXPECT_TRUE(chips.Check(40, "t1"));
  EXPECT_FALSE(log.Contains("Table t1 holds"));
  // A write past the ledger: the count no longer matches.
  balance = 45;
  EXPECT_FALSE(chips.Check(ChipPlace::Field(balance).amount(), "t1"));
  EXPECT_TRUE(log.Contains("Table t1 holds 45 chips on its places but its ledger 40", engine::LogLevel::Error));
}

// A place that holds an int cannot take more: the write is refused whole (no chip made or lost,
// the ledger unchanged), named, and answered as refused, whichever of the three writes it is.
TEST(TableChipsTest, AWritePastWhatAnIntPlaceHoldsIsRefusedWholeAndLogged) {
  using Write = bool (*)(TableChips&, const ChipPlace& field, const ChipPlace& wide);
  struct Case {
    const char* name;
    int held;
    Write write;
  };
  const Case cases[] = {
      {"credit", std::numeric_limits<int>::max() - 5, [](TableChips& chips, const ChipPlace& field, const ChipPlace&) { return chips.Credit(field, 10); }},
      {"move", std::numeric_limits<int>::max() - 5, [](TableChips& chips, const ChipPlace& field, const ChipPlace& wide) { return chips.Move(wide, field, 10); }},
      {"debit", std::numeric_limits<int>::min() + 5, [](TableChips& chips, const ChipPlace& field, const ChipPlace&) { return chips.Debit(field, 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    TableChips chips;
    net::SyncField<int> field;
    field = c.held;
    std::int64_t pot = 50;
    EXPECT_FALSE(c.write(chips, ChipPlace::Field(field), ChipPlace::Record(pot)));
    EXPECT_EQ(field.value(), c.held);
    EXPECT_EQ(pot, 50);
    EXPECT_EQ(chips.total(), 0);
    EXPECT_TRUE(log.Contains(std::string("Table chips: a ") + c.name + " of 10 refused", engine::LogLevel::Error));
  }
}

}  // namespace
