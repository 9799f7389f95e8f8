/*
 * Fixes the wire format byte by byte, so that a change in encoding, message ids or call signatures
 * fails here instead of breaking peers that use the old form. A table of worked values is written
 * and read back through the same loop, with each entry carrying its own typed write and read
 * functions. Ids are compared with literal hashes, mostly at compile time. The last test parses
 * the guard texts of server-only methods to catch a wrong class or a repeated text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <set>

#include "Networking/NetworkMessages.h"
#include "Networking/TableNetworkCalls.h"
#include "net/NetworkedComponent.h"
#include "net/ProtocolMessages.h"
#include "net/SyncField.h"
#include "support/HexBytes.h"

namespace {

using testsupport::HexBytes;

// One worked value: how to write it, the bytes, and whether those bytes read back as it.
struct Golden {
  std::string name;
  // Hides the value's type behind a function, so integers, strings, dates and messages can share
  // one table.
  std::function<void(net::NetworkWriter&)> write;
  std::string hex;
  std::function<bool(net::NetworkReader&)> readsBack;
};

// Literals need the type spelled out, since it picks the encoding: 240 is F0 as std::uint64_t, but
// as int the same byte means 120.
template <class T>
Golden Value(std::string name, T value, std::string hex) {
  return {std::move(name), [value](net::NetworkWriter& writer) { net::Write(writer, value); }, std::move(hex), [value](net::NetworkReader& reader) {
            T read{};
            return net::Read(reader, read) && read == value;
          }};
}

// A packed message is its 16-bit id, low byte first, followed by the fields: D2 3D is id 0x3DD2.
// Reading back checks the id before the body, so a body of the right shape under another id does
// not pass.
template <class M>
Golden Message(std::string name, M message, std::string hex) {
  return {std::move(name), [message](net::NetworkWriter& writer) { net::PackMessage(writer, message); }, std::move(hex),
          [message](net::NetworkReader& reader) {
            std::uint16_t id = 0;
            M read{};
            return reader.ReadUInt16(id) && id == M::kMessageId && net::Read(reader, read) && read == message;
          }};
}

// Midnight UTC. Its expected bytes are the little-endian double 45292.0, the number of days since
// 30 December 1899.
std::chrono::system_clock::time_point January1st2024() {
  using namespace std::chrono;
  return system_clock::time_point(sys_days(year(2024) / January / 1));
}

// Unsigned values take as few bytes as their range allows. Up to 240 the byte is the value itself.
// Up to 2287 the first byte is 241 plus the high part of value - 240: 2287 gives 2047, or 7 and
// 255, hence F8 FF. Up to 67823 F9 is followed by value - 2288 in two bytes. From there FA and FB
// announce three or four plain bytes, lowest first. The entries sit on both sides of these
// borders, where an off-by-one would show.
TEST(WireGoldenTest, WorkedValuesEncodeAndDecodeAsSpecified) {
  // An int is first folded so that small negative numbers stay short: n becomes 2n, and a negative
  // n becomes -2n - 1. So 1000 turns into 2000 and -1000 into 1999, which encode as F7 E0 and F7
  // DF. A string starts with its length plus one in two bytes, leaving 0 for null: "abc" starts
  // with 04 00 and an empty string is 01 00. The 16-bit seat is not packed but written as two
  // plain bytes.
  const std::vector<Golden> table{
      Value<std::uint64_t>("unsigned 0", 0, "00"),
      Value<std::uint64_t>("unsigned 240", 240, "F0"),
      Value<std::uint64_t>("unsigned 241", 241, "F1 01"),
      Value<std::uint64_t>("unsigned 2287", 2287, "F8 FF"),
      Value<std::uint64_t>("unsigned 2288", 2288, "F9 00 00"),
      Value<std::uint64_t>("unsigned 67823", 67823, "F9 FF FF"),
      Value<std::uint64_t>("unsigned 67824", 67824, "FA F0 08 01"),
      Value<std::uint64_t>("unsigned 2^24", 1u << 24, "FB 00 00 00 01"),
      Value<int>("int 0", 0, "00"),
      Value<int>("int -1", -1, "01"),
      Value<int>("int 1", 1, "02"),
      Value<int>("int 120", 120, "F0"),
      Value<int>("int -121", -121, "F1 01"),
      Value<int>("int 1000", 1000, "F7 E0"),
      Value<int>("int -1000", -1000, "F7 DF"),
      Value<int>("int 100000", 100000, "FA 40 0D 03"),
      Value<int>("int max", std::numeric_limits<int>::max(), "FB FE FF FF FF"),
      Value<int>("int min", std::numeric_limits<int>::min(), "FB FF FF FF FF"),
      Value<std::optional<std::string>>("null string", std::nullopt, "00 00"),
      Value<std::optional<std::string>>("empty string", "", "01 00"),
      Value<std::optional<std::string>>("abc", "abc", "04 00 61 62 63"),
      Value("2024-01-01 00:00", January1st2024(), "00 00 00 00 80 1D E6 40"),
      Value<std::int16_t>("JoinTableCmd payload, seat 3", 3, "03 00"),
      Message("AuthResponseMessage admitting to Poker21",
              AuthResponseMessage{true, DisconnectReason::Silent, TableGameMode::Poker21}, "D2 3D 01 00 02"),
      Message("AuthResponseMessage, success without game mode",
              AuthResponseMessage{true, DisconnectReason::Silent, TableGameMode::None}, "D2 3D 01 00 00"),
      Message("DisconnectMessage for inactivity", DisconnectMessage{DisconnectReason::Inactivity}, "E7 07 09"),
      Message("ManualDisconnectMessage", ManualDisconnectMessage{}, "DC 85"),
  };
  for (const Golden& golden : table) {
    net::NetworkWriter writer;
    golden.write(writer);
    EXPECT_EQ(HexBytes::Of(writer.data()), golden.hex) << golden.name;
    // The reader gets the bytes of the expected text, not the writer's output, so a mistake made
    // alike in writing and reading cannot cancel itself out.
    const auto bytes = HexBytes::Parse(golden.hex);
    net::NetworkReader reader(bytes);
    EXPECT_TRUE(golden.readsBack(reader)) << golden.name;
    // Leftover bytes would mean that the reader took a shorter form than the one written, and the
    // next value in a stream would start at the wrong place.
    EXPECT_TRUE(reader.ok() && reader.remaining() == 0) << golden.name;
  }
}

TEST(WireGoldenTest, MessageIdsHashTheirTypeNames) {
  // Message ids fold the 32-bit hash by XOR of its halves: 0x05B5 ^ 0x0252 gives 0x07E7, the id
  // asserted next. Renaming a message type therefore changes its id.
  static_assert(net::StableHash::Of("DisconnectMessage") == 0x05B50252u);
  static_assert(DisconnectMessage::kMessageId == 0x07E7);
  static_assert(ManualDisconnectMessage::kMessageId == 0x85DC);
  static_assert(AuthRequestMessage::kMessageId == 0x088E);
  static_assert(AuthResponseMessage::kMessageId == 0x3DD2);
  for (std::uint16_t id : {DisconnectMessage::kMessageId, ManualDisconnectMessage::kMessageId, AuthRequestMessage::kMessageId,
                           AuthResponseMessage::kMessageId}) {
    // These ids share one number space with the protocol's own messages, so an overlap would send
    // a message to the wrong handler.
    EXPECT_FALSE(net::IsProtocolMessageId(id)) << id;
  }
}

// The ids derived from the signature texts, checked at compile time against their hashes.
using C = TableNetworkCalls;
// The hash covers the signature text, so an edit to that text, however small, stops the build here
// until the new value is accepted on purpose.
static_assert(C::JoinTableCmd.signature.hash() == 0x9715F191u);
static_assert(C::LeaveTableCmd.signature.hash() == 0x777A14C3u);
static_assert(C::ReturnToGameCmd.signature.hash() == 0xAD3DA90Fu);
static_assert(C::MatchCmd.signature.hash() == 0xD0E74B46u);
static_assert(C::RaiseCmd.signature.hash() == 0x45CD63D8u);
static_assert(C::AllInCmd.signature.hash() == 0xD98FF3DDu);
static_assert(C::FallCmd.signature.hash() == 0x1F6D77C2u);
static_assert(C::DarkCheckCmd.signature.hash() == 0xCC487359u);
static_assert(C::ViewCardsCmd.signature.hash() == 0x082F451Du);
static_assert(C::ApproveJoinCmd.signature.hash() == 0x998D956Bu);
static_assert(C::AcceptSwaraJoinCmd.signature.hash() == 0x9620D318u);
static_assert(C::RefuseSwaraJoinCmd.signature.hash() == 0x3BA1EC69u);
static_assert(C::RequestReApproveCmd.signature.hash() == 0x4102060Au);
static_assert(C::ActionTakenRpc.signature.hash() == 0x8EC6834Cu);
static_assert(C::GameFinishedRpc.signature.hash() == 0x2A1A2CAEu);
static_assert(C::GiveCardsRpc.signature.hash() == 0x066A611Bu);
// Calls keep just the low half of the hash, 0x9715F191 giving 0xF191, unlike message ids, which
// fold both halves.
static_assert(C::JoinTableCmd.signature.wireId() == 0xF191);

TEST(WireGoldenTest, TheTwentyCallIdsAreDistinctAndNamed) {
  // Kept by hand: a new call has to be added here and the two counts of 20 raised, or its id goes
  // unchecked.
  const std::vector<net::CallSignature> calls{
      C::JoinTableCmd.signature,       C::LeaveTableCmd.signature,      C::ReturnToGameCmd.signature,  C::MatchCmd.signature,
      C::RaiseCmd.signature,           C::AllInCmd.signature,           C::FallCmd.signature,          C::DarkCheckCmd.signature,
      C::ViewCardsCmd.signature,       C::ApproveJoinCmd.signature,     C::AcceptSwaraJoinCmd.signature, C::RefuseSwaraJoinCmd.signature,
      C::RequestReApproveCmd.signature, C::SendChatMessageCmd.signature, C::SendEmojiCmd.signature,    C::ActionTakenRpc.signature,
      C::GameFinishedRpc.signature,    C::GiveCardsRpc.signature,       C::SendChatMessageRpc.signature, C::SendEmojiRpc.signature,
  };
  // Different 32-bit hashes can still agree in their low 16 bits, so it is the wire ids that are
  // compared. A duplicate would make the set smaller than the list.
  std::set<std::uint16_t> ids;
  std::set<std::string_view> names;
  for (const net::CallSignature& call : calls) {
    ids.insert(call.wireId());
    names.insert(call.name());
  }
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(C::GameFinishedRpc.signature.name(), "GameFinishedRpc");
  EXPECT_EQ(C::SendChatMessageCmd.signature.wireId(), 0xFDCC);
  // Chat is open to observers who do not own the object, while a raise is tied to the owner;
  // swapping the two would let others play his hand.
  EXPECT_EQ(C::SendChatMessageCmd.authority, net::CommandAuthority::AnyObserver);
  EXPECT_EQ(C::RaiseCmd.authority, net::CommandAuthority::Owner);
}

// Every server-only method's guard text names the class of its struct and a method, each text
// once: a copied line that kept another method's text fails here.
TEST(WireGoldenTest, TheServerOnlyMethodsNameTheirOwnClass) {
  // The owner is written out separately from the signature, so the class name inside the text is
  // checked against an independent source.
  struct Row {
    std::string_view owner;
    net::CallSignature method;
  };
  // SetIsPlaying and ApproveJoinServer occur under both TableController and PokerTableController.
  // Their texts still differ, because the class name is part of them.
  const std::vector<Row> rows{
      {"TablePlayer", C::TablePlayerServer::LeaveTableServer},
      {"TableController", C::TableControllerServer::AddUser},
      {"TableController", C::TableControllerServer::PlayerWantsToJoinTable},
      {"TableController", C::TableControllerServer::ApproveJoinServer},
      {"TableController", C::TableControllerServer::ReApproveServer},
      {"TableController", C::TableControllerServer::LeaveTableServer},
      {"TableController", C::TableControllerServer::SetOffGameDisconnectTimeServer},
      {"TableController", C::TableControllerServer::ReturnToGameServer},
      {"TableController", C::TableControllerServer::RemoveAndDisconnectUserServer},
      {"TableController", C::TableControllerServer::UpdateTickTable},
      {"TableController", C::TableControllerServer::SetIsPlaying},
      {"TableController", C::TableControllerServer::TerminateServer},
      {"TableController", C::TableControllerServer::UpdateOnlineTime},
      {"TableController", C::TableControllerServer::SetUserActiveGame},
      {"TableController", C::TableControllerServer::ReturnAllUserBalance},
      {"TableController", C::TableControllerServer::ReturnUserBalance},
      {"TableController", C::TableControllerServer::ReturnUserBalanceOfUserId},
      {"TableController", C::TableControllerServer::AlignUserBalance},
      {"TableController", C::TableControllerServer::TakeUserBalance},
      {"TableController", C::TableControllerServer::BuildAndSendMatchHistory},
      {"TablesManager", C::TablesManagerServer::CreateTable},
      {"TablesManager", C::TablesManagerServer::TableTerminatedServer},
      {"PokerTableController", C::PokerTableControllerServer::GiveCardsServer},
      {"PokerTableController", C::PokerTableControllerServer::NextTurn},
      {"PokerTableController", C::PokerTableControllerServer::RaiseServer},
      {"PokerTableController", C::PokerTableControllerServer::MatchServer},
      {"PokerTableController", C::PokerTableControllerServer::AllInServer},
      {"PokerTableController", C::PokerTableControllerServer::DarkCheckServer},
      {"PokerTableController", C::PokerTableControllerServer::FallServer},
      {"PokerTableController", C::PokerTableControllerServer::ViewCardsServer},
      {"PokerTableController", C::PokerTableControllerServer::SetIsPlaying},
      {"PokerTableController", C::PokerTableControllerServer::AutoReApproveServer},
      {"PokerTableController", C::PokerTableControllerServer::RequestReApproveServer},
      {"PokerTableController", C::PokerTableControllerServer::ApproveJoinServer},
      {"PokerTableController", C::PokerTableControllerServer::AcceptSwaraJoinServer},
      {"PokerTableController", C::PokerTableControllerServer::StopAndReturnAllBalances},
      {"PokerTablePlayerData", C::PokerTablePlayerDataServer::SetCardsServer},
      {"PokerTablePlayerData", C::PokerTablePlayerDataServer::ShowCardsServer},
      {"PokerTablePlayerData", C::PokerTablePlayerDataServer::ClearCardsServer},
  };
  std::set<std::string_view> texts;
  for (const Row& row : rows) {
    const std::string_view text = row.method.text();
    texts.insert(text);
    const std::size_t space = text.find(' ');
    const std::size_t scope = text.find("::");
    // The class name is cut out between the first space and the first "::". In a text such as "T
    // TablePlayer::M()" these are at 1 and 13, so the 11 characters from 2 on give TablePlayer. A
    // return type that itself contains "::" would put the scope before the space, and the
    // assertion stops the test before the subtraction can wrap around.
    ASSERT_TRUE(space != std::string_view::npos && scope != std::string_view::npos && space < scope) << text;
    EXPECT_EQ(text.substr(space + 1, scope - space - 1), row.owner) << text;
    EXPECT_FALSE(row.method.name().empty()) << text;
    EXPECT_EQ(text.back(), ')') << text;
  }
  // A text that occurs twice is stored once, so the sizes match only if the rows are all
  // different.
  EXPECT_EQ(texts.size(), rows.size());
}

}  // namespace
