#include "backend/IdTokenCodec.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "backend/RandomIds.h"

namespace backend {

namespace {

constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string ToBase64(const unsigned char* bytes, std::size_t size) {
  std::string text(sodium_base64_encoded_len(size, kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64Variant);
  text.resize(text.find('\0'));
  return text;
}

bool FromBase64(const std::string& text, std::vector<unsigned char>& bytes) {
  bytes.assign(text.size(), 0);
  std::size_t size = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr, kBase64Variant) != 0) return false;
  bytes.resize(size);
  return true;
}

Error Malformed() { return MakeError(ErrorCode::Unauthenticated, "the ID token is malformed"); }

}  // namespace

SigningKey IdTokenCodec::NewKey() {
  SigningKey key{RandomIds::NewId(16), std::vector<unsigned char>(crypto_sign_PUBLICKEYBYTES), std::vector<unsigned char>(crypto_sign_SECRETKEYBYTES)};
  crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
  return key;
}

std::string IdTokenCodec::Sign(const TokenClaims& claims, const SigningKey& key) {
  const nlohmann::json payload{{"sub", claims.userId}, {"email", claims.email}, {"iat", claims.issuedAt}, {"exp", claims.expiresAt}, {"kid", key.keyId}};
  const std::string text = payload.dump();
  const std::string head = ToBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(head.data()), head.size(), key.secretKey.data());
  return head + "." + ToBase64(signature, sizeof signature);
}

Result<TokenClaims> IdTokenCodec::ReadClaims(const std::string& token) {
  if (token.size() > kMaxTokenBytes) return Malformed();
  const std::size_t dot = token.find('.');
  if (dot == std::string::npos || token.find('.', dot + 1) != std::string::npos) return Malformed();
  std::vector<unsigned char> payload;
  if (!FromBase64(token.substr(0, dot), payload)) return Malformed();
  const auto json = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Malformed();
  auto text = [&](const char* key) { return json.contains(key) && json[key].is_string(); };
  auto number = [&](const char* key) { return json.contains(key) && json[key].is_number_integer(); };
  if (!text("sub") || !text("email") || !text("kid") || !number("iat") || !number("exp")) return Malformed();
  return TokenClaims{json["sub"].get<std::string>(), json["email"].get<std::string>(), json["iat"].get<std::int64_t>(),
                     json["exp"].get<std::int64_t>(), json["kid"].get<std::string>()};
}

bool IdTokenCodec::HasValidSignature(const std::string& token, const std::vector<unsigned char>& publicKey) {
  const std::size_t dot = token.find('.');
  if (dot == std::string::npos || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
  std::vector<unsigned char> signature;
  if (!FromBase64(token.substr(dot + 1), signature) || signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(token.data()), dot, publicKey.data()) == 0;
}

}  // namespace backend
