#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Bytes as the wire tests write them: upper-case hex pairs separated by single spaces.
class HexBytes {
 public:
  static std::string Of(std::span<const std::uint8_t> bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      out << (i == 0 ? "" : " ") << std::uppercase;
      out.width(2);
      out.fill('0');
      out << std::hex << static_cast<int>(bytes[i]);
    }
    return out.str();
  }

  static std::vector<std::uint8_t> Parse(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
    return bytes;
  }
};

}  // namespace testsupport
