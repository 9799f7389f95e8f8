/*
 * Writes and reads the bodies of the four network messages, field by field. Each Read takes the
 * fields in the order its Write put them, so both must change together or the two ends will
 * misread each other.
 */
#include "Networking/NetworkMessages.h"

void net::Serializer<DisconnectMessage>::Write(net::NetworkWriter& writer, const DisconnectMessage& message) {
  net::Write(writer, message.reason);
}
bool net::Serializer<DisconnectMessage>::Read(net::NetworkReader& reader, DisconnectMessage& message) {
  return net::Read(reader, message.reason);
}

void net::Serializer<ManualDisconnectMessage>::Write(net::NetworkWriter&, const ManualDisconnectMessage&) {}
// There is no body to read, so success depends on the state of the reader alone.
bool net::Serializer<ManualDisconnectMessage>::Read(net::NetworkReader& reader, ManualDisconnectMessage&) { return reader.ok(); }

void net::Serializer<AuthRequestMessage>::Write(net::NetworkWriter& writer, const AuthRequestMessage& message) {
  net::Write(writer, message.idToken);
  net::Write(writer, message.tableID);
  net::Write(writer, message.nickname);
  net::Write(writer, message.avatarId);
  net::Write(writer, message.testCode);
}
bool net::Serializer<AuthRequestMessage>::Read(net::NetworkReader& reader, AuthRequestMessage& message) {
  // Reading stops at the first field that fails; the fields after it keep their previous values.
  return net::Read(reader, message.idToken) && net::Read(reader, message.tableID) && net::Read(reader, message.nickname) &&
         net::Read(reader, message.avatarId) && net::Read(reader, message.testCode);
}

// All three fields are sent in either case: a refusal carries game mode None, an acceptance
// carries reason Silent.
void net::Serializer<AuthResponseMessage>::Write(net::NetworkWriter& writer, const AuthResponseMessage& message) {
  net::Write(writer, message.success);
  net::Write(writer, message.disconnectReason);
  net::Write(writer, message.gameMode);
}
bool net::Serializer<AuthResponseMessage>::Read(net::NetworkReader& reader, AuthResponseMessage& message) {
  return net::Read(reader, message.success) && net::Read(reader, message.disconnectReason) && net::Read(reader, message.gameMode);
}
