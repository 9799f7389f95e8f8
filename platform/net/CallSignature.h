#pragma once

#include <cstdint>
#include <string_view>

#include "net/StableHash.h"

namespace net {

// The wire identity of a command or remote call. Built at compile time from the call's
// signature text ("System.Void TablePlayer::JoinTableCmd(System.Int16)"), whose stable hash
// names the call and whose low 16 bits travel; or, where the signature cannot be written
// down, from the call's name and its known hash.
class CallSignature {
 public:
  consteval CallSignature(const char* signature) : text_(signature), name_(NameOf(text_)), hash_(StableHash::Of(text_)) {}
  consteval CallSignature(const char* name, std::uint32_t hash) : name_(name), hash_(hash) {}

  // The signature text; empty when the call was given by its hash.
  constexpr std::string_view text() const { return text_; }
  // The method name ("JoinTableCmd"), for log lines.
  constexpr std::string_view name() const { return name_; }
  constexpr std::uint32_t hash() const { return hash_; }
  constexpr std::uint16_t wireId() const { return StableHash::CallWireId(hash_); }

 private:
  // The text between "::" and "(".
  static constexpr std::string_view NameOf(std::string_view signature) {
    const std::size_t scope = signature.find("::");
    const std::size_t begin = scope == std::string_view::npos ? 0 : scope + 2;
    const std::size_t end = signature.find('(', begin);
    return signature.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
  }

  std::string_view text_;
  std::string_view name_;
  std::uint32_t hash_;
};

// Whether a command is accepted only from the connection that owns the object.
enum class CommandAuthority : std::uint8_t { Owner, AnyObserver };

// A client-to-server command with its argument types (a trailing sending-connection parameter
// of the handler is not an argument: the server fills it in).
template <class... Args>
struct Command {
  consteval Command(const char* signature, CommandAuthority authority = CommandAuthority::Owner)
      : signature(signature), authority(authority) {}
  consteval Command(const char* name, std::uint32_t hash, CommandAuthority authority)
      : signature(name, hash), authority(authority) {}

  CallSignature signature;
  CommandAuthority authority;
};

// A server-to-client remote call with its argument types; it reaches every client that
// observes the object, the owner included.
template <class... Args>
struct Rpc {
  consteval Rpc(const char* signature) : signature(signature) {}
  consteval Rpc(const char* name, std::uint32_t hash) : signature(name, hash) {}

  CallSignature signature;
};

}  // namespace net
