#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "engine/Log.h"

namespace {

using nettest::NetFixture;
using nettest::TestHand;
using nettest::TestPlayer;
using testing::ElementsAre;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The state blocks of the spawn and state messages client `index` received for `netId`.
std::vector<std::vector<std::uint8_t>> StatesReceived(NetFixture& fixture, std::size_t index, std::uint16_t messageId, std::uint32_t netId) {
  std::vector<std::vector<std::uint8_t>> states;
  for (const auto& message : fixture.testClient(index).received) {
    if (nettest::MessageIdOf(message) != messageId) continue;
    net::NetworkReader reader(message);
    std::uint16_t id = 0;
    reader.ReadUInt16(id);
    std::span<const std::uint8_t> state;
    if (messageId == net::SpawnMessage::kMessageId) {
      net::SpawnMessage spawn;
      if (!net::Read(reader, spawn) || spawn.netId != netId) continue;
      state = spawn.state;
    } else {
      net::EntityStateMessage update;
      if (!net::Read(reader, update) || update.netId != netId) continue;
      state = update.state;
    }
    states.emplace_back(state.begin(), state.end());
  }
  return states;
}

std::uint32_t NetIdOf(const engine::GameObject& object) { return object.GetComponent<net::NetworkObject>()->netId(); }

class NetworkObjectTest : public testing::Test {
 protected:
  NetFixture fixture;
};

TEST_F(NetworkObjectTest, SpawnCarriesEveryFieldBaseLevelFirstAndFiresHooksWhereTheDefaultChanged) {
  fixture.ConnectReadyClients(1);
  engine::GameObject& player = fixture.NewPlayer();
  auto& state = *player.GetComponent<TestPlayer>();
  state.nickname = "ab";
  state.seat = 3;
  state.score = 7;
  state.dealer = true;
  ASSERT_TRUE(fixture.server->GivePlayerObject(fixture.connection(0), player));
  fixture.Pump();

  // Both class objects for the owner; the player's section holds its six fields in bit order
  // (string "ab", short 3, bool false, int 7, int 0, bool true) behind a barrier of 10, the
  // hand's its two defaults behind a barrier of 3.
  const auto spawns = StatesReceived(fixture, 0, net::SpawnMessage::kMessageId, NetIdOf(player));
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0], Bytes({0x03, 0x0A, 0x03, 0x00, 0x61, 0x62, 0x03, 0x00, 0x00, 0x0E, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00}));

  // The hooks fire against the construction defaults: the seat (default -1, through the
  // derived override) and the score; false and 0 equal their defaults and fire nothing.
  auto* replica = fixture.Replica<TestPlayer>(0, player);
  ASSERT_NE(replica, nullptr);
  EXPECT_THAT(replica->journal, ElementsAre("derived.Seat(-1,3)", "Score(0,7)", "StartClient", "StartLocalPlayer"));
  EXPECT_TRUE(replica->isLocalPlayer());
  EXPECT_TRUE(replica->isOwned());
  EXPECT_EQ(replica->nickname.value(), "ab");
}

TEST_F(NetworkObjectTest, DeltaWritesTheMaskAtEveryLevelAndAppliesFieldsInBitOrder) {
  fixture.ConnectReadyClients(1);
  engine::GameObject& player = fixture.NewPlayer();
  auto& state = *player.GetComponent<TestPlayer>();
  state.score = 7;
  fixture.server->GivePlayerObject(fixture.connection(0), player);
  fixture.Pump();
  auto* replica = fixture.Replica<TestPlayer>(0, player);
  replica->journal.clear();

  state.bet = 20;
  state.score = 500;
  state.ready = true;
  fixture.Pump();

  // Only the player class object; the collections mask (8 zero bytes), then per level the whole
  // mask 0x1C (bits 2, 3, 4) and that level's changed fields: true, 500 (F3 F8) | 20 (28).
  const auto deltas = StatesReceived(fixture, 0, net::EntityStateMessage::kMessageId, NetIdOf(player));
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_EQ(deltas[0], Bytes({0x01, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x01, 0xF3, 0xF8, 0x1C, 0x28}));
  // A hook sees the fields after its own still at their previous values.
  EXPECT_THAT(replica->journal, ElementsAre("Ready(0,1) score=7", "Score(7,500)", "Bet(0,20)"));

  // Setting a field to its current value marks nothing and sends nothing.
  state.score = 500;
  EXPECT_EQ(state.syncVarDirtyBits(), 0u);
  fixture.Pump();
  EXPECT_EQ(StatesReceived(fixture, 0, net::EntityStateMessage::kMessageId, NetIdOf(player)).size(), 1u);
}

