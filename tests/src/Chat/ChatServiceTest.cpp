/*
 * Tests the table chat from a client's command through the server to the events that each client
 * raises. A test seats or connects clients, subscribes to their chat replicas with Listen, sends
 * through a replica, and calls Pump to carry the calls to the server and back; the collected items
 * are then compared as whole records. Where a test needs a sender or payload that the normal path
 * would not give, Invoke runs the call's handler directly. The rules covered are who may send,
 * which texts pass, how fast, and what a client remembers of a sender.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Chat/ChatManager.h"
#include "Networking/TableNetworkCalls.h"
#include "PokerTestSupport.h"
#include "net/NetworkReader.h"
#include "net/NetworkWriter.h"

namespace pokertest {
namespace {

using Calls = TableNetworkCalls;

// What one client's chat raised: the sender's record as it was then, and the item.
struct Heard {
  std::string nickname;
  bool isLocalPlayer = false;
  std::uint32_t netId = 0;
  std::string text;  // empty for an emoji
  // -1 marks a text item, so emoji 0 stays distinct from it.
  int emoji = -1;
  ChatManager::Clock::time_point time{};

  bool operator==(const Heard&) const = default;
};

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class ChatServiceTest : public ::testing::Test {
 protected:
  // Expected items carry this time, so whole records can be compared only in tests that do not
  // move the clock.
  static constexpr ChatManager::Clock::time_point kNow{tabletest::TableTestHarness::kUtcStart};

  // This client's replica of the chat of `table` (the fixture's table by default).
  ChatManager& Chat(const PokerClient& client, const TableController* table = nullptr) {
    ChatManager* chat = client.Replica<ChatManager>(table != nullptr ? *table : *fixture.table);
    EXPECT_NE(chat, nullptr);
    return *chat;
  }
  ChatManager& ServerChat() { return *fixture.table->ChatManager(); }

  void Listen(PokerClient& client, const TableController* table = nullptr) {
    // The handlers keep a reference to this log. std::map never moves its elements, so the
    // reference holds when other users are added later. Texts and emoji share the log to keep
    // their common order.
    std::vector<Heard>& log = heard[client.userId];
    ChatManager& chat = Chat(client, table);
    chat.OnMessageReceivedClient.Add([&log](const ChatPlayerData& sender, const std::string& text, ChatManager::Clock::time_point time) {
      log.push_back({sender.nickname, sender.isLocalPlayer, sender.netId, text, -1, time});
    });
    chat.OnEmojiReceivedClient.Add([&log](const ChatPlayerData& sender, int emoji, ChatManager::Clock::time_point time) {
      log.push_back({sender.nickname, sender.isLocalPlayer, sender.netId, "", emoji, time});
    });
  }

  TableController& OpenOtherTable() { return *fixture.harness.tables->CreateTable(fixture.Settings({})).table; }

  // Runs a call's handler on `target` as the package would, with `sender` as the sending
  // connection; false when the payload did not read.
  template <class Call, class... Args>
  static bool Invoke(net::NetworkedComponent& target, const Call& call, net::ClientConnection* sender, const net::ObjectResolver* objects,
                     const Args&... args) {
    // The arguments are written left to right, in the order in which the handler reads them.
    // `objects` lets the reader turn object references in the payload into objects; null means
    // that none can be found. The handler runs before Invoke returns, so its own effects need no
    // Pump.
    net::NetworkWriter payload;
    (net::Write(payload, args), ...);
    net::NetworkReader reader(payload.data(), objects);
    return target.remoteCalls().Find(call.signature.wireId())->invoke(target, reader, sender);
  }
  // The argument's type picks the net::Write overload, so a text is wrapped in the same optional
  // type that a missing text has.
  static std::optional<std::string> Text(const std::string& text) { return text; }

  std::uint32_t NetIdOf(const std::string& userId) const { return fixture.Player(userId)->netId(); }
  Heard TextFrom(const std::string& userId, bool local, const std::string& text) const {
    return {"nick-" + userId, local, NetIdOf(userId), text, -1, kNow};
  }
  Heard EmojiFrom(const std::string& userId, bool local, int emoji) const { return {"nick-" + userId, local, NetIdOf(userId), "", emoji, kNow}; }

  PokerFixture fixture;
  std::map<std::string, std::vector<Heard>> heard;
};

TEST_F(ChatServiceTest, ItemsReachEveryClientOfTheTableAndNoOther) {
  PokerClient& anna = fixture.Seat("anna", 0);
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  PokerClient& vira = fixture.Connect("vira");  // watching
  TableController& other = OpenOtherTable();
  PokerClient& halyna = fixture.ConnectTo(other, "halyna");
  for (PokerClient* client : {&anna, &bohdan, &vira}) Listen(*client);
  Listen(halyna, &other);
  ASSERT_EQ(fixture.table->ChatManager(), fixture.table->GetComponent<ChatManager>());
  ASSERT_EQ(anna.Replica<TableController>(*fixture.table)->ChatManager(), &Chat(anna));

  Chat(anna).SendChatMessageCmd("Привіт, Hello!");
  Chat(anna).SendEmojiCmd(3);
  Chat(bohdan).SendEmojiCmd(999);  // outside the list: relayed as it is, the views show emoji 0
  Chat(halyna, &other).SendChatMessageCmd("elsewhere");
  fixture.Pump();

  // The sender hears his own items too, and isLocalPlayer is true only in his own log. One
  // comparison covers order, content, time and net id.
  for (const std::string user : {"anna", "bohdan", "vira"}) {
    const std::vector<Heard> expected{TextFrom("anna", user == "anna", "Привіт, Hello!"), EmojiFrom("anna", user == "anna", 3),
                                      EmojiFrom("bohdan", user == "bohdan", 999)};
    EXPECT_EQ(heard[user], expected) << user;
  }
  ASSERT_EQ(heard["halyna"].size(), 1u);
  EXPECT_EQ(heard["halyna"][0].text, "elsewhere");
}

TEST_F(ChatServiceTest, TheServerRelaysOnlyForAPlayerOfThisTable) {
  // Her client would drop an item of a sender it does not see: what the server sends counts.
  PokerClient& anna = fixture.Seat("anna", 0, 100, 10000, /*recordBytes=*/true);
  // Counts the chat calls in the bytes that reached her, texts and emoji alike; each matching call
  // adds the 1 of a true comparison.
  const auto relayed = [&anna] {
    std::size_t calls = 0;
    for (const ReceivedCall& call : RemoteCallsIn(anna.received)) {
      calls += call.callId == Calls::SendChatMessageRpc.signature.wireId() || call.callId == Calls::SendEmojiRpc.signature.wireId();
    }
    return calls;
  };
  Listen(anna);
  TableController& other = OpenOtherTable();
  PokerClient& halyna = fixture.ConnectTo(other, "halyna");
  PokerClient& zenon = fixture.Connect("zenon", 10000, /*ready=*/false);  // authenticated, no player object yet
  ASSERT_EQ(zenon.wire->ServerSide()->identity(), nullptr);

  // The cast gives the list one element type; a bare nullptr would keep it from being deduced. The
  // three senders are no connection at all, a player of another table, and a connection without a
  // player object.
  for (net::ClientConnection* sender : {static_cast<net::ClientConnection*>(nullptr), halyna.wire->ServerSide(), zenon.wire->ServerSide()}) {
    // True says only that the payload was read; a refused item is dropped without an error, so the
    // relayed count is the real check.
    EXPECT_TRUE(Invoke(ServerChat(), Calls::SendChatMessageCmd, sender, nullptr, Text("not here")));
    EXPECT_TRUE(Invoke(ServerChat(), Calls::SendEmojiCmd, sender, nullptr, 1));
  }
  fixture.Pump();
  EXPECT_EQ(relayed(), 0u);

  // The same direct call passes with a connection of this table's player, which shows that the
  // zero above was due to the senders.
  EXPECT_TRUE(Invoke(ServerChat(), Calls::SendEmojiCmd, anna.wire->ServerSide(), nullptr, 1));
  fixture.Pump();
  EXPECT_EQ(relayed(), 1u);
  EXPECT_EQ(heard["anna"], std::vector<Heard>{EmojiFrom("anna", true, 1)});
}

