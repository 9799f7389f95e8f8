/*
 * Moves a view between waiting for a chat, listening to one and neither.
 */
#include "Chat/ChatSubscription.h"

void ChatSubscription::WaitForChat() {
  ChatManager::ChatManagerInitiatedClient::Remove(waitingToken_);
  waitingToken_ = ChatManager::ChatManagerInitiatedClient::Add([this](ChatManager& chat) {
    // With a chat already running this runs inside Add, which then returns 0 too, so no stale
    // token remains.
    waitingToken_ = 0;
    Attach(chat);
  });
}

void ChatSubscription::Attach(ChatManager& chat) {
  // Leaving first keeps a repeated Attach from doubling the handlers.
  Detach();
  chat_ = &chat;
  messageToken_ = chat.OnMessageReceivedClient.Add(onMessage_);
  emojiToken_ = chat.OnEmojiReceivedClient.Add(onEmoji_);
}

void ChatSubscription::End() {
  ChatManager::ChatManagerInitiatedClient::Remove(waitingToken_);
  waitingToken_ = 0;
  Detach();
}

void ChatSubscription::Detach() {
  if (ChatManager* chat = chat_.get()) {
    chat->OnMessageReceivedClient.Remove(messageToken_);
    chat->OnEmojiReceivedClient.Remove(emojiToken_);
  }
  chat_.Reset();
}
