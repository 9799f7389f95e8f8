#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "Networking/TableNetworkCalls.h"
#include "PokerTestSupport.h"
#include "net/NetworkReader.h"

namespace pokertest {
namespace {

constexpr std::uint64_t kHandDataClassObject = 1;

// What a client was told of another player's hand: no state of his hand data ever, and his
// cards only in the GameFinishedRpc at the end of the game.
TEST(PokerHandPrivacyTest, NoCardOfAnotherPlayerReachesAClientBeforeTheGameEnds) {
  PokerFixture f;
  PokerClient& a = f.Seat("a", 0, 100, 10000, true);
  PokerClient& b = f.Seat("b", 1, 100, 10000, true);
  ASSERT_TRUE(f.RunUntilBetting());
  PokerClient& first = f.table->CurrentPlayer() == f.Player("a") ? a : b;
  PokerClient& second = &first == &a ? b : a;
  // Both look at their cards; the second raises after viewing, the first falls.
  first.Local()->ViewCardsCmd();
  f.Pump();
  first.Local()->RaiseCmd(f.Player(first.userId)->data->minRaise);
  f.Pump();
  second.Local()->ViewCardsCmd();
  f.Frame();  // past the hand data's send interval
  // Mid-game: each owner sees his own cards, neither sees the other's.
  for (PokerClient* owner : {&a, &b}) {
    const PokerTablePlayerData& server = *f.Player(owner->userId)->data;
    const PokerTablePlayerData* own = owner->Local()->data.get();
    PokerClient& other = owner == &a ? b : a;
    const auto* seen = other.Replica<PokerTablePlayerData>(server);
    ASSERT_NE(seen, nullptr);
    for (int card = 0; card < 3; ++card) {
      EXPECT_EQ(own->GetCard(card), server.GetCardServer(card));
      EXPECT_EQ(seen->GetCard(card), CardsEnum::None);
    }
    EXPECT_EQ(own->HandValue(), server.HandValueServer());
    EXPECT_EQ(seen->HandValue(), 0);
    EXPECT_EQ(seen->availableMoves, PokerMoves::None);
  }
  second.Local()->FallCmd();
  f.Pump();
  ASSERT_TRUE(f.table->IsFinishingGame());

  for (PokerClient* viewer : {&a, &b}) {
    PokerClient& other = viewer == &a ? b : a;
    const PokerTablePlayer& otherServer = *f.Player(other.userId);
    const std::uint32_t otherNetId = otherServer.netId();
    const std::vector<ReceivedCall> calls = RemoteCallsIn(viewer->received);
    const auto finished = std::find_if(calls.begin(), calls.end(), [&](const ReceivedCall& call) {
      return call.netId == otherNetId && call.callId == TableNetworkCalls::GameFinishedRpc.signature.wireId();
    });
    ASSERT_NE(finished, calls.end());
    // Every state and spawn of the other player's object lacks his hand data.
    bool sawPlayerState = false;
    for (std::size_t i = 0; i < viewer->received.size(); ++i) {
      const std::optional<std::uint64_t> mask = nettest::ClassMaskFor(viewer->received[i], otherNetId);
      if (!mask) continue;
      sawPlayerState = true;
      EXPECT_EQ(*mask & (std::uint64_t{1} << kHandDataClassObject), 0u) << "message " << i;
    }
    EXPECT_TRUE(sawPlayerState);
    // The end of the game shows the other hand, to everybody.
    net::NetworkReader payload(finished->payload);
    std::int32_t value = 0;
    for (int field = 0; field < 5; ++field) ASSERT_TRUE(payload.ReadVarInt(value));
    for (int card = 0; card < 3; ++card) {
      std::uint8_t code = 0;
      ASSERT_TRUE(payload.ReadByte(code));
      EXPECT_EQ(static_cast<CardsEnum>(code), otherServer.data->GetCardServer(card));
    }
    std::uint16_t handValue = 0;
    ASSERT_TRUE(payload.ReadUInt16(handValue));
    EXPECT_EQ(handValue, otherServer.data->HandValueServer());
  }
}

}  // namespace
}  // namespace pokertest
