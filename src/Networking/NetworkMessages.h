#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/DisconnectReason.h"
#include "Core/TableGameMode.h"
#include "Networking/NetworkSerializers.h"
#include "net/NetworkMessage.h"
#include "net/StableHash.h"

// The system's four network messages, with their ids and layouts (fields in declaration order
// with their encodings; strings may be missing). FirebaseAuthenticator names the two handshake
// messages as its nested AuthRequestMessage and AuthResponseMessage, whose ids hash those
// nested names.

// Server to client, before a user is removed; accepted only by an authenticated client.
struct DisconnectMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("DisconnectMessage");
  DisconnectReason reason = DisconnectReason::Silent;
  friend bool operator==(const DisconnectMessage&, const DisconnectMessage&) = default;
};

// Client to server when the user leaves a table: the id alone; accepted only from an
// authenticated connection.
struct ManualDisconnectMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("ManualDisconnectMessage");
  friend bool operator==(const ManualDisconnectMessage&, const ManualDisconnectMessage&) = default;
};

// Client to server: the handshake request; accepted before authentication.
struct AuthRequestMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("FirebaseAuthenticator+AuthRequestMessage");
  std::optional<std::string> idToken;
  std::optional<std::string> tableID;
  std::optional<std::string> nickname;
  int avatarId = 0;
  std::optional<std::string> testCode;
  friend bool operator==(const AuthRequestMessage&, const AuthRequestMessage&) = default;
};

// Server to client: the handshake answer; accepted before authentication.
struct AuthResponseMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("FirebaseAuthenticator+AuthResponseMessage");
  bool success = false;
  DisconnectReason disconnectReason = DisconnectReason::Silent;
  TableGameMode gameMode = TableGameMode::None;
  friend bool operator==(const AuthResponseMessage&, const AuthResponseMessage&) = default;
};

template <>
struct net::Serializer<DisconnectMessage> {
  static void Write(net::NetworkWriter& writer, const DisconnectMessage& message);
  static bool Read(net::NetworkReader& reader, DisconnectMessage& message);
};
template <>
struct net::Serializer<ManualDisconnectMessage> {
  static void Write(net::NetworkWriter& writer, const ManualDisconnectMessage& message);
  static bool Read(net::NetworkReader& reader, ManualDisconnectMessage& message);
};
template <>
struct net::Serializer<AuthRequestMessage> {
  static void Write(net::NetworkWriter& writer, const AuthRequestMessage& message);
  static bool Read(net::NetworkReader& reader, AuthRequestMessage& message);
};
template <>
struct net::Serializer<AuthResponseMessage> {
  static void Write(net::NetworkWriter& writer, const AuthResponseMessage& message);
  static bool Read(net::NetworkReader& reader, AuthResponseMessage& message);
};