TEST_F(NetworkObjectTest, SendIntervalHoldsADeltaBackUntilItHasPassed) {
  fixture.ConnectReadyClients(1);
  engine::GameObject& table = fixture.NewTable();
  auto& state = *table.GetComponent<nettest::TestTable>();
  state.syncInterval = 0.25;
  fixture.server->Spawn(table);
  fixture.Pump();

  state.round = 1;
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table)->round.value(), 0);
  // A further change while held goes with it.
  state.round = 2;
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table)->round.value(), 0);
  fixture.driver.StepSeconds(0.3);
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table)->round.value(), 2);
  // The first change after that send is queued afresh.
  state.round = 3;
  fixture.driver.StepSeconds(0.3);
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table)->round.value(), 3);
}

TEST_F(NetworkObjectTest, OwnerOnlyStateNeverReachesAnotherClientAndFollowsAHandedOverPlayer) {
  fixture.ConnectReadyClients(2);
  engine::GameObject& player = fixture.NewPlayer();
  auto& hand = *player.GetComponent<TestHand>();
  hand.card = 9;
  fixture.server->GivePlayerObject(fixture.connection(0), player);
  fixture.Pump();
  hand.value = 330;
  player.GetComponent<TestPlayer>()->score = 4;
  fixture.Pump();

  const std::uint32_t netId = NetIdOf(player);
  EXPECT_EQ(fixture.Replica<TestHand>(0, player)->value.value(), 330);
  // Client 1 sees the player, but not one byte of the hand: every state it got for the object
  // names only class object 0.
  ASSERT_NE(fixture.Replica<TestPlayer>(1, player), nullptr);
  EXPECT_EQ(fixture.Replica<TestPlayer>(1, player)->score.value(), 4);
  auto expectNoHand = [&](std::size_t client) {
    for (const auto& message : fixture.testClient(client).received) {
      if (auto mask = nettest::ClassMaskFor(message, netId)) {
        EXPECT_EQ(*mask & 2u, 0u) << "client " << client;
      }
    }
  };
  expectNoHand(1);
  EXPECT_EQ(fixture.Replica<TestHand>(1, player)->card.value(), 0);

  // Taken back: alive and spawned, ownerless; client 0 still sees it, now as anybody's object.
  fixture.server->TakePlayerObject(fixture.connection(0));
  fixture.Pump();
  EXPECT_EQ(fixture.server->FindSpawned(netId), player.GetComponent<net::NetworkObject>());
  EXPECT_EQ(player.GetComponent<net::NetworkObject>()->ownerConnection(), nullptr);
  EXPECT_EQ(fixture.connection(0).identity(), nullptr);
  ASSERT_NE(fixture.Replica<TestPlayer>(0, player), nullptr);
  EXPECT_FALSE(fixture.Replica<TestPlayer>(0, player)->isOwned());
  EXPECT_EQ(fixture.Replica<TestHand>(0, player)->card.value(), 0);

  // Handed to client 1: the hand's state goes with it, and from then on only to client 1.
  fixture.testClient(0).received.clear();
  ASSERT_TRUE(fixture.server->GivePlayerObject(fixture.connection(1), player));
  fixture.Pump();
  hand.card = 12;
  fixture.Pump();
  auto* newOwnerHand = fixture.Replica<TestHand>(1, player);
  ASSERT_NE(newOwnerHand, nullptr);
  EXPECT_TRUE(newOwnerHand->isLocalPlayer());
  EXPECT_EQ(newOwnerHand->card.value(), 12);
  EXPECT_EQ(newOwnerHand->value.value(), 330);
  expectNoHand(0);
  EXPECT_EQ(fixture.Replica<TestHand>(0, player)->card.value(), 0);
}

