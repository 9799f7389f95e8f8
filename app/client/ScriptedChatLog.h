#pragma once

#include <functional>
#include <string>

#include "Chat/ChatSubscription.h"

// The scripted client's view of the table chat: one line per item that reaches this client,
// "chat NICKNAME: TEXT" or "chat-emoji NICKNAME N". Texts come from other users, so control
// characters are printed as spaces and never break the one-line-per-event output.
class ScriptedChatLog {
 public:
  explicit ScriptedChatLog(std::function<void(const std::string&)> print) : print_(std::move(print)) {}
  ScriptedChatLog(const ScriptedChatLog&) = delete;
  ScriptedChatLog& operator=(const ScriptedChatLog&) = delete;

  // Listens to this client's current chat, once per chat; call it once a frame.
  void Follow();

  static std::string OneLine(const std::string& text);

 private:
  std::function<void(const std::string&)> print_;
  ChatSubscription subscription_{
      [this](const ChatPlayerData& sender, const std::string& text, auto) { print_("chat " + OneLine(sender.nickname) + ": " + OneLine(text)); },
      [this](const ChatPlayerData& sender, int emoji, auto) { print_("chat-emoji " + OneLine(sender.nickname) + " " + std::to_string(emoji)); }};
};
