#pragma once

#include <optional>
#include <string>

namespace backend {

// A service credential: "<id>.<secret>", made by the operator's tool from the CSPRNG. The
// service keeps the id with the secret's hash only; the caller keeps the whole text in a file
// readable by its owner.
struct ServiceCredential {
  std::string id;
  std::string secret;

  static ServiceCredential New();
  static std::optional<ServiceCredential> Parse(const std::string& text);
  std::string ToString() const { return id + "." + secret; }
  // BLAKE2b-256 of the secret as hex: what the service stores and compares (in constant time).
  std::string SecretHash() const;
  static bool HashesEqual(const std::string& a, const std::string& b);
  // Writes the text to a new file readable by its owner only; false (with why) when the file
  // exists or cannot be made.
  static bool WriteNewFile(const std::string& path, const std::string& text, std::string& error);
};

}  // namespace backend