TEST_F(NetworkObjectTest, TheOwnerReadsAsNoneOnceItsConnectionIsGone) {
  fixture.ConnectReadyClients(2);
  engine::GameObject& kept = fixture.NewPlayer();
  engine::GameObject& destroyed = fixture.NewPlayer();
  fixture.server->GivePlayerObject(fixture.connection(0), kept);
  fixture.server->GivePlayerObject(fixture.connection(1), destroyed);
  fixture.Pump();
  const std::uint32_t keptId = NetIdOf(kept);
  const auto secondConnection = fixture.connection(1).shared_from_this();

  // Kept: a disconnect callback that does not destroy (as the table server's manager does).
  fixture.server->callbacks.onDisconnected = [](net::ClientConnection&) {};
  fixture.client(0).Disconnect();
  fixture.Pump();
  EXPECT_EQ(fixture.server->FindSpawned(keptId), kept.GetComponent<net::NetworkObject>());
  EXPECT_EQ(kept.GetComponent<net::NetworkObject>()->ownerConnection(), nullptr);

  // The package's own disconnect behaviour destroys the player object on every client.
  fixture.server->callbacks.onDisconnected = nullptr;
  const std::uint32_t destroyedId = NetIdOf(destroyed);
  secondConnection->Disconnect();
  EXPECT_FALSE(destroyed.IsAlive());
  EXPECT_EQ(fixture.server->FindSpawned(destroyedId), nullptr);
}

TEST_F(NetworkObjectTest, AClientsOwnRequestForAPlayerObjectIsRefused) {
  engine::LogCapture log;
  fixture.ConnectReadyClients(1);
  fixture.client(0).AddPlayer();
  fixture.Pump();
  EXPECT_EQ(fixture.connection(0).identity(), nullptr);
  EXPECT_TRUE(fixture.server->spawned().empty());
  EXPECT_TRUE(log.Contains("players are created by the server only", engine::LogLevel::Warning));
}

TEST_F(NetworkObjectTest, DestroyingOnTheServerDestroysOnEveryClientAndIdsAreNeverReused) {
  fixture.ConnectReadyClients(2);
  engine::GameObject& first = fixture.NewTable();
  fixture.server->Spawn(first);
  fixture.Pump();
  const std::uint32_t firstId = NetIdOf(first);
  auto* replica = fixture.Replica<nettest::TestTable>(1, first);
  ASSERT_NE(replica, nullptr);

  fixture.server->Destroy(first);
  fixture.Pump();
  EXPECT_EQ(fixture.client(0).FindSpawned(firstId), nullptr);
  EXPECT_EQ(fixture.client(1).FindSpawned(firstId), nullptr);

  engine::GameObject& second = fixture.NewTable();
  fixture.server->Spawn(second);
  EXPECT_GT(NetIdOf(second), firstId);
}

TEST_F(NetworkObjectTest, AFieldThatCannotBeWrittenIsLoggedOnceAndNeitherSentNorFatalToTheConnection) {
  engine::LogCapture log;
  fixture.ConnectReadyClients(2);
  engine::GameObject& player = fixture.NewPlayer();
  auto& state = *player.GetComponent<TestPlayer>();
  state.nickname = "ab";
  fixture.server->GivePlayerObject(fixture.connection(0), player);
  fixture.Pump();
  const std::size_t updatesBefore = StatesReceived(fixture, 1, net::EntityStateMessage::kMessageId, NetIdOf(player)).size();

  // An update: the over-long text stays behind, the score changed with it still goes to the
  // owner and to the other observer.
  state.nickname = std::string(70000, 'x');
  state.score = 9;
  fixture.Pump();
  fixture.Pump();
  const std::string reason = "): field 0 of class object 0 cannot be written (a string over 65534 bytes)";
  EXPECT_EQ(log.Count(reason), 1u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(fixture.connection(i).isConnected());
    EXPECT_TRUE(fixture.client(i).isConnected());
    auto* replica = fixture.Replica<TestPlayer>(i, player);
    ASSERT_NE(replica, nullptr);
    EXPECT_EQ(replica->nickname.value(), "ab");
    EXPECT_EQ(replica->score.value(), 9);
  }
  EXPECT_EQ(StatesReceived(fixture, 1, net::EntityStateMessage::kMessageId, NetIdOf(player)).size(), updatesBefore + 1);

  // A spawn: the object that cannot be written is shown to nobody, with one line for both
  // connections; what can be written still arrives.
  engine::GameObject& broken = fixture.NewPlayer();
  broken.GetComponent<TestPlayer>()->nickname = std::string("\xFF");
  fixture.server->Spawn(broken);
  engine::GameObject& table = fixture.NewTable();
  fixture.server->Spawn(table);
  fixture.Pump();
  EXPECT_EQ(log.Count("): field 0 of class object 0 cannot be written (text that is not UTF-8)"), 1u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(fixture.connection(i).isConnected());
    EXPECT_TRUE(fixture.client(i).isConnected());
    EXPECT_TRUE(StatesReceived(fixture, i, net::SpawnMessage::kMessageId, NetIdOf(broken)).empty());
    EXPECT_NE(fixture.Replica<nettest::TestTable>(i, table), nullptr);
  }

  // A value that can be written goes out as usual.
  state.nickname = "cd";
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<TestPlayer>(1, player)->nickname.value(), "cd");
  EXPECT_EQ(log.Count("cannot be written"), 2u);
}

