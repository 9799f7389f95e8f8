/*
 * Stores the connection arguments by moving the strings into the members; the constructor without
 * a fingerprint delegates to the full one, so serverCertSha256 is then empty.
 */
#include "Core/ClientConnectionArgs.h"

#include <utility>

ClientConnectionArgs::ClientConnectionArgs(std::string tableId, std::string serverIp, std::uint16_t serverPort)
    : ClientConnectionArgs(std::move(tableId), std::move(serverIp), serverPort, std::string()) {}

ClientConnectionArgs::ClientConnectionArgs(std::string tableId, std::string serverIp, std::uint16_t serverPort,
                                           std::string serverCertSha256)
    : tableId(std::move(tableId)), serverIp(std::move(serverIp)), serverPort(serverPort), serverCertSha256(std::move(serverCertSha256)) {}