TEST_F(ChatServiceTest, WithoutAcceptedUserDataOrWhenChatBlockedOnlyEmojiPass) {
  AuthenticationData blocked = tabletest::TableTestHarness::User("anna");
  blocked.isChatBlocked = true;
  // One sender is blocked, one has data of the wrong type and one has none: chat texts need data
  // of the right type that does not block them.
  const std::pair<std::string, std::any> senders[] = {{"anna", blocked}, {"bohdan", std::string("forged")}, {"cyril", std::any()}};
  PokerClient& dmytro = fixture.Seat("dmytro", 3);
  Listen(dmytro);
  std::vector<Heard> expected;
  // Seat takes the number before the increment, so players sit at 0, 1 and 2 while their emoji are
  // 1, 2 and 3. Seat 3 is left to the listener.
  for (std::int16_t seat = 0; const auto& [userId, authData] : senders) {
    PokerClient& sender = fixture.Seat(userId, seat++);
    Listen(sender);
    // The data is replaced after the player sat down, so the server has to look at it when an item
    // arrives.
    sender.wire->ServerSide()->SetAuthenticationData(authData);
    Chat(sender).SendChatMessageCmd("a text");
    Chat(sender).SendEmojiCmd(seat);
    fixture.Pump();
    // Checked inside the loop, because the emoji of later senders will reach this client as well.
    EXPECT_EQ(heard[userId], std::vector<Heard>{EmojiFrom(userId, true, seat)}) << userId;
    expected.push_back(EmojiFrom(userId, false, seat));
  }
  EXPECT_EQ(heard["dmytro"], expected);
}

