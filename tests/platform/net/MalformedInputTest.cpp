/*
 * Feeds broken network messages to a client and to a server and checks that the damage stays
 * within the one connection. A first test sends handmade faults, each to a session of its own, and
 * expects that session to be dropped. Two more take valid messages, change them at random through
 * RunMutations and deliver thousands of them, opening a new session after each drop. Session ties
 * together a client, the server's connection to it and its player, while the fixture's server
 * lives through the whole test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "NetTestSupport.h"
#include "engine/Log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nettest::NetFixture;

// Mutations that reach deep into a message: most keep its id so that its body gets read.
Bytes Mutate(Bytes message, std::mt19937& random) {
  static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xF0, 0xF1, 0xF8, 0xF9, 0xFA, 0xFB, 0xFE, 0xFF};
  // In three of four cases the first two bytes are protected; in the rest the id can be changed as
  // well. The min covers messages shorter than that.
  const std::size_t keep = random() % 4 == 0 ? 0 : std::min<std::size_t>(2, message.size());
  const int operations = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < operations; ++i) {
    const std::size_t size = message.size();
    // Picks a position behind the protected bytes: with size 5 and keep 2 it is 2, 3 or 4. If
    // nothing lies behind them, at equals size, so changing and erasing do nothing and inserting
    // appends. The size is read anew each time because earlier operations change it.
    const std::size_t at = size > keep ? keep + random() % (size - keep) : size;
    switch (random() % 6) {
      case 0:
        if (at < size) message[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        break;
      case 1:
        if (at < size) message[at] = kInteresting[random() % std::size(kInteresting)];
        break;
      case 2:
        // Cuts to a length between keep and the present size, both included, so the cut never
        // reaches the protected bytes and sometimes removes nothing.
        message.resize(keep + (size > keep ? random() % (size - keep + 1) : 0));
        break;
      case 3:
        for (std::size_t n = 1 + random() % 8; n > 0; --n) message.push_back(static_cast<std::uint8_t>(random()));
        break;
      case 4:
        message.insert(message.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
        break;
      default:
        if (at < size) message.erase(message.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    }
  }
  return message;
}

Bytes Pack(const auto& message) {
  net::NetworkWriter writer;
  net::PackMessage(writer, message);
  // The bytes are copied out because the writer ends with this function.
  return {writer.data().begin(), writer.data().end()};
}

class QuietLog {
 public:
  QuietLog() { engine::Log::SetStderrEnabled(false); }
  // Turns the output back on regardless of how it was before, so these objects should not be
  // nested.
  ~QuietLog() { engine::Log::SetStderrEnabled(true); }
};

// A ready, connected client of the fixture's server that owns a player, and the server's
// connection to it. Sessions are replaced as they are dropped.
struct Session {
  // Filled by the client's recording transport. It is declared before client so that it is
  // destroyed after the transport writing to it.
  std::vector<Bytes> received;
  std::unique_ptr<net::NetworkClient> client;
  std::shared_ptr<net::ClientConnection> connection;
  engine::GameObject* player = nullptr;

  void Pump(NetFixture& fixture) const {
    for (int round = 0; round < 3; ++round) {
      // The client reads twice per round: first the server's answers to its messages, then the
      // state that SendDirtyState has just produced.
      fixture.server->Poll();
      client->Poll();
      fixture.server->SendDirtyState();
      client->Poll();
    }
  }
};

std::unique_ptr<Session> OpenSession(NetFixture& fixture) {
  // The session lives on the heap so that received keeps its address when the session is handed
  // on.
  auto session = std::make_unique<Session>();
  session->client = std::make_unique<net::NetworkClient>(std::make_unique<nettest::RecordingClientTransport>(fixture.network, session->received));
  session->client->RegisterTemplate(nettest::kPlayerAsset, &nettest::BuildPlayer);
  session->client->RegisterTemplate(nettest::kTableAsset, &nettest::BuildTable);
  session->client->Connect("", 7777);
  session->Pump(fixture);
  session->client->Ready();
  session->Pump(fixture);
  // Takes the last entry, which relies on new connections being sorted behind older ones. The
  // pumps above must come first, since the server learns of the client by polling.
  session->connection = fixture.server->connections().rbegin()->second;
  session->player = &fixture.NewPlayer();
  // The name is set before the handover, so it is already there when the client first gets the
  // player.
  session->player->GetComponent<nettest::TestPlayer>()->nickname = "name";
  fixture.server->GivePlayerObject(*session->connection, *session->player);
  session->Pump(fixture);
  return session;
}

// Sends raw bytes to the client and lets it read them.
void SendToClient(const Session& session, const Bytes& bytes) {
  session.connection->SendBytes(bytes);
  session.client->Poll();
}

// Delivers mutations of the corpus, opening a new session whenever the last one is gone;
// returns how many sessions were dropped.
int RunMutations(NetFixture& fixture, std::unique_ptr<Session>& session, const std::vector<Bytes>& corpus, unsigned seed,
                 const std::function<bool(const Session&)>& gone, const std::function<void(const Session&, const Bytes&)>& deliver) {
  // A fixed seed makes each run deliver the same series of mutations.
  std::mt19937 random(seed);
  int dropped = 0;
  for (int i = 0; i < 10000; ++i) {
    // A drop is noticed at the start of the next turn, so one caused by the very last delivery is
    // not counted.
    if (gone(*session)) {
      ++dropped;
      // Closes the server's side as well, since in the client test it was the client that gave up.
      session->connection->Disconnect();
      session = OpenSession(fixture);
    }
    deliver(*session, Mutate(corpus[random() % corpus.size()], random));
    // Frees what the refused sessions left behind.
    if (i % 50 == 0) fixture.driver.Step();
  }
  return dropped;
}

// A server with a spawned table, quiet while thousands of refusals are logged.
class MalformedInputTest : public testing::Test {
 protected:
  void SetUp() override { fixture.server->Spawn(table); }

  NetFixture fixture;
  QuietLog quiet;
  // Must stay below fixture, whose NewTable it calls while the members are being built.
  engine::GameObject& table = fixture.NewTable();
};

TEST_F(MalformedInputTest, ABrokenStateOrMessageDropsTheConnectionAndNothingElse) {
  const std::uint32_t tableId = table.GetComponent<net::NetworkObject>()->netId();

  // The state of the table object (one class object, one int field) in the delta form.
  const auto state = [](std::initializer_list<int> bytes) {
    Bytes block;
    for (int b : bytes) block.push_back(static_cast<std::uint8_t>(b));
    return block;
  };
  const Bytes goodDelta = state({0x01, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04});
  struct Case {
    const char* what;
    Bytes message;
  };
  const Case cases[] = {
      {"unknown message id", Bytes{0x34, 0x12, 0x00}},
      {"a message cut inside its id", Bytes{0x34}},
      {"state cut short", Pack(net::EntityStateMessage{tableId, state({0x01, 0x0A, 0, 0, 0, 0})})},
      {"state block longer than the message", [&] {
         Bytes bytes = Pack(net::EntityStateMessage{tableId, goodDelta});
         // Claims more than the 12 bytes the block has. Index 3 lies behind the two id bytes and
         // tableId, so it fits while that id takes one byte.
         bytes[3] = 0x40;  // the block's length prefix
         return bytes;
       }()},
      {"a class object the object does not have", Pack(net::EntityStateMessage{tableId, state({0x02, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04})})},
      {"a barrier that disagrees with the section", Pack(net::EntityStateMessage{tableId, state({0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04})})},
      {"a field bit the class does not have", Pack(net::EntityStateMessage{tableId, state({0x01, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x04})})},
      {"a synchronized collection", Pack(net::EntityStateMessage{tableId, state({0x01, 0x0A, 1, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04})})},
      {"bytes after the state", [&] {
         Bytes bytes = Pack(net::EntityStateMessage{tableId, goodDelta});
         bytes.push_back(0);
         return bytes;
       }()},
      {"a spawn whose text is not UTF-8", Pack(net::SpawnMessage{9999, nettest::kPlayerAsset, 0,
                                                                  state({0x01, 0x0B, 0x03, 0x00, 0xC3, 0x28, 0xFF, 0xFF, 0, 0, 0, 0, 0})})},
      {"a spawn cut inside a field", Pack(net::SpawnMessage{9999, nettest::kPlayerAsset, 0, state({0x01, 0x02, 0x05, 0x00})})},
      {"a remote call to a class object index it does not have", Pack(net::RpcMessage{tableId, 3, 0x1111, {}})},
  };
  for (const Case& c : cases) {
    // Every case needs a new session, because the previous one was dropped by its own message.
    const auto session = OpenSession(fixture);
    ASSERT_TRUE(session->client->isConnected());
    SendToClient(*session, c.message);
    EXPECT_FALSE(session->client->active()) << c.what;
    EXPECT_TRUE(session->client->spawned().empty()) << c.what;
    // The client closes by itself; the server learns of it when it polls.
    fixture.server->Poll();
    EXPECT_FALSE(session->connection->isConnected()) << c.what;
  }
  // The same delta unbroken is taken.
  const auto session = OpenSession(fixture);
  // This control shows that the cases above fail through their one change and not because the
  // common bytes are refused anyway.
  SendToClient(*session, Pack(net::EntityStateMessage{tableId, goodDelta}));
  EXPECT_TRUE(session->client->isConnected());
  EXPECT_EQ(session->client->FindSpawned(tableId)->GetComponent<nettest::TestTable>()->round.value(), 2);
}

TEST_F(MalformedInputTest, MutatedMessagesToTheServerNeverCrashIt) {
  auto session = OpenSession(fixture);
  const std::uint32_t playerId = session->player->GetComponent<net::NetworkObject>()->netId();
  const std::uint16_t join = nettest::TestPlayerBase::kJoinCmd.signature.wireId();
  const std::uint16_t say = nettest::TestPlayerBase::kSayCmd.signature.wireId();
  // Valid messages to start from, so that a small change still gets past the first checks. The
  // last one sends a player's command to the table.
  const std::vector<Bytes> corpus{
      Pack(net::ReadyMessage{}),
      Pack(net::AddPlayerMessage{}),
      Pack(net::PingMessage{1.5}),
      Pack(net::CommandMessage{playerId, 0, join, Bytes{0x03, 0x00}}),
      Pack(net::CommandMessage{playerId, 0, say, Bytes{0x03, 0x00, 'h', 'i'}}),
      Pack(net::CommandMessage{table.GetComponent<net::NetworkObject>()->netId(), 0, say, Bytes{0x00, 0x00}}),
  };
  const int dropped = RunMutations(
      fixture, session, corpus, 3110, [](const Session& open) { return !open.connection->isConnected(); },
      [this](const Session& open, const Bytes& bytes) {
        // The raw bytes leave through the client's own connection, past the packing that would
        // make them well formed. State is sent afterwards so that any effect of an accepted
        // mutation is carried through too.
        open.client->connection()->SendBytes(bytes);
        fixture.server->Poll();
        fixture.server->SendDirtyState();
        open.client->Poll();
      });
  // A tenth of the deliveries must end in a drop; far fewer would mean that the mutations hardly
  // reach the checks.
  EXPECT_GT(dropped, 1000);
  EXPECT_TRUE(fixture.server->active());
}

TEST_F(MalformedInputTest, MutatedMessagesToAClientNeverCrashIt) {
  auto session = OpenSession(fixture);
  auto& player = *session->player->GetComponent<nettest::TestPlayer>();
  // These changes, the call and the destroy are made one after another so that the recording holds
  // real messages of different kinds.
  player.score = 5;
  player.bet = 70000;
  session->player->GetComponent<nettest::TestHand>()->card = 3;
  player.NotifyRpc(4);
  session->Pump(fixture);
  fixture.server->Destroy(table);
  session->Pump(fixture);
  // Everything the client received in that session, spawns, state, calls and destroys included.
  const std::vector<Bytes> corpus = session->received;
  ASSERT_GE(corpus.size(), 5u);
  const int dropped = RunMutations(
      fixture, session, corpus, 3107, [](const Session& open) { return !open.client->isConnected(); }, &SendToClient);
  EXPECT_GT(dropped, 1000);
}

}  // namespace