// Interest ---------------------------------------------------------------------------------

class InterestTest : public testing::Test {
 protected:
  NetFixture fixture;
  const net::Guid matchA = *net::Guid::Parse("aaaaaaaa-0000-4000-8000-000000000001");
  const net::Guid matchB = *net::Guid::Parse("bbbbbbbb-0000-4000-8000-000000000002");
};

TEST_F(InterestTest, AConnectionObservesTheObjectsOfItsPlayersMatch) {
  fixture.ConnectReadyClients(2);
  engine::GameObject& tableA = fixture.NewTable(matchA);
  engine::GameObject& tableB = fixture.NewTable(matchB);
  fixture.server->Spawn(tableA);
  fixture.server->Spawn(tableB);
  engine::GameObject& playerA = fixture.NewPlayer(matchA);
  engine::GameObject& playerB = fixture.NewPlayer(matchB);
  fixture.server->GivePlayerObject(fixture.connection(0), playerA);
  fixture.server->GivePlayerObject(fixture.connection(1), playerB);
  fixture.Pump();

  EXPECT_NE(fixture.Replica<nettest::TestTable>(0, tableA), nullptr);
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, tableB), nullptr);
  EXPECT_EQ(fixture.Replica<TestPlayer>(0, playerB), nullptr);
  EXPECT_NE(fixture.Replica<nettest::TestTable>(1, tableB), nullptr);
  EXPECT_EQ(fixture.Replica<TestPlayer>(1, playerA), nullptr);

  // Player B moves to match A: its connection now observes match A, and is seen there.
  playerB.GetComponent<net::MatchInterest>()->SetMatchId(matchA);
  fixture.Pump();
  EXPECT_NE(fixture.Replica<nettest::TestTable>(1, tableA), nullptr);
  EXPECT_NE(fixture.Replica<TestPlayer>(1, playerA), nullptr);
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(1, tableB), nullptr);
  EXPECT_NE(fixture.Replica<TestPlayer>(0, playerB), nullptr);
}

TEST_F(InterestTest, AForcedHiddenObjectIsSeenByItsOwnerOnlyAndTheRebuildIsImmediate) {
  fixture.ConnectReadyClients(2);
  engine::GameObject& watcher = fixture.NewPlayer(matchA);
  engine::GameObject& other = fixture.NewPlayer(matchA);
  auto* identity = watcher.GetComponent<net::NetworkObject>();
  identity->SetVisibility(net::Visibility::ForceHidden);
  fixture.server->GivePlayerObject(fixture.connection(0), watcher);
  fixture.server->GivePlayerObject(fixture.connection(1), other);
  fixture.Pump();
  EXPECT_NE(fixture.Replica<TestPlayer>(0, watcher), nullptr);
  EXPECT_EQ(fixture.Replica<TestPlayer>(1, watcher), nullptr);
  EXPECT_NE(fixture.Replica<TestPlayer>(0, other), nullptr);

  identity->SetVisibility(net::Visibility::Default);
  EXPECT_TRUE(identity->IsObservedBy(fixture.connection(1)));
  fixture.Pump();
  EXPECT_NE(fixture.Replica<TestPlayer>(1, watcher), nullptr);

  identity->SetVisibility(net::Visibility::ForceHidden);
  EXPECT_FALSE(identity->IsObservedBy(fixture.connection(1)));
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<TestPlayer>(1, watcher), nullptr);
  EXPECT_NE(fixture.Replica<TestPlayer>(0, watcher), nullptr);
}

TEST_F(InterestTest, ANotReadyConnectionObservesNothing) {
  fixture.AddClient();
  fixture.Pump();
  engine::GameObject& table = fixture.NewTable();
  fixture.server->Spawn(table);
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table), nullptr);

  fixture.client(0).Ready();
  fixture.Pump();
  ASSERT_NE(fixture.Replica<nettest::TestTable>(0, table), nullptr);

  fixture.server->SetClientNotReady(fixture.connection(0));
  fixture.Pump();
  EXPECT_EQ(fixture.Replica<nettest::TestTable>(0, table), nullptr);
  EXPECT_FALSE(fixture.client(0).ready());
}

}  // namespace
