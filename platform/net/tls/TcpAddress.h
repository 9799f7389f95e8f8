#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <asio/ip/tcp.hpp>

namespace net {

// Numeric IP addresses only (plus "localhost"): the backend stores the servers' IP addresses, and
// a name lookup would either block the frame loop or need a thread. An empty address is the
// IPv4 wildcard, for listening.
std::optional<asio::ip::tcp::endpoint> ParseTcpAddress(const std::string& address, std::uint16_t port);

// "ip:port", with IPv6 in brackets and IPv4-mapped IPv6 shown as IPv4.
std::string TcpAddressText(const asio::ip::tcp::endpoint& endpoint);

}  // namespace net
