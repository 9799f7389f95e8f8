/*
 * Carries chat items from one client through the server to the clients of a table. A send becomes
 * a command; its server handler finds the player behind the connection, applies the checks and the
 * send rate, and sends an RPC. The client handler of that RPC finds or makes the sender's record
 * and raises the matching event. The running chat and the waiting handlers are static, so views
 * can find the chat without a reference to the table.
 */
#include "Chat/ChatManager.h"

#include "Chat/ChatText.h"
#include "Core/AuthenticationData.h"
#include "Networking/TableController.h"
#include "Networking/TableNetworkCalls.h"
#include "Networking/TablePlayer.h"
#include "engine/Time.h"
#include "net/ClientConnection.h"

engine::EventToken ChatManager::ChatManagerInitiatedClient::Add(std::function<void(ChatManager&)> handler) {
  if (ChatManager* running = instance_.get()) {
    handler(*running);
    return 0;
  }
  return initiatedClient_.Add(std::move(handler));
}

bool ChatManager::ChatManagerInitiatedClient::Remove(engine::EventToken token) { return initiatedClient_.Remove(token); }

void ChatManager::Awake() {
  if (TableController* table = GetComponent<TableController>()) table->chatManager_ = this;
}

void ChatManager::OnStartClient() {
  if (otherClients_) return;
  // Set before the waiting handlers run, so a handler that calls Add in its turn finds the chat
  // running and is served at once.
  instance_ = this;
  initiatedClient_.RunAll(*this);
}

bool ChatManager::SendChatMessageCmd(const std::string& message) const {
  // Wrapped in an optional to match the parameter type of the receiving handlers, which treat an
  // absent text as one to drop.
  return SendCommand(TableNetworkCalls::SendChatMessageCmd, std::optional<std::string>(message));
}

bool ChatManager::SendEmojiCmd(int emojiId) const { return SendCommand(TableNetworkCalls::SendEmojiCmd, emojiId); }

const net::RemoteCallTable& ChatManager::remoteCalls() const {
  // Built on first use and shared by all chats; it ties each call to the method that handles it.
  static const net::RemoteCallTable table{
      net::RemoteCallTable::Bind<&ChatManager::OnSendChatMessageCmd>(TableNetworkCalls::SendChatMessageCmd),
      net::RemoteCallTable::Bind<&ChatManager::OnSendEmojiCmd>(TableNetworkCalls::SendEmojiCmd),
      net::RemoteCallTable::Bind<&ChatManager::OnSendChatMessageRpc>(TableNetworkCalls::SendChatMessageRpc),
      net::RemoteCallTable::Bind<&ChatManager::OnSendEmojiRpc>(TableNetworkCalls::SendEmojiRpc),
  };
  return table;
}

TablePlayer* ChatManager::SenderAtThisTable(const net::ClientConnection* sender) const {
  // The player is taken from the connection, not from the arguments of the call, so a client
  // cannot name somebody else as the sender.
  if (sender == nullptr || sender->identity() == nullptr) return nullptr;
  TablePlayer* player = sender->identity()->GetComponent<TablePlayer>();
  const TableController* table = GetComponent<TableController>();
  if (player == nullptr || table == nullptr || player->tableController.get() != table) return nullptr;
  return player;
}

void ChatManager::OnSendChatMessageCmd(const std::optional<std::string>& message, net::ClientConnection* sender) {
  TablePlayer* player = SenderAtThisTable(sender);
  if (player == nullptr) return;
  // The server's own record of the user, not the player object's copy of the flag.
  const auto* user = sender->AuthenticationDataAs<AuthenticationData>();
  if (user == nullptr || user->isChatBlocked) return;
  if (!message || ChatText::IsBlank(*message) || ChatText::Utf16Length(*message) > kMaxMessageLength) return;
  // Taken last, so a text dropped by an earlier check costs no allowance. Texts and emoji draw on
  // the same one.
  if (!sendRate_.TryTake(*sender, TableController::Now())) return;
  SendRpc(TableNetworkCalls::SendChatMessageRpc, engine::Ref<net::NetworkObject>(player->networkObject()), message);
}

void ChatManager::OnSendEmojiCmd(int emojiId, net::ClientConnection* sender) {
  // A chat block stops texts only; an emoji number is checked by the views that show it.
  TablePlayer* player = SenderAtThisTable(sender);
  if (player == nullptr) return;
  if (!sendRate_.TryTake(*sender, TableController::Now())) return;
  SendRpc(TableNetworkCalls::SendEmojiRpc, engine::Ref<net::NetworkObject>(player->networkObject()), emojiId);
}

const ChatPlayerData* ChatManager::SenderRecord(const engine::Ref<net::NetworkObject>& sender) {
  if (!sender) return nullptr;
  const TablePlayer* player = sender->GetComponent<TablePlayer>();
  if (player == nullptr) return nullptr;
  // Network ids are never reused while a server runs, so a record never names a former sender.
  const auto [entry, made] = chatPlayersData_.try_emplace(player->netId(), player->isLocalPlayer(), player->netId(),
                                                          player->nickname.value().value_or(""), player->avatarIndex.value());
  // Map nodes stay in place, so the pointer survives later inserts. A known sender keeps his first
  // record, even after his nickname or avatar changes.
  return &entry->second;
}

void ChatManager::OnSendChatMessageRpc(const engine::Ref<net::NetworkObject>& sender, const std::optional<std::string>& message) {
  if (!message || ChatText::IsBlank(*message)) return;
  const ChatPlayerData* record = SenderRecord(sender);
  if (record == nullptr) return;
  // Cut here too, so handlers get at most 128 units whatever arrived.
  const std::string text(ChatText::CutToUnits(*message, kMaxMessageLength));
  if (!OnMessageReceivedClient.empty()) OnMessageReceivedClient.Raise(*record, text, engine::Time::UtcNow());
}

void ChatManager::OnSendEmojiRpc(const engine::Ref<net::NetworkObject>& sender, int emojiId) {
  // Looked up before the test for listeners, so the sender enters chatPlayersData even when nobody
  // listens.
  const ChatPlayerData* record = SenderRecord(sender);
  if (record == nullptr) return;
  if (!OnEmojiReceivedClient.empty()) OnEmojiReceivedClient.Raise(*record, emojiId, engine::Time::UtcNow());
}
