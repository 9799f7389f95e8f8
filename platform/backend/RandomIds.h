#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace backend {

// Unguessable identifiers and secrets from libsodium's CSPRNG.
class RandomIds {
 public:
  // `length` characters of [0-9A-Za-z], uniformly drawn.
  static std::string NewId(std::size_t length = 20);
  static std::vector<unsigned char> Bytes(std::size_t count);
  // A GUID text ("3f2a...-...") of 128 random bits, version 4.
  static std::string NewGuid();
};

}  // namespace backend
