/*
 * Passes a packed message on only if its writer is still ok, so a partly encoded one is never
 * sent.
 */
#include "net/detail/Connection.h"

#include <string>

#include "engine/Log.h"

namespace net {

bool Connection::SendPacked(const NetworkWriter& writer, std::uint16_t messageId) {
  if (!writer.ok()) {
    engine::Log::Error("Message " + std::to_string(messageId) + " was not sent: a field could not be encoded");
    return false;
  }
  return SendBytes(writer.data());
}

}  // namespace net
