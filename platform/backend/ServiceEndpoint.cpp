/*
 * Turns an address and its trust settings into a checked ServiceEndpoint, or an InvalidArgument
 * error saying what is wrong. The URL is cut into host and port first, then the fingerprint is
 * normalised, and last comes the rule that a pin or a CA file must be given. When both are given
 * both are kept, and ServiceTls goes by the pin.
 */
#include "backend/ServiceEndpoint.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace backend {

Result<ServiceEndpoint> ServiceEndpoint::Parse(const std::string& url, const std::string& certificateSha256, const std::string& caFile) {
  const auto bad = [&](const std::string& why) { return MakeError(ErrorCode::InvalidArgument, "the backend address " + url + " " + why); };
  const std::string scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return bad("must begin with https://");
  std::string rest = url.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  // The last colon parts host from port, as an IPv6 host has colons of its own: "[::1]:8443" gives
  // "[::1]", unbracketed below to "::1", and port "8443". Without a port, "[::1]" leaves "1]",
  // which the port check refuses.
  const auto colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) return bad("needs a host and a port (https://HOST:PORT)");
  ServiceEndpoint endpoint;
  endpoint.host = rest.substr(0, colon);
  if (endpoint.host.front() == '[' && endpoint.host.back() == ']') endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
  const std::string port = rest.substr(colon + 1);
  unsigned value = 0;
  const auto parsed = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit without an error, so the end pointer must be checked
  // too, or "8443x" would pass as 8443.
  if (port.empty() || parsed.ec != std::errc() || parsed.ptr != port.data() + port.size() || value == 0 || value > 65535) {
    return bad("has no valid port");
  }
  endpoint.port = static_cast<std::uint16_t>(value);
  std::string pin = certificateSha256;
  // "AB:CD" becomes "abcd": later comparisons are plain string equality, so the pin needs one
  // spelling.
  pin.erase(std::remove(pin.begin(), pin.end(), ':'), pin.end());
  std::transform(pin.begin(), pin.end(), pin.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!pin.empty() && (pin.size() != 64 || !std::all_of(pin.begin(), pin.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))) {
    return MakeError(ErrorCode::InvalidArgument, "the certificate fingerprint must be 64 hex digits (SHA-256)");
  }
  if (pin.empty() && caFile.empty()) {
    return MakeError(ErrorCode::InvalidArgument, "the backend's certificate needs a pinned SHA-256 fingerprint or a CA file");
  }
  endpoint.certificateSha256 = pin;
  endpoint.caFile = caFile;
  return endpoint;
}

}  // namespace backend
