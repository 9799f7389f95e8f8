#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Chat/ChatPlayerData.h"
#include "Chat/ChatSendRate.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkObject.h"
#include "net/NetworkedComponent.h"

class TablePlayer;

namespace net {
class ClientConnection;
}

// The chat of one table: a networked class object on the table object, beside the table
// (class object 1), with no synchronized fields. It carries texts and emoji numbers from one
// user to everybody at the table.
//
// Client: SendChatMessageCmd / SendEmojiCmd send an item (the chat window makes the client's
// checks); each item the server relays comes back as OnMessageReceivedClient /
// OnEmojiReceivedClient with the sender's record, cached per sender at his first item. Views
// find this client's chat through ChatManagerInitiatedClient.
//
// Server: it relays an item only from a connection whose player object is at this table; a
// text only from a user who is not chat-blocked, not blank and at most kMaxMessageLength
// UTF-16 units long (the client's own limit); and at most ChatSendRate's burst and rate per
// connection. Everything else is dropped silently. It keeps no other state.
class ChatManager : public net::NetworkedComponent {
 public:
  using Clock = std::chrono::system_clock;
  // The longest text, in UTF-16 units: the client sends no more, the server relays no more.
  static constexpr std::size_t kMaxMessageLength = 128;

  // Client: handlers waiting for this client's chat. A handler added while a chat runs on
  // this client is called at once and not kept (Add returns 0); otherwise it is called once,
  // when the next chat starts here.
  class ChatManagerInitiatedClient {
   public:
    static engine::EventToken Add(std::function<void(ChatManager&)> handler);
    static bool Remove(engine::EventToken token);
  };

  // Client: the chat that started last on this client; absent once it is destroyed.
  static ChatManager* instance() { return instance_.get(); }

  // While it lives, chats that start are replicas of other clients run in this process (tests
  // that play several clients in one process): they do not become `instance` and call no
  // waiting handler. Scopes nest.
  class OtherClientsScope {
   public:
    OtherClientsScope() : outer_(otherClients_) { otherClients_ = true; }
    ~OtherClientsScope() { otherClients_ = outer_; }
    OtherClientsScope(const OtherClientsScope&) = delete;
    OtherClientsScope& operator=(const OtherClientsScope&) = delete;

   private:
    bool outer_;
  };

  // Client events, with the sender's record, the item and the local time of receipt.
  engine::Event<const ChatPlayerData&, const std::string&, Clock::time_point> OnMessageReceivedClient;
  engine::Event<const ChatPlayerData&, int, Clock::time_point> OnEmojiReceivedClient;

  // Client: send an item to the table (the caller makes the checks of the chat window).
  bool SendChatMessageCmd(const std::string& message) const;
  bool SendEmojiCmd(int emojiId) const;

  // Client: the senders seen so far, by the network id of their player objects.
  const std::map<std::uint32_t, ChatPlayerData>& chatPlayersData() const { return chatPlayersData_; }

  const net::RemoteCallTable& remoteCalls() const override;

 protected:
  // Hands itself to the table beside it.
  void Awake() override;
  // Becomes `instance` and calls the waiting handlers (unless it is another client's).
  void OnStartClient() override;

 private:
  // Server.
  void OnSendChatMessageCmd(const std::optional<std::string>& message, net::ClientConnection* sender);
  void OnSendEmojiCmd(int emojiId, net::ClientConnection* sender);
  // The sender's player object when it is a player of this table, else nullptr.
  TablePlayer* SenderAtThisTable(const net::ClientConnection* sender) const;

  // Client.
  void OnSendChatMessageRpc(const engine::Ref<net::NetworkObject>& sender, const std::optional<std::string>& message);
  void OnSendEmojiRpc(const engine::Ref<net::NetworkObject>& sender, int emojiId);
  // The record of the sender, made at his first item; nullptr when this client does not see a
  // player object behind the reference.
  const ChatPlayerData* SenderRecord(const engine::Ref<net::NetworkObject>& sender);

  static inline engine::Ref<ChatManager> instance_;
  static inline engine::OneShotEvent<ChatManager&> initiatedClient_;
  static inline bool otherClients_ = false;

  std::map<std::uint32_t, ChatPlayerData> chatPlayersData_;
  ChatSendRate sendRate_;
};
