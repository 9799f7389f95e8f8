/*
 * Pins the serialized form of the poker table, the player and the hand data against byte strings
 * written out in the tests. One group of tests changes a single field on a new object and checks
 * which dirty bit it raises; the other compares whole encoded objects with fixed hex and decodes
 * the same bytes into a second object. The helpers at the top are templates, so the three classes
 * go through the same steps. No server or client is started: the objects live on the stack and
 * nothing is shared between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "net/NetworkReader.h"
#include "net/NetworkWriter.h"
#include "support/HexBytes.h"

// The wire layout of the game's networked classes themselves: the bit of every field and the
// spawn form of an object whose fields each hold a value of their own. A field moved in a
// class's SyncFields list, or its type changed, fails here.
namespace {

using testsupport::HexBytes;

// The table with the fields of both its levels in reach; it adds none.
class WireTable final : public PokerTableController {
 public:
  using TableController::isPlaying;
  using TableController::maxInactiveTime;
  using TableController::maxPlayers;
  using TableController::maxTotalPlayers;
  using TableController::minPlayers;
  using TableController::startTime;
  using TableController::tableName;
  using TableController::terminationTime;
  using TableController::timeToJoin;
  using TableController::turnTime;
  using PokerTableController::blind;
  using PokerTableController::cardsAreGiven;
  using PokerTableController::commission;
  using PokerTableController::currentBet;
  using PokerTableController::defaultAnimationTime;
  using PokerTableController::gameFinishAnimationTime;
  using PokerTableController::gameMode;
  using PokerTableController::maxBuyIn;
  using PokerTableController::maxDarkBet;
  using PokerTableController::minBuyIn;
  using PokerTableController::swaraBank;
  using PokerTableController::swaraIndex;
  using PokerTableController::swaraJoinCost;
  using PokerTableController::totalBank;
};

// One row of a field table. The setter gets the object by reference and assigns through the field
// itself, since it is the assignment that raises the dirty bit. The bit is a position counted from
// 0 over the whole class hierarchy, not within one level: isDealer is 20 although it is the first
// field of its level.
template <class T>
struct FieldBit {
  // Used only in the failure message, so that a wrong bit is reported with its field.
  const char* name;
  std::uint8_t bit;
  std::function<void(T&)> set;
};

// Each row's field, changed alone on a fresh object, dirties exactly its bit.
template <class T>
void ExpectFieldBits(const std::vector<FieldBit<T>>& rows, std::size_t fieldCount) {
  // The count catches what the rows cannot: a field appended at the end of the list moves no other
  // bit, so without this line every row would still pass.
  EXPECT_EQ(T().syncFieldCount(), fieldCount);
  for (const FieldBit<T>& row : rows) {
    // A new object for each row, because dirty bits add up: on a shared object the second row
    // would find 1 | 2 = 3 where it expects 2.
    T object;
    row.set(object);
    // Comparing the whole mask, and not one bit of it, also fails when a setter touches a second
    // field. For bit 17 the expected mask is 0x20000. The 64-bit one keeps the shift defined up to
    // bit 63.
    EXPECT_EQ(object.syncVarDirtyBits(), std::uint64_t{1} << row.bit) << row.name;
  }
}

// Gives the fields as hex text, so a mismatch prints as two strings that can be compared by eye.
// With initialState true the fields follow each other in order without a mask; with false only the
// changed ones are written, behind their masks.
template <class T>
std::string Encoded(const T& object, bool initialState) {
  net::NetworkWriter writer;
  // An empty result means success. EXPECT is used because ASSERT returns without a value and does
  // not compile in a function that returns a string.
  EXPECT_FALSE(object.SerializeSyncVars(writer, initialState).has_value());
  return HexBytes::Of(writer.data());
}

// `hex` reads on a fresh replica, completely, as what `expectRead` checks, and writes back as
// the same bytes.
template <class T>
void ExpectReadsBack(const std::string& hex, bool initialState, const std::function<void(const T&)>& expectRead) {
  const auto bytes = HexBytes::Parse(hex);
  net::NetworkReader reader(bytes);
  T replica;
  // ASSERT leaves only this helper, not the test that called it: the checks on a replica that was
  // not read are skipped, and the test goes on with its next case.
  ASSERT_TRUE(replica.DeserializeSyncVars(reader, initialState)) << hex;
  // Without the remaining() check, a reader that stops one field early would go unnoticed, since
  // it never runs past the end.
  EXPECT_TRUE(reader.ok() && reader.remaining() == 0) << hex;
  expectRead(replica);
  // Only the spawn form is written back, because it does not depend on dirty bits: fields that
  // were never assigned are in it too. For a delta the check ends with the values read.
  if (initialState) {
    EXPECT_EQ(Encoded(replica, true), hex);
  }
}

std::chrono::system_clock::time_point January1st2024() {
  using namespace std::chrono;
  // sys_days counts in UTC, so this is midnight UTC and the bytes do not depend on the time zone
  // of the machine. In the table's spawn form it becomes the double 45292, the days since 30
  // December 1899.
  return system_clock::time_point(sys_days(year(2024) / January / 1));
}

// The rows cover bits 0 to 26 without a gap. That matters most for the bools: two of them holding
// the same value could trade places without changing the spawn form, but not without failing here.
TEST(PokerWireGoldenTest, ThePlayersFieldsKeepTheirBits) {
  using P = PokerTablePlayer;
  ExpectFieldBits<P>(
      {
          {"nickname", 0, [](P& p) { p.nickname = std::string("Ann"); }},
          {"avatarIndex", 1, [](P& p) { p.avatarIndex = 1; }},
          {"totalBalance", 2, [](P& p) { p.totalBalance = 1; }},
          {"isChatBlocked", 3, [](P& p) { p.isChatBlocked = true; }},
          {"tablePosition", 4, [](P& p) { p.tablePosition = 2; }},
          {"isInReserve", 5, [](P& p) { p.isInReserve = true; }},
          {"isInTable", 6, [](P& p) { p.isInTable = true; }},
          {"timeSinceApproveWait", 7, [](P& p) { p.timeSinceApproveWait = 1.0; }},
          {"wasApproved", 8, [](P& p) { p.wasApproved = true; }},
          {"isApproved", 9, [](P& p) { p.isApproved = true; }},
          {"timeSinceTurnStarted", 10, [](P& p) { p.timeSinceTurnStarted = 1.0; }},
          {"isTurnTime", 11, [](P& p) { p.isTurnTime = true; }},
          {"timeSinceDisconnectRequirement", 12, [](P& p) { p.timeSinceDisconnectRequirement = 1.0; }},
          {"isOffGame", 13, [](P& p) { p.isOffGame = true; }},
          {"hasLeftSession", 14, [](P& p) { p.hasLeftSession = true; }},
          {"isFullyDisconnected", 15, [](P& p) { p.isFullyDisconnected = true; }},
          {"balanceToAdd", 16, [](P& p) { p.balanceToAdd = 1; }},
          {"balance", 17, [](P& p) { p.balance = 1; }},
          {"isAllowedToParticipate", 18, [](P& p) { p.isAllowedToParticipate = true; }},
          {"isPlaying", 19, [](P& p) { p.isPlaying = true; }},
          {"isDealer", 20, [](P& p) { p.isDealer = true; }},
          {"isFallen", 21, [](P& p) { p.isFallen = true; }},
          {"isAllIn", 22, [](P& p) { p.isAllIn = true; }},
          {"currentBet", 23, [](P& p) { p.currentBet = 1; }},
          {"anteBet", 24, [](P& p) { p.anteBet = 1; }},
          {"viewedCards", 25, [](P& p) { p.viewedCards = true; }},
          {"isPlayingDark", 26, [](P& p) { p.isPlayingDark = true; }},
      },
      27);
  // The base level holds bits 0 to 19 and the derived level begins with isDealer at 20. A field
  // added to the base would move all seven derived bits up by one.
  EXPECT_EQ(TablePlayer().syncFieldCount(), 20u);
}

// Bits 0 to 9 are the fields reached through TableController, 10 to 23 those of
// PokerTableController. The numbering runs on across both levels, so a new base field shifts the
// fourteen behind it.
TEST(PokerWireGoldenTest, TheTablesFieldsKeepTheirBits) {
  using T = WireTable;
  ExpectFieldBits<T>(
      {
          {"timeToJoin", 0, [](T& t) { t.timeToJoin = 1; }},
          {"turnTime", 1, [](T& t) { t.turnTime = 1.0; }},
          {"maxInactiveTime", 2, [](T& t) { t.maxInactiveTime = 1.0; }},
          {"tableName", 3, [](T& t) { t.tableName = std::string("Table"); }},
          {"minPlayers", 4, [](T& t) { t.minPlayers = 1; }},
          {"maxPlayers", 5, [](T& t) { t.maxPlayers = 1; }},
          {"maxTotalPlayers", 6, [](T& t) { t.maxTotalPlayers = 1; }},
          {"terminationTime", 7, [](T& t) { t.terminationTime = January1st2024(); }},
          {"isPlaying", 8, [](T& t) { t.isPlaying = true; }},
          {"startTime", 9, [](T& t) { t.startTime = 1.0; }},
          {"gameMode", 10, [](T& t) { t.gameMode = TableGameMode::Poker36; }},
          {"blind", 11, [](T& t) { t.blind = 1; }},
          {"minBuyIn", 12, [](T& t) { t.minBuyIn = 1; }},
          {"maxBuyIn", 13, [](T& t) { t.maxBuyIn = 1; }},
          {"commission", 14, [](T& t) { t.commission = 1; }},
          {"defaultAnimationTime", 15, [](T& t) { t.defaultAnimationTime = 1.0f; }},
          {"gameFinishAnimationTime", 16, [](T& t) { t.gameFinishAnimationTime = 1.0f; }},
          {"cardsAreGiven", 17, [](T& t) { t.cardsAreGiven = true; }},
          {"totalBank", 18, [](T& t) { t.totalBank = 1; }},
          {"swaraBank", 19, [](T& t) { t.swaraBank = 1; }},
          {"swaraJoinCost", 20, [](T& t) { t.swaraJoinCost = 1; }},
          {"maxDarkBet", 21, [](T& t) { t.maxDarkBet = 1; }},
          {"currentBet", 22, [](T& t) { t.currentBet = 1; }},
          {"swaraIndex", 23, [](T& t) { t.swaraIndex = 1; }},
      },
      24);
}

// The hand data's private fields (bits 3-7) are pinned by its spawn form below.
TEST(PokerWireGoldenTest, TheHandDatasPublicFieldsKeepTheirBits) {
  using D = PokerTablePlayerData;
  // Five rows for ten fields: the count still includes the five that no setter here can reach, so
  // adding or removing one of those fails without having a row.
  ExpectFieldBits<D>(
      {
          {"availableMoves", 0, [](D& d) { d.availableMoves = PokerMoves::Fall; }},
          {"minRaise", 1, [](D& d) { d.minRaise = 1; }},
          {"maxRaise", 2, [](D& d) { d.maxRaise = 1; }},
          {"participatesInSwara", 8, [](D& d) { d.participatesInSwara = true; }},
          {"playedSwaraIndex", 9, [](D& d) { d.playedSwaraIndex = 1; }},
      },
      10);
}

// Fields left alone, such as isInReserve and wasApproved, are in the bytes as 00, since no mask
// could say that they are absent.
TEST(PokerWireGoldenTest, ThePlayersSpawnForm) {
  PokerTablePlayer player;
  player.nickname = std::string("Ann");
  player.avatarIndex = 3;
  player.totalBalance = 5000;
  player.isChatBlocked = true;
  player.tablePosition = 2;
  player.isInTable = true;
  player.timeSinceApproveWait = 1.5;
  player.isApproved = true;
  player.timeSinceTurnStarted = 2.5;
  // A negative double, so the sign is covered as well: its eight bytes, low byte first, end in F0
  // BF.
  player.timeSinceDisconnectRequirement = -1.0;
  player.hasLeftSession = true;
  player.balanceToAdd = 40;
  player.balance = 500;
  player.isPlaying = true;
  player.isDealer = true;
  player.isAllIn = true;
  player.currentBet = 60;
  player.anteBet = 10;
  player.isPlayingDark = true;
  // Most integers are zigzag coded, then packed by size. avatarIndex 3 becomes 6 and fits in one
  // byte, 06. balance 500 becomes 1000; 1000 - 240 = 760 = 2 * 256 + 248 gives F3 (241 + 2) and
  // F8. totalBalance 5000 becomes 10000, written as F9 and the two bytes of 10000 - 2288 = 7712,
  // 1E 20. tablePosition is not packed: 2 is 02 00. The string starts with its length plus one, 04
  // 00 for Ann.
  const std::string hex =
      "04 00 41 6E 6E 06 F9 1E 20 01 02 00 00 01 00 00 00 00 00 00 F8 3F 00 01 00 00 00 00 00 00 04 40 00 00 00 00 00 00 00 F0 BF 00 "
      "01 00 50 F3 F8 00 01 01 00 01 78 14 00 01";
  EXPECT_EQ(Encoded(player, true), hex);
  ExpectReadsBack<PokerTablePlayer>(hex, true, [](const PokerTablePlayer& p) {
    EXPECT_EQ(p.nickname.value(), "Ann");
    EXPECT_EQ(p.avatarIndex.value(), 3);
    EXPECT_EQ(p.totalBalance.value(), 5000);
    EXPECT_TRUE(p.isChatBlocked.value());
    EXPECT_EQ(p.tablePosition.value(), 2);
    EXPECT_FALSE(p.isInReserve.value());
    EXPECT_TRUE(p.isInTable.value());
    EXPECT_EQ(p.timeSinceApproveWait.value(), 1.5);
    EXPECT_FALSE(p.wasApproved.value());
    EXPECT_TRUE(p.isApproved.value());
    EXPECT_EQ(p.timeSinceTurnStarted.value(), 2.5);
    EXPECT_FALSE(p.isTurnTime.value());
    EXPECT_EQ(p.timeSinceDisconnectRequirement.value(), -1.0);
    EXPECT_FALSE(p.isOffGame.value());
    EXPECT_TRUE(p.hasLeftSession.value());
    EXPECT_FALSE(p.isFullyDisconnected.value());
    EXPECT_EQ(p.balanceToAdd.value(), 40);
    EXPECT_EQ(p.balance.value(), 500);
    EXPECT_FALSE(p.isAllowedToParticipate.value());
    EXPECT_TRUE(p.isPlaying.value());
    EXPECT_TRUE(p.isDealer.value());
    EXPECT_FALSE(p.isFallen.value());
    EXPECT_TRUE(p.isAllIn.value());
    EXPECT_EQ(p.currentBet.value(), 60);
    EXPECT_EQ(p.anteBet.value(), 10);
    EXPECT_FALSE(p.viewedCards.value());
    EXPECT_TRUE(p.isPlayingDark.value());
  });
}

// The worked deltas: the package's collections mask (8 zero bytes), then each level's whole
// dirty mask and its own changed fields.
TEST(PokerWireGoldenTest, ThePlayersDeltas) {
  PokerTablePlayer balance;
  balance.balance = 500;
  // balance is bit 17, so the mask is 0x20000, written as FA and three bytes, low one first: 00 00
  // 02. The base level writes the mask and then F3 F8 for 500; the derived level repeats the mask
  // and adds nothing, because bit 17 is not one of its own.
  const std::string balanceHex = "00 00 00 00 00 00 00 00 FA 00 00 02 F3 F8 FA 00 00 02";
  EXPECT_EQ(Encoded(balance, false), balanceHex);
  ExpectReadsBack<PokerTablePlayer>(balanceHex, false, [](const PokerTablePlayer& p) { EXPECT_EQ(p.balance.value(), 500); });

  // Only a derived field changed: the base level still writes the mask, with no field behind it.
  PokerTablePlayer dealer;
  dealer.isDealer = true;
  // Bit 20 gives 0x100000, hence the mask bytes 00 00 10; the 01 behind the second mask is the
  // bool itself.
  const std::string dealerHex = "00 00 00 00 00 00 00 00 FA 00 00 10 FA 00 00 10 01";
  EXPECT_EQ(Encoded(dealer, false), dealerHex);
  ExpectReadsBack<PokerTablePlayer>(dealerHex, false, [](const PokerTablePlayer& p) { EXPECT_TRUE(p.isDealer.value()); });
}

// All 24 fields are assigned, and neighbours of one type mostly differ (2, 6, 9 for the player
// counts; 70, 30, 35, 40, 20 from totalBank to currentBet), so two of those trading places change
// the bytes.
TEST(PokerWireGoldenTest, TheTablesSpawnForm) {
  WireTable table;
  table.timeToJoin = 15;
  table.turnTime = 20.0;
  table.maxInactiveTime = 300.0;
  table.tableName = std::string("T1");
  table.minPlayers = 2;
  table.maxPlayers = 6;
  table.maxTotalPlayers = 9;
  table.terminationTime = January1st2024();
  table.isPlaying = true;
  table.startTime = 12.5;
  table.gameMode = TableGameMode::Poker21;
  table.blind = 10;
  table.minBuyIn = 100;
  table.maxBuyIn = 1000;
  table.commission = 5;
  table.defaultAnimationTime = 0.5f;
  table.gameFinishAnimationTime = 2.0f;
  table.cardsAreGiven = true;
  table.totalBank = 70;
  table.swaraBank = 30;
  table.swaraJoinCost = 35;
  table.maxDarkBet = 40;
  table.currentBet = 20;
  table.swaraIndex = 7;
  // maxBuyIn 1000 becomes 2000 after zigzag; 2000 - 240 = 1760 = 6 * 256 + 224, hence F7 E0. The
  // mode takes one byte, 02, but swaraIndex takes two, 07 00. The two animation times are floats
  // of four bytes, the other times with a fraction are doubles of eight.
  const std::string hex =
      "1E 00 00 00 00 00 00 34 40 00 00 00 00 00 C0 72 40 03 00 54 31 04 0C 12 00 00 00 00 80 1D E6 40 01 00 00 00 00 00 00 29 40 02 14 "
      "C8 F7 E0 0A 00 00 00 3F 00 00 00 40 01 8C 3C 46 50 28 07 00";
  EXPECT_EQ(Encoded(table, true), hex);
  ExpectReadsBack<WireTable>(hex, true, [](const WireTable& t) {
    EXPECT_EQ(t.timeToJoin.value(), 15);
    EXPECT_EQ(t.turnTime.value(), 20.0);
    EXPECT_EQ(t.maxInactiveTime.value(), 300.0);
    EXPECT_EQ(t.tableName.value(), "T1");
    EXPECT_EQ(t.minPlayers.value(), 2);
    EXPECT_EQ(t.maxPlayers.value(), 6);
    EXPECT_EQ(t.maxTotalPlayers.value(), 9);
    EXPECT_EQ(t.terminationTime.value(), January1st2024());
    EXPECT_TRUE(t.isPlaying.value());
    EXPECT_EQ(t.startTime.value(), 12.5);
    EXPECT_EQ(t.gameMode.value(), TableGameMode::Poker21);
    EXPECT_EQ(t.blind.value(), 10);
    EXPECT_EQ(t.minBuyIn.value(), 100);
    EXPECT_EQ(t.maxBuyIn.value(), 1000);
    EXPECT_EQ(t.commission.value(), 5);
    EXPECT_EQ(t.defaultAnimationTime.value(), 0.5f);
    EXPECT_EQ(t.gameFinishAnimationTime.value(), 2.0f);
    EXPECT_TRUE(t.cardsAreGiven.value());
    EXPECT_EQ(t.totalBank.value(), 70);
    EXPECT_EQ(t.swaraBank.value(), 30);
    EXPECT_EQ(t.swaraJoinCost.value(), 35);
    EXPECT_EQ(t.maxDarkBet.value(), 40);
    EXPECT_EQ(t.currentBet.value(), 20);
    EXPECT_EQ(t.swaraIndex.value(), 7);
  });
}

// The private cards and value never leave the server on their own object's setters, so the
// spawn form is read: moves Fall|Raise, raises 100..1000, the cards, value 3, visible, in the
// swara of index 4.
TEST(PokerWireGoldenTest, TheHandDatasSpawnForm) {
  // availableMoves takes two bytes, 05 00, the cards one each, 01 0E 1B, in the order GetCard
  // counts them, and the hand value two, 03 00. ExpectReadsBack also writes the replica out again,
  // which is how the encoding of the private fields is covered although no test here sets them.
  const std::string hex = "05 00 C8 F7 E0 01 0E 1B 03 00 01 01 04 00";
  ExpectReadsBack<PokerTablePlayerData>(hex, true, [](const PokerTablePlayerData& d) {
    EXPECT_EQ(d.availableMoves.value(), static_cast<PokerMoves>(5));
    EXPECT_EQ(d.minRaise.value(), 100);
    EXPECT_EQ(d.maxRaise.value(), 1000);
    EXPECT_EQ(d.GetCard(0), CardsEnum::AceOfSpades);
    EXPECT_EQ(d.GetCard(1), CardsEnum::AceOfHearts);
    EXPECT_EQ(d.GetCard(2), CardsEnum::AceOfClubs);
    EXPECT_EQ(d.HandValue(), 3);
    EXPECT_TRUE(d.CardsAreVisible());
    EXPECT_TRUE(d.participatesInSwara.value());
    EXPECT_EQ(d.playedSwaraIndex.value(), 4);
  });
}

}  // namespace
