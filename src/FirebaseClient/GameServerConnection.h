#pragma once

#include <optional>
#include <string>

#include "Core/ClientConnectionArgs.h"
#include "backend/Document.h"

// Turns a game server's record into the arguments of a table connection, as every join does
// (the lobby, the last-active-game offer and the scripted client).
class GameServerConnection {
 public:
  GameServerConnection() = delete;

  // The table's connection through the server document: its IpAddress, its Port taken as a
  // 16-bit number (the low 16 bits) and its certificate fingerprint CertSha256, which the
  // connection pins. Nothing, with the reason in `error`, when the document does not exist or
  // gives port 0.
  static std::optional<ClientConnectionArgs> ArgsFor(const std::string& tableId, const backend::Document& serverDocument, std::string& error);
};
