#pragma once

#include <chrono>
#include <cstdint>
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
  // connection pins. Nothing, with the reason in `error`, when the document does not exist,
  // gives port 0 or no fingerprint, or names no server whose lease is live at `now` (a server
  // that stopped or died: a connection could only wait for its time-out).
  static std::optional<ClientConnectionArgs> ArgsFor(const std::string& tableId, const backend::Document& serverDocument,
                                                     std::chrono::system_clock::time_point now, std::string& error);

  // How every join that cannot reach its table server says so: with the address it tried.
  static std::string CannotConnect(const std::string& address, std::uint16_t port, const std::string& why);
};
