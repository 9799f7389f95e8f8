#pragma once

#include <string_view>

#include "net/CallSignature.h"

namespace net {

// The log lines of misrouted calls and of server-only code outside the server, one helper each.
class CallGuards {
 public:
  // "Command RaiseCmd called on client." at error level.
  static void CommandCalledOnClient(std::string_view commandName);
  // "RPC GiveCardsRpc called on server." at error level.
  static void RpcCalledOnServer(std::string_view rpcName);
  // The guard at the top of a server-only method, given the method's signature from its call
  // table: true when this process's server is active; otherwise logs "[Server] function
  // '<signature text>' called when server was not active" as a warning and returns false, and
  // the method does nothing.
  static bool ServerActive(const CallSignature& method);
};

}  // namespace net
