/*
 * Asks the server first, so a host process reads its server's clock directly; a server or client
 * that is set but not active is passed over.
 */
#include "net/NetworkClock.h"

#include "engine/Runtime.h"
#include "engine/Time.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace net {

double NetworkClock::time() {
  if (const NetworkServer* server = NetworkServer::Active(); server != nullptr && server->active()) return server->time();
  if (const NetworkClient* client = NetworkClient::Active(); client != nullptr && client->active()) return client->time();
  // Without an engine runtime the time is 0.
  return engine::Runtime::Exists() ? engine::Time::unscaledTime() : 0.0;
}

double NetworkClock::rtt() {
  const NetworkClient* client = NetworkClient::Active();
  return client != nullptr && client->active() ? client->rtt() : 0.0;
}

}  // namespace net
