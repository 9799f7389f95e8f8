/*
 * Turns calls made on the wrong side into log lines; the server guard also tells its caller
 * whether to go on.
 */
#include "net/CallGuards.h"

#include <string>

#include "engine/Log.h"
#include "net/NetworkServer.h"

namespace net {

void CallGuards::CommandCalledOnClient(std::string_view commandName) {
  engine::Log::Error("Command " + std::string(commandName) + " called on client.");
}

void CallGuards::RpcCalledOnServer(std::string_view rpcName) { engine::Log::Error("RPC " + std::string(rpcName) + " called on server."); }

bool CallGuards::ServerActive(const CallSignature& method) {
  // Active() can be null, and a server object can exist without being active; the guard refuses
  // both.
  const NetworkServer* server = NetworkServer::Active();
  if (server != nullptr && server->active()) return true;
  engine::Log::Warning("[Server] function '" + std::string(method.text()) + "' called when server was not active");
  return false;
}

}  // namespace net
