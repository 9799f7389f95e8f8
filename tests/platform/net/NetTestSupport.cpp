/*
 * Decodes captured messages and drives a server and its clients by hand over one in-memory
 * network. A test adds clients, changes server objects and calls Pump, which moves messages both
 * ways. Each client's transport stores incoming data in its own buffer, and ClassMaskFor reads
 * such messages back.
 */
#include "NetTestSupport.h"

#include "net/NetworkReader.h"

namespace nettest {

// The two message kinds share only the leading 16-bit id, so that picks the decoder. The state
// block opens with the mask as a varint: a first byte of 0x03 yields 3, class objects 0 and 1.
std::optional<std::uint64_t> ClassMaskFor(const std::vector<std::uint8_t>& message, std::uint32_t netId) {
  net::NetworkReader reader(message);
  std::uint16_t id = 0;
  if (!reader.ReadUInt16(id)) return std::nullopt;
  std::span<const std::uint8_t> state;
  if (id == net::SpawnMessage::kMessageId) {
    net::SpawnMessage spawn;
    if (!net::Read(reader, spawn) || spawn.netId != netId) return std::nullopt;
    state = spawn.state;
  } else if (id == net::EntityStateMessage::kMessageId) {
    net::EntityStateMessage update;
    if (!net::Read(reader, update) || update.netId != netId) return std::nullopt;
    state = update.state;
  } else {
    return std::nullopt;
  }
  net::NetworkReader block(state);
  std::uint64_t mask = 0;
  if (!block.ReadVarUInt(mask)) return std::nullopt;
  return mask;
}

NetFixture::NetFixture() {
  server = std::make_unique<net::NetworkServer>(std::make_unique<net::InMemoryServerTransport>(network));
  std::string error;
  server->Listen("", 7777, error);
}

NetFixture::~NetFixture() {
  // Clients go first, then the server, while the network they were built on still exists.
  clients_.clear();
  server.reset();
}

net::NetworkClient& NetFixture::AddClient(bool connect) {
  auto entry = std::make_unique<TestClient>();
  // The transport keeps a reference to this buffer, so the entry lives on the heap, where growth
  // of clients_ cannot move it.
  entry->client = std::make_unique<net::NetworkClient>(std::make_unique<RecordingClientTransport>(network, entry->received));
  entry->client->RegisterTemplate(kPlayerAsset, &BuildPlayer);
  entry->client->RegisterTemplate(kTableAsset, &BuildTable);
  if (connect) entry->client->Connect("", 7777);
  clients_.push_back(std::move(entry));
  return *clients_.back()->client;
}

net::ClientConnection& NetFixture::connection(std::size_t index) {
  auto it = server->connections().begin();
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  return *it->second;
}

void NetFixture::Pump() {
  // A client's answer waits for the next round's server poll, hence several rounds.
  for (int round = 0; round < 3; ++round) {
    server->Poll();
    for (auto& entry : clients_) entry->client->Poll();
    server->SendDirtyState();
    for (auto& entry : clients_) entry->client->Poll();
  }
}

void NetFixture::ConnectReadyClients(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) AddClient();
  Pump();
  for (auto& entry : clients_) entry->client->Ready();
  Pump();
}

engine::GameObject& NetFixture::NewPlayer(const net::Guid& match) {
  engine::GameObject& object = engine::Instantiate(&BuildPlayer);
  // Set before the caller spawns the object, so the match is already known then.
  object.GetComponent<net::MatchInterest>()->SetMatchId(match);
  return object;
}

engine::GameObject& NetFixture::NewTable(const net::Guid& match) {
  engine::GameObject& object = engine::Instantiate(&BuildTable);
  object.GetComponent<net::MatchInterest>()->SetMatchId(match);
  return object;
}

}  // namespace nettest
