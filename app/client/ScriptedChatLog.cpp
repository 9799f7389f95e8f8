/*
 * Follows the current chat and flattens its text to single lines.
 */
#include "ScriptedChatLog.h"

void ScriptedChatLog::Follow() {
  ChatManager* current = ChatManager::instance();
  if (current != nullptr && subscription_.chat() != current) subscription_.Attach(*current);
}

std::string ScriptedChatLog::OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    // Without the cast, UTF-8 bytes from 0x80 up could be negative and turn into spaces.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}