TEST_F(ChatServiceTest, TheServerDropsBlankAndOverlongTexts) {
  PokerClient& anna = fixture.Seat("anna", 0);
  Listen(anna);
  const std::string smile = "\U0001F600";
  // The limit is 128 UTF-16 units. A "ї" is one and the emoji two, so 126 + 2 = 128 passes and 127
  // + 2 = 129 does not.
  const std::string accepted[] = {Repeat("ї", 128), Repeat("ї", 126) + smile};
  const std::string dropped[] = {Repeat("ї", 129), Repeat("ї", 127) + smile, "   ", "", "\t\u00A0"};
  // The five dropped texts go first and no time passes, so they must not use up the sender's burst
  // of five; otherwise the two accepted ones would be refused.
  for (const std::string& text : dropped) Chat(anna).SendChatMessageCmd(text);
  for (const std::string& text : accepted) Chat(anna).SendChatMessageCmd(text);
  EXPECT_TRUE(Invoke(ServerChat(), Calls::SendChatMessageCmd, anna.wire->ServerSide(), nullptr, std::optional<std::string>()));
  fixture.Pump();
  ASSERT_EQ(heard["anna"].size(), 2u);
  EXPECT_EQ(heard["anna"][0].text, accepted[0]);
  EXPECT_EQ(heard["anna"][1].text, accepted[1]);
}

TEST_F(ChatServiceTest, TheClientCutsLongTextsAndDropsItemsOfSendersItDoesNotSee) {
  PokerClient& anna = fixture.Seat("anna", 0);
  fixture.Seat("bohdan", 1);
  Listen(anna);
  // References in the payload are looked up among the objects of her client, as for a call that
  // came over the wire.
  const net::ObjectResolver* annaObjects = anna.wire->client.get();
  const engine::Ref<net::NetworkObject> bohdan(fixture.Player("bohdan")->networkObject());
  const engine::Ref<net::NetworkObject> table(fixture.table->networkObject());

  // A server of another make may send what ours drops.
  EXPECT_TRUE(Invoke(Chat(anna), Calls::SendChatMessageRpc, nullptr, annaObjects, bohdan, Text(Repeat("ж", 127) + "\U0001F600")));
  EXPECT_TRUE(Invoke(Chat(anna), Calls::SendChatMessageRpc, nullptr, annaObjects, bohdan, Text(" \n ")));
  EXPECT_TRUE(Invoke(Chat(anna), Calls::SendEmojiRpc, nullptr, annaObjects, table, 4));                 // not a player
  EXPECT_TRUE(Invoke(Chat(anna), Calls::SendEmojiRpc, nullptr, nullptr, bohdan, 4));                    // not spawned here
  EXPECT_TRUE(Invoke(Chat(anna), Calls::SendChatMessageRpc, nullptr, annaObjects, engine::Ref<net::NetworkObject>(), Text("nobody")));
  // Only the first of the five calls leaves an item. Its text has 127 + 2 = 129 units; a cut at
  // 128 would split the emoji, so the emoji goes whole and 127 letters stay.
  EXPECT_EQ(heard["anna"], std::vector<Heard>{TextFrom("bohdan", false, Repeat("ж", 127))});
}

