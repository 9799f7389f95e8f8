#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The table that the client is to join next: written by the lobby once it has read
// the table's game server record, read when the network manager starts.
class ClientConnectionArgs {
 public:
  ClientConnectionArgs(std::string tableId, std::string serverIp, std::uint16_t serverPort);
  // With the fingerprint the game server record publishes (CertSha256), which the client pins.
  ClientConnectionArgs(std::string tableId, std::string serverIp, std::uint16_t serverPort, std::string serverCertSha256);

  // The arguments of the next table connection: null until the lobby first sets it; never
  // cleared. Main thread only.
  static inline std::shared_ptr<ClientConnectionArgs> current;

  std::string tableId;        // the table's document id
  std::string serverIp;       // IP address of the game server that hosts the table
  std::uint16_t serverPort;   // that server's port
  // SHA-256 of the server's certificate (64 hex digits); the client connects to no server
  // without it.
  std::string serverCertSha256;
};
