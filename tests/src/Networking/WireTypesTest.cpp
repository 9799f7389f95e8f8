/*
 * Pins the bytes that enums, messages and call arguments take on the wire. Values go through a
 * pair of helpers, one writing a value to bytes and one reading it back, so a test can compare the
 * round trip, the exact bytes, or both. Reading counts as failed when bytes are left over as well
 * as when they run out, which is what the tests of broken input rely on.
 */
#include <gtest/gtest.h>

#include "Networking/NetworkMessages.h"
#include "Networking/TableNetworkCalls.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes Encoded(const T& value) {
  net::NetworkWriter writer;
  net::Write(writer, value);
  return {writer.data().begin(), writer.data().end()};
}

// Gives nullopt when the read fails or when bytes remain after it, so a type that reads too few
// bytes is caught as well as one that wants too many.
template <class T>
std::optional<T> Decoded(const Bytes& bytes) {
  net::NetworkReader reader(bytes);
  T value{};
  if (!net::Read(reader, value) || !reader.ExpectEnd()) return std::nullopt;
  return value;
}

// Every member, and a number that names none, goes through unchanged in its width.
template <class E, std::size_t N>
void ExpectEnumRoundTrips(const std::array<EnumMember<E>, N>& members, E unnamed, std::size_t width) {
  for (const auto& member : members) {
    const Bytes bytes = Encoded(member.value);
    EXPECT_EQ(bytes.size(), width) << member.name;
    // An empty optional never equals a value, so a failed read fails this check too.
    EXPECT_EQ(Decoded<E>(bytes), member.value) << member.name;
  }
  EXPECT_EQ(Decoded<E>(Encoded(unnamed)), unnamed);
  // One byte short of the width has to be refused: no bytes for the one-byte enums, a single byte
  // for PokerMoves.
  EXPECT_FALSE(Decoded<E>(Bytes(width - 1, 0)).has_value());
}

TEST(WireTypesTest, TheSystemsEnumsTravelAsTheirNumbers) {
  ExpectEnumRoundTrips(TableGameModeMembers, static_cast<TableGameMode>(3), 1);
  ExpectEnumRoundTrips(DisconnectReasonMembers, static_cast<DisconnectReason>(200), 1);
  ExpectEnumRoundTrips(CardsEnumMembers, static_cast<CardsEnum>(53), 1);
  ExpectEnumRoundTrips(PokerActionMembers, static_cast<PokerAction>(4), 1);
  ExpectEnumRoundTrips(PokerMovesMembers, PokerMoves::Fall | PokerMoves::ViewCards | static_cast<PokerMoves>(0x8000), 2);
  // Two-byte enums go low byte first: the combined flags are 0x0024, sent as 24 00.
  EXPECT_EQ(Encoded(PokerMoves::Raise | PokerMoves::DarkCheck), (Bytes{0x24, 0x00}));
  EXPECT_EQ(Encoded(CardsEnum::KingOfDiamonds), Bytes{52});
}

TEST(WireTypesTest, MessagesRoundTripWithMissingStringsKept) {
  const AuthRequestMessage request{"token", "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt, 0, std::nullopt};
  EXPECT_EQ(Decoded<AuthRequestMessage>(Encoded(request)), request);
  // idToken "t", tableID "x", then the three values always sent: none, 0, none.
  EXPECT_EQ(Encoded(AuthRequestMessage{"t", "x", std::nullopt, 0, std::nullopt}),
            (Bytes{0x02, 0x00, 't', 0x02, 0x00, 'x', 0x00, 0x00, 0x00, 0x00, 0x00}));
  // Cyrillic letters take two bytes each in UTF-8, so a length counted in letters would cut these
  // strings short.
  const AuthRequestMessage full{"", "т", "ник", -7, "code"};
  EXPECT_EQ(Decoded<AuthRequestMessage>(Encoded(full)), full);
  const AuthResponseMessage refusal{false, DisconnectReason::Banned, TableGameMode::None};
  EXPECT_EQ(Decoded<AuthResponseMessage>(Encoded(refusal)), refusal);
  EXPECT_EQ(Decoded<DisconnectMessage>(Encoded(DisconnectMessage{DisconnectReason::TableTerminated})),
            DisconnectMessage{DisconnectReason::TableTerminated});
  EXPECT_EQ(Encoded(ManualDisconnectMessage{}), Bytes{});
}

TEST(WireTypesTest, CutOrBrokenMessagesDoNotRead) {
  EXPECT_FALSE(Decoded<DisconnectMessage>(Bytes{}).has_value());
  // The two bytes cover the flag and the reason, leaving nothing for the game mode.
  EXPECT_FALSE(Decoded<AuthResponseMessage>(Bytes{0x01, 0x00}).has_value());
  // The second string's prefix 02 00 promises one byte, since prefixes hold the length plus one,
  // but the data ends there.
  EXPECT_FALSE(Decoded<AuthRequestMessage>(Bytes{0x02, 0x00, 't', 0x02, 0x00}).has_value());
  EXPECT_FALSE(Decoded<AuthRequestMessage>(Bytes{0x02, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}).has_value());
  // An empty message reads without consuming anything, so only the check for leftover bytes
  // refuses this one.
  EXPECT_FALSE(Decoded<ManualDisconnectMessage>(Bytes{0x00}).has_value());
}

TEST(WireTypesTest, CallPayloadsAreTheArgumentsInParameterOrder) {
  // GameFinishedRpc: five variable-length ints, three cards of one byte, a ushort, a bool.
  net::NetworkWriter writer;
  // Signed ints are zigzag-mapped before the variable-length form: -1 becomes 1 and 5 becomes 10
  // (0x0A). 1000 becomes 2000, which is above 240 and takes two bytes: 2000 - 240 = 1760 = 6 * 256
  // + 224, giving 241 + 6 = 0xF7 and 224 = 0xE0.
  for (int value : {1000, 0, -1, 5, 0}) net::Write(writer, value);
  for (CardsEnum card : {CardsEnum::AceOfSpades, CardsEnum::KingOfDiamonds, CardsEnum::None}) net::Write(writer, card);
  // A ushort keeps its fixed two bytes, low byte first: 330 is 0x014A, sent as 4A 01.
  net::Write(writer, std::uint16_t{330});
  net::Write(writer, true);
  EXPECT_EQ(Bytes(writer.data().begin(), writer.data().end()), (Bytes{0xF7, 0xE0, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x34, 0x00, 0x4A, 0x01, 0x01}));
  EXPECT_EQ(Encoded(PokerAction::AllIn), Bytes{0x03});
  EXPECT_EQ(Encoded(1.5), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

}  // namespace