TEST_F(ChatServiceTest, EachConnectionHasABurstOfFiveThenOneASecond) {
  PokerClient& anna = fixture.Seat("anna", 0);
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  Listen(anna);
  const auto send = [this](PokerClient& client, int count) {
    for (int i = 0; i < count; ++i) {
      // Texts and emoji alternate because both draw on the same allowance.
      if (i % 2 == 0) {
        Chat(client).SendChatMessageCmd("line " + std::to_string(i));
      } else {
        Chat(client).SendEmojiCmd(i);
      }
    }
    fixture.Pump();
  };
  const auto heardFrom = [this](const std::string& userId) {
    return std::count_if(heard["anna"].begin(), heard["anna"].end(), [&](const Heard& item) { return item.nickname == "nick-" + userId; });
  };
  // Of 7 items 5 pass. One second later one more of 2 passes, which makes 6. After 60 seconds only
  // 5 of 9 pass, not 9, which makes 11.
  send(anna, 7);
  EXPECT_EQ(heardFrom("anna"), 5);
  send(bohdan, 5);  // his own allowance
  EXPECT_EQ(heardFrom("bohdan"), 5);
  fixture.Advance(1);
  send(anna, 2);
  EXPECT_EQ(heardFrom("anna"), 6);
  fixture.Advance(60);  // the allowance fills up to the burst, no further
  send(anna, 9);
  EXPECT_EQ(heardFrom("anna"), 11);
}

TEST_F(ChatServiceTest, ASendersRecordIsTheOneMadeAtHisFirstItem) {
  PokerClient& anna = fixture.Seat("anna", 0);
  PokerClient& bohdan = fixture.Seat("bohdan", 1);
  Listen(bohdan);
  Chat(anna).SendChatMessageCmd("first");
  fixture.Pump();
  PokerTablePlayer& player = *fixture.Player("anna");
  player.nickname = std::optional<std::string>("Анна");
  player.avatarIndex = 7;
  fixture.Frame();
  // The new name has reached his client before the second item is sent, so an old name in the log
  // can only come from the stored record.
  ASSERT_EQ(bohdan.Replica<PokerTablePlayer>(player)->nickname.value(), "Анна");
  Chat(anna).SendEmojiCmd(1);
  fixture.Pump();

  ASSERT_EQ(heard["bohdan"].size(), 2u);
  EXPECT_EQ(heard["bohdan"][1].nickname, "nick-anna");
  const auto& records = Chat(bohdan).chatPlayersData();
  ASSERT_EQ(records.size(), 1u);
  // The avatar is the one the player had at the first item, not the 7 set later. Records are keyed
  // by net id, and the second item added no new one.
  EXPECT_EQ(records.at(player.netId()).avatar, 3);
  EXPECT_FALSE(records.at(player.netId()).isLocalPlayer);
}

TEST_F(ChatServiceTest, LateSubscribersAreCalledOnceWhenTheChatStartsOrAtOnce) {
  std::vector<ChatManager*> early;
  const engine::EventToken waiting = ChatManager::ChatManagerInitiatedClient::Add([&early](ChatManager& chat) { early.push_back(&chat); });
  // With no chat started yet the handler is kept and gets a token other than 0, which can be used
  // to remove it.
  EXPECT_NE(waiting, 0u);
  const engine::EventToken removed = ChatManager::ChatManagerInitiatedClient::Add([](ChatManager&) { ADD_FAILURE() << "removed handler ran"; });
  EXPECT_TRUE(ChatManager::ChatManagerInitiatedClient::Remove(removed));
  EXPECT_TRUE(early.empty());

  PokerClient& anna = fixture.Connect("anna");
  EXPECT_EQ(early, std::vector<ChatManager*>{&Chat(anna)});
  EXPECT_EQ(ChatManager::instance(), &Chat(anna));
  std::vector<ChatManager*> late;
  // A chat is already running, so the handler runs inside Add and nothing is kept; the token 0
  // says so.
  EXPECT_EQ(ChatManager::ChatManagerInitiatedClient::Add([&late](ChatManager& chat) { late.push_back(&chat); }), 0u);
  EXPECT_EQ(late, std::vector<ChatManager*>{&Chat(anna)});
  // A waiting handler is dropped once it has run, so there is nothing left to remove, and the chat
  // of the next client does not call it again.
  EXPECT_FALSE(ChatManager::ChatManagerInitiatedClient::Remove(waiting));

  fixture.Connect("bohdan");
  EXPECT_EQ(early.size(), 1u);
}

}  // namespace
}  // namespace pokertest
