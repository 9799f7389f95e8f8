/*
 * Checks a server document step by step and builds connection arguments only when every step
 * passes. The order is record, port, lease, fingerprint; the first failure writes its reason to
 * the error text and ends the call. On success the error text is left as it was.
 */
#include "FirebaseClient/GameServerConnection.h"

#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/ServerLease.h"

std::optional<ClientConnectionArgs> GameServerConnection::ArgsFor(const std::string& tableId, const backend::Document& serverDocument,
                                                                  std::chrono::system_clock::time_point now, std::string& error) {
  const auto server = serverDocument.ToRecord<GameServerData>();
  if (!server) {
    error = "Server data not found: " + serverDocument.id();
    return std::nullopt;
  }
  // Going through unsigned keeps the low 16 bits of any stored number: 70000 becomes 4464, -1
  // becomes 65535, and 65536 becomes 0, which is refused below like a missing port.
  const auto port = static_cast<std::uint16_t>(static_cast<std::uint32_t>(server->Port) & 0xFFFFu);
  if (port == 0) {
    error = "Server data has no port: " + serverDocument.id();
    return std::nullopt;
  }
  // Checked after the port, because the message names the address and port that would have been
  // tried.
  if (!ServerLease::IsLive(*server, now)) {
    error = CannotConnect(server->IpAddress, port, "server " + serverDocument.id() + " is not running (its lease is not live)");
    return std::nullopt;
  }
  // Read from the document directly, since GameServerData has no such member; a missing field
  // becomes an empty text and is refused below.
  std::string fingerprint = serverDocument.FieldAs<std::string>("CertSha256").value_or("");
  // The connection trusts nothing but this pin.
  if (fingerprint.empty()) {
    error = "Server data has no certificate fingerprint: " + serverDocument.id();
    return std::nullopt;
  }
  return ClientConnectionArgs(tableId, server->IpAddress, port, std::move(fingerprint));
}

std::string GameServerConnection::CannotConnect(const std::string& address, std::uint16_t port, const std::string& why) {
  return "cannot connect to the table server at " + address + ":" + std::to_string(port) + ": " + why;
}
