/*
 * Checks the mapping between stored documents and the typed records of tables, servers, users and
 * matches, in both directions. Writing is tested through the field names that default records
 * produce, and reading through hand-built documents whose numbers, times, lists and nulls must
 * arrive in the right members. It runs on in-memory values, without a connection.
 */
#include "FirebaseClient/FirebaseObjects.h"

#include <gtest/gtest.h>

#include "backend/Document.h"
#include "backend/FieldWriter.h"

namespace {

using backend::Array;
using backend::Document;
using backend::Map;
using backend::ResourcePath;
using backend::Timestamp;

// Returns the names in the order the map yields them. The expected lists are sorted by name, so a
// new field belongs at its sorted place and not at the end.
std::vector<std::string> Names(const Map& fields) {
  std::vector<std::string> names;
  for (const auto& [name, value] : fields) names.push_back(name);
  return names;
}

TEST(FirebaseObjectsTest, RecordsAreStoredUnderTheirExactFieldNames) {
  // Default records are enough, because a field is written even when it holds nothing: activeGame
  // is listed for the user record although it has no value.
  EXPECT_EQ(Names(backend::ToFields(PokerTableSetup{})),
            (std::vector<std::string>{"Blind", "Commission", "GameServerId", "Id", "MaxBuyIn", "MaxPlayers", "MaxTotalPlayers", "MinBuyIn",
                                      "MinPlayers", "Mode", "Name", "Order", "PlayersCount", "Status", "TerminatedTime", "TerminationTime",
                                      "ViewersCount"}));
  EXPECT_EQ(Names(backend::ToFields(GameServerData{})), (std::vector<std::string>{"ConnectorId", "Id", "IpAddress", "LeaseExpiresAt", "LeaseFence", "LeaseHolder", "Port",
                                                                                  "StartedAt", "Status"}));
  EXPECT_EQ(Names(backend::ToFields(UserEditableData{})), (std::vector<std::string>{"avatar", "nickname", "type"}));
  EXPECT_EQ(Names(backend::ToFields(UserReadonlyData{})),
            (std::vector<std::string>{"activeGame", "balance", "email", "gamesPlayed", "gamesPlayedCount", "gamesWonCount", "isBanned",
                                      "isChatBlocked", "type"}));
  EXPECT_EQ(Names(backend::ToFields(MatchHistory{})),
            (std::vector<std::string>{"endTime", "gameMode", "history", "id", "players", "startTime", "tableId"}));
  EXPECT_EQ(Names(backend::ToFields(MatchHistoryEntry{})), (std::vector<std::string>{"action", "userIndex", "value"}));
}

TEST(FirebaseObjectsTest, DocumentsConvertToTheirRecords) {
  // Several fields, such as MinPlayers, are left out on purpose of the data, and the conversion
  // still gives a record. The stored numbers become members: Mode 2 is Poker21 and Status 2 is
  // Active.
  const Document table(ResourcePath::Parse("tables/t1"),
                       Map{{"Id", "t1"}, {"Mode", 2}, {"Name", "Стіл"}, {"Status", 2}, {"Order", 7}, {"Blind", 10}, {"Commission", 250},
                           {"TerminationTime", Timestamp::FromMicros(1'700'000'000'000'001)}, {"GameServerId", ""}});
  const auto setup = table.ToRecord<PokerTableSetup>();
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(setup->Mode, TableGameMode::Poker21);
  EXPECT_EQ(setup->Status, TableStatus::Active);
  EXPECT_EQ(setup->Commission, 250);
  // The final 1 is a single microsecond. A record that kept only milliseconds would return a value
  // ending in 000 and fail.
  EXPECT_EQ(Timestamp::FromTimePoint(setup->TerminationTime).micros(), 1'700'000'000'000'001);
  // Reads one field with the same number-to-member conversion, without building the whole record.
  EXPECT_EQ(table.FieldAs<TableGameMode>("Mode"), TableGameMode::Poker21);

  // Nested maps become entries in their stored order. The index 254 needs an unsigned byte or
  // wider, as a signed byte would turn it into -2.
  const Document match(ResourcePath::Parse("matches/m1"),
                       Map{{"id", "m1"}, {"gameMode", 1}, {"players", Array{"u1", "u2"}},
                           {"history", Array{Map{{"userIndex", 254}, {"action", 51}, {"value", 20}}, Map{{"userIndex", 1}, {"action", 57}, {"value", 40}}}}});
  const auto history = match.ToRecord<MatchHistory>();
  ASSERT_TRUE(history.has_value());
  // Fatal, because the lines below index the first two entries.
  ASSERT_EQ(history->history.size(), 2u);
  EXPECT_EQ(history->history[0].userIndex, 254);
  EXPECT_EQ(history->history[0].action, MatchActionEnum::PokerAnteBank);
  EXPECT_EQ(history->history[1].action, MatchActionEnum::PokerRaise);
  EXPECT_EQ(history->players, (std::vector<std::string>{"u1", "u2"}));

  // A stored null becomes an empty optional, while the string in the next document becomes its
  // value.
  const auto free = Document(ResourcePath::Parse("users/u/states/readonly"), Map{{"activeGame", nullptr}, {"balance", 5}})
                        .ToRecord<UserReadonlyData>();
  EXPECT_FALSE(free->activeGame.has_value());
  const auto playing = Document(ResourcePath::Parse("users/u/states/readonly"), Map{{"activeGame", "t1"}}).ToRecord<UserReadonlyData>();
  EXPECT_EQ(playing->activeGame, "t1");
  // Without any field map there is no record at all, unlike the document above that merely lacks
  // most of its fields.
  EXPECT_FALSE(Document(ResourcePath::Parse("servers/s1"), std::nullopt).ToRecord<GameServerData>().has_value());
}

}  // namespace
