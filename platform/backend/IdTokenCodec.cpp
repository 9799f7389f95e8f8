/*
 * Makes and checks signed ID tokens with libsodium. Sign encodes the claims as JSON in base64url,
 * signs that encoded text and joins the two parts with a dot. ReadClaims parses the first part
 * without looking at the signature, which yields the key id by which a caller can choose the
 * public key for HasValidSignature. Neither of the two compares the expiry time with the clock, so
 * that remains for the caller.
 */
#include "backend/IdTokenCodec.h"

#include <sodium.h>

#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "backend/Base64.h"
#include "backend/RandomIds.h"

namespace backend {

namespace {

Error Malformed() { return MakeError(ErrorCode::Unauthenticated, "the ID token is malformed"); }

// The two parts around the token's only dot, both non-empty; nothing for any other shape.
std::optional<std::pair<std::string_view, std::string_view>> SplitToken(std::string_view token) {
  // The size is checked first, so overlong text is refused before any decoding or parsing.
  if (token.size() > IdTokenCodec::kMaxTokenBytes) return std::nullopt;
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos || token.find('.', dot + 1) != std::string_view::npos) return std::nullopt;
  // Both views point into the caller's text and hold only as long as it lives.
  const std::string_view head = token.substr(0, dot);
  const std::string_view signature = token.substr(dot + 1);
  if (head.empty() || signature.empty()) return std::nullopt;
  return std::pair{head, signature};
}

}  // namespace

SigningKey IdTokenCodec::NewKey() {
  // libsodium writes the pair into buffers it is given, so both vectors are sized beforehand.
  SigningKey key{RandomIds::NewId(16), std::vector<unsigned char>(crypto_sign_PUBLICKEYBYTES), std::vector<unsigned char>(crypto_sign_SECRETKEYBYTES)};
  crypto_sign_keypair(key.publicKey.data(), key.secretKey.data());
  return key;
}

std::string IdTokenCodec::Sign(const TokenClaims& claims, const SigningKey& key) {
  const nlohmann::json payload{{"sub", claims.userId}, {"email", claims.email}, {"iat", claims.issuedAt}, {"exp", claims.expiresAt}, {"kid", key.keyId}};
  // dump throws when a claim is not valid UTF-8.
  const std::string text = payload.dump();
  const std::string head = Base64::Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), Base64::Alphabet::UrlNoPadding);
  unsigned char signature[crypto_sign_BYTES];
  // The signature covers the base64url text rather than the JSON, so a check works on the exact
  // bytes received and does not depend on how JSON is written out. Its 64 bytes become 86
  // characters without padding.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(head.data()), head.size(), key.secretKey.data());
  return head + "." + Base64::Encode(signature, sizeof signature, Base64::Alphabet::UrlNoPadding);
}

Result<TokenClaims> IdTokenCodec::ReadClaims(const std::string& token) {
  const auto parts = SplitToken(token);
  if (!parts) return Malformed();
  const auto payload = Base64::Decode(parts->first, Base64::Alphabet::UrlNoPadding);
  if (!payload) return Malformed();
  // The last argument turns exceptions off: bad JSON gives a discarded value, which the next line
  // refuses.
  const auto json = nlohmann::json::parse(payload->begin(), payload->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Malformed();
  auto text = [&](const char* key) { return json.contains(key) && json[key].is_string(); };
  // Accepts whole JSON numbers only, so 1.5 and "10" both make the token malformed.
  auto number = [&](const char* key) { return json.contains(key) && json[key].is_number_integer(); };
  if (!text("sub") || !text("email") || !text("kid") || !number("iat") || !number("exp")) return Malformed();
  return TokenClaims{json["sub"].get<std::string>(), json["email"].get<std::string>(), json["iat"].get<std::int64_t>(),
                     json["exp"].get<std::int64_t>(), json["kid"].get<std::string>()};
}

bool IdTokenCodec::HasValidSignature(const std::string& token, const std::vector<unsigned char>& publicKey) {
  const auto parts = SplitToken(token);
  // The verify call reads fixed lengths through bare pointers, so a key or signature of another
  // size must be refused before it.
  if (!parts || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
  const auto signature = Base64::Decode(parts->second, Base64::Alphabet::UrlNoPadding);
  if (!signature || signature->size() != crypto_sign_BYTES) return false;
  const std::string_view head = parts->first;
  return crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(head.data()), head.size(), publicKey.data()) == 0;
}

}  // namespace backend
