#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/CallSignature.h"
#include "net/NetworkReader.h"
#include "net/Serializer.h"

namespace net {

class NetworkedComponent;
class ClientConnection;

enum class CallKind : std::uint8_t { Command, Rpc };

// The commands and remote calls of one networked class (its bases' included), keyed by wire
// id. A class builds its table once, on first use, and returns it from remoteCalls():
//
//   const net::RemoteCallTable& PokerTablePlayer::remoteCalls() const {
//     static const net::RemoteCallTable table(TablePlayer::remoteCalls(), {
//         net::RemoteCallTable::Bind<&PokerTablePlayer::OnRaiseCmd>(kRaiseCmd),
//         net::RemoteCallTable::Bind<&PokerTablePlayer::OnActionTakenRpc>(kActionTakenRpc),
//     });
//     return table;
//   }
//
// A handler takes the call's arguments in order; a command handler may take one more,
// trailing parameter, `net::ClientConnection*` or `&`, which receives the connection
// the command came from. Because a call is looked up in the table of the class object it was
// addressed to, a call id that does not belong to that class finds nothing.
class RemoteCallTable {
 public:
  // Reads the arguments from the payload and runs the handler on `target`; false when the
  // payload does not read completely (the handler is then not run).
  using Invoker = bool (*)(NetworkedComponent& target, NetworkReader& payload, ClientConnection* sender);

  struct Entry {
    std::uint16_t wireId;
    CallKind kind;
    CommandAuthority authority;
    std::string_view name;
    Invoker invoke;
  };

  RemoteCallTable() = default;
  RemoteCallTable(std::initializer_list<Entry> entries) { Add(entries); }
  RemoteCallTable(const RemoteCallTable& base, std::initializer_list<Entry> entries) : entries_(base.entries_) { Add(entries); }

  const Entry* Find(std::uint16_t wireId) const {
    for (const Entry& entry : entries_) {
      if (entry.wireId == wireId) return &entry;
    }
    return nullptr;
  }
  const std::vector<Entry>& entries() const { return entries_; }

  template <auto Handler, class... Args>
  static Entry Bind(const Command<Args...>& call) {
    return Entry{call.signature.wireId(), CallKind::Command, call.authority, call.signature.name(), &Invoke<Handler, true, Args...>};
  }
  template <auto Handler, class... Args>
  static Entry Bind(const Rpc<Args...>& call) {
    return Entry{call.signature.wireId(), CallKind::Rpc, CommandAuthority::AnyObserver, call.signature.name(), &Invoke<Handler, false, Args...>};
  }

 private:
  // Logs and skips an entry whose wire id is already taken.
  void Add(std::initializer_list<Entry> entries);

  template <class T>
  static constexpr bool kIsSender = std::is_same_v<std::remove_cvref_t<T>, ClientConnection*> ||
                                    std::is_same_v<std::remove_cvref_t<T>, ClientConnection>;

  template <class Method>
  struct MethodTraits;
  template <class C, class... P>
  struct MethodTraits<void (C::*)(P...)> {
    using Class = C;
    using Params = std::tuple<P...>;
  };

  template <class Params>
  struct EndsWithSender : std::false_type {};
  template <class... P>
    requires(sizeof...(P) > 0)
  struct EndsWithSender<std::tuple<P...>>
      : std::bool_constant<kIsSender<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>> {};

  // The handler's parameters without a trailing sender parameter.
  template <class Params, class Indexes>
  struct Leading;
  template <class Params, std::size_t... I>
  struct Leading<Params, std::index_sequence<I...>> {
    using type = std::tuple<std::remove_cvref_t<std::tuple_element_t<I, Params>>...>;
  };

  template <auto Handler, bool IsCommand, class... Args>
  static bool Invoke(NetworkedComponent& target, NetworkReader& payload, ClientConnection* sender) {
    using Traits = MethodTraits<decltype(Handler)>;
    using Params = typename Traits::Params;
    constexpr std::size_t kParamCount = std::tuple_size_v<Params>;
    constexpr bool kTakesSender = EndsWithSender<Params>::value;
    static_assert(IsCommand || !kTakesSender, "a remote call handler cannot take the sending connection");
    using Wire = typename Leading<Params, std::make_index_sequence<kParamCount - (kTakesSender ? 1 : 0)>>::type;
    static_assert(std::is_same_v<Wire, std::tuple<Args...>>, "the handler's parameters must be the call's arguments");
    static_assert(std::is_base_of_v<NetworkedComponent, typename Traits::Class>, "handlers are members of networked classes");

    std::tuple<Args...> arguments{};
    const bool read = std::apply([&payload](Args&... values) { return (net::Read(payload, values) && ... && true); }, arguments);
    if (!read || !payload.ExpectEnd()) return false;
    auto& self = static_cast<typename Traits::Class&>(target);
    std::apply(
        [&](Args&... values) {
          if constexpr (kTakesSender) {
            using SenderParam = std::tuple_element_t<kParamCount - 1, Params>;
            if constexpr (std::is_pointer_v<std::remove_cvref_t<SenderParam>>) {
              (self.*Handler)(values..., sender);
            } else if (sender != nullptr) {
              (self.*Handler)(values..., *sender);
            }
          } else {
            (self.*Handler)(values...);
          }
        },
        arguments);
    return true;
  }

  std::vector<Entry> entries_;
};

}  // namespace net
