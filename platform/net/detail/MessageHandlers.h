#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/Log.h"
#include "net/NetworkMessage.h"
#include "net/ProtocolMessages.h"
#include "net/NetworkReader.h"

namespace net {

// One side's table of message handlers, keyed by message id. A handler may require that the
// connection has authenticated. Dispatch reads the id and the whole message before it calls
// the handler: a handler only ever sees a message that read completely, with nothing left over.
template <class ConnectionType>
class MessageHandlers {
 public:
  enum class Result { Handled, UnknownId, Unauthenticated, ReadFailed };

  template <NetworkMessage T>
  void Register(std::function<void(ConnectionType&, const T&)> handler, bool requireAuthentication) {
    auto read = [handler = std::move(handler)](ConnectionType& connection, NetworkReader& reader) {
      T message{};
      if (!Serializer<T>::Read(reader, message) || !reader.ExpectEnd()) return false;
      handler(connection, message);
      return true;
    };
    entries_[T::kMessageId] = Entry{requireAuthentication, std::make_shared<const Reader>(std::move(read))};
  }
  // For handlers of the system's messages: a message id the package uses itself is refused
  // (with an error) and its handler is not registered.
  template <NetworkMessage T>
  bool RegisterUser(std::function<void(ConnectionType&, const T&)> handler, bool requireAuthentication) {
    if (IsProtocolMessageId(T::kMessageId)) {
      LogReserved(T::kMessageId);
      return false;
    }
    Register<T>(std::move(handler), requireAuthentication);
    return true;
  }
  template <NetworkMessage T>
  void UnregisterUser() {
    if (!IsProtocolMessageId(T::kMessageId)) entries_.erase(T::kMessageId);
  }
  bool Contains(std::uint16_t id) const { return entries_.contains(id); }

  // `authenticated` is the connection's state when the message arrived.
  Result Dispatch(ConnectionType& connection, bool authenticated, NetworkReader& reader) const {
    std::uint16_t id = 0;
    if (!reader.ReadUInt16(id)) return Result::ReadFailed;
    const auto it = entries_.find(id);
    if (it == entries_.end()) return Result::UnknownId;
    if (it->second.requireAuthentication && !authenticated) return Result::Unauthenticated;
    // The handler may unregister itself; keep it alive while it runs.
    const std::shared_ptr<const Reader> read = it->second.read;
    return (*read)(connection, reader) ? Result::Handled : Result::ReadFailed;
  }

 private:
  static void LogReserved(std::uint16_t id) {
    engine::Log::Error("Message id " + std::to_string(id) + " is reserved by the networking package; the handler is not registered");
  }

  using Reader = std::function<bool(ConnectionType&, NetworkReader&)>;
  struct Entry {
    bool requireAuthentication = true;
    std::shared_ptr<const Reader> read;
  };
  std::unordered_map<std::uint16_t, Entry> entries_;
};

}  // namespace net
