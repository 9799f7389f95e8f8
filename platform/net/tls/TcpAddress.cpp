#include "net/tls/TcpAddress.h"

namespace net {

std::optional<asio::ip::tcp::endpoint> ParseTcpAddress(const std::string& address, std::uint16_t port) {
  if (address.empty()) return asio::ip::tcp::endpoint(asio::ip::address_v4::any(), port);
  if (address == "localhost") return asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port);
  asio::error_code error;
  const asio::ip::address ip = asio::ip::make_address(address, error);
  if (error) return std::nullopt;
  return asio::ip::tcp::endpoint(ip, port);
}

std::string TcpAddressText(const asio::ip::tcp::endpoint& endpoint) {
  asio::ip::address ip = endpoint.address();
  if (ip.is_v6() && ip.to_v6().is_v4_mapped()) ip = asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
  std::string text;
  if (ip.is_v6()) text.push_back('[');
  text.append(ip.to_string());
  if (ip.is_v6()) text.push_back(']');
  text.push_back(':');
  text.append(std::to_string(endpoint.port()));
  return text;
}

}  // namespace net
