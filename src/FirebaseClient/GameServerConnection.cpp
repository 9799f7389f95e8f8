#include "FirebaseClient/GameServerConnection.h"

#include <cstdint>

#include "FirebaseClient/FirebaseObjects.h"

std::optional<ClientConnectionArgs> GameServerConnection::ArgsFor(const std::string& tableId, const backend::Document& serverDocument,
                                                                  std::string& error) {
  const auto server = serverDocument.ToRecord<GameServerData>();
  if (!server) {
    error = "Server data not found: " + serverDocument.id();
    return std::nullopt;
  }
  const auto port = static_cast<std::uint16_t>(static_cast<std::uint32_t>(server->Port) & 0xFFFFu);
  if (port == 0) {
    error = "Server data has no port: " + serverDocument.id();
    return std::nullopt;
  }
  return ClientConnectionArgs(tableId, server->IpAddress, port, serverDocument.FieldAs<std::string>("CertSha256").value_or(""));
}
