/*
 * Makes, reads back, hashes and stores a two-part secret text. New() draws both parts from
 * RandomIds, ToString() joins them with a dot and WriteNewFile() saves that text with a newline,
 * which Parse() strips again. SecretHash() and HashesEqual() work on the secret part alone, so a
 * check never needs the stored secret itself.
 */
#include "backend/ServiceCredential.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "backend/RandomIds.h"

namespace backend {

ServiceCredential ServiceCredential::New() { return ServiceCredential{RandomIds::NewId(16), RandomIds::NewId(43)}; }

std::optional<ServiceCredential> ServiceCredential::Parse(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' ')) trimmed.pop_back();
  // Splits at the first dot. In "abc.de.f" the second part is "de.f", which the letters-and-digits
  // test below then rejects, so an accepted text has exactly one dot.
  const auto dot = trimmed.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= trimmed.size() || trimmed.size() > 256) return std::nullopt;
  ServiceCredential credential{trimmed.substr(0, dot), trimmed.substr(dot + 1)};
  const auto plain = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
  };
  if (!plain(credential.id) || !plain(credential.secret)) return std::nullopt;
  return credential;
}

std::string ServiceCredential::SecretHash() const {
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

bool ServiceCredential::WriteNewFile(const std::string& path, const std::string& text, std::string& error) {
  // O_EXCL makes an existing path fail instead of being overwritten, and the mode is given at
  // creation so the file never exists with wider access.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string line = text + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) error = "cannot write " + path;
  return written;
}

bool ServiceCredential::HashesEqual(const std::string& a, const std::string& b) {
  // sodium_memcmp takes one length for both buffers, so the sizes must agree first.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace backend
