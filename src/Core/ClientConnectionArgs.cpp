#include "Core/ClientConnectionArgs.h"

#include <utility>

ClientConnectionArgs::ClientConnectionArgs(std::string tableId, std::string serverIp, std::uint16_t serverPort)
    : tableId(std::move(tableId)), serverIp(std::move(serverIp)), serverPort(serverPort) {}
