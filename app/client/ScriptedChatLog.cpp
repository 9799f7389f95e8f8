#include "ScriptedChatLog.h"

#include "Chat/ChatManager.h"

ScriptedChatLog::~ScriptedChatLog() {
  if (ChatManager* chat = followed_.get()) {
    chat->OnMessageReceivedClient.Remove(messageToken_);
    chat->OnEmojiReceivedClient.Remove(emojiToken_);
  }
}

void ScriptedChatLog::Follow() {
  ChatManager* current = ChatManager::instance();
  if (current == nullptr || followed_.get() == current) return;
  followed_ = current;
  messageToken_ = current->OnMessageReceivedClient.Add([this](const ChatPlayerData& sender, const std::string& text, auto) {
    print_("chat " + OneLine(sender.nickname) + ": " + OneLine(text));
  });
  emojiToken_ = current->OnEmojiReceivedClient.Add(
      [this](const ChatPlayerData& sender, int emoji, auto) { print_("chat-emoji " + OneLine(sender.nickname) + " " + std::to_string(emoji)); });
}

std::string ScriptedChatLog::OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}
