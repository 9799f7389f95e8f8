#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/types.h>

namespace net {

// A certificate with its private key, as a TLS server presents it. The key stays in memory and
// reaches a file only through WritePemFiles; no error text ever carries key material.
class TlsCertificate {
 public:
  struct SelfSigned {
    std::string commonName;
    std::chrono::hours validity{24 * 365};
    std::chrono::system_clock::time_point issuedAt;
  };

  // A fresh EC P-256 key and a certificate for it, signed by the key itself.
  static std::optional<TlsCertificate> GenerateSelfSigned(const SelfSigned& request, std::string& error);
  // PEM files: the certificate first (certificates after it are its chain) and an unencrypted key
  // that must belong to it.
  static std::optional<TlsCertificate> LoadPemFiles(const std::string& certificateFile,
                                                    const std::string& privateKeyFile, std::string& error);

  // Writes the certificate and its chain (mode 0644) and the private key (mode 0600) as PEM.
  bool WritePemFiles(const std::string& certificateFile, const std::string& privateKeyFile, std::string& error) const;

  // SHA-256 of the certificate's DER encoding as 64 lowercase hex digits: what a client pins.
  const std::string& fingerprint() const { return fingerprint_; }
  static std::string FingerprintOf(const X509& certificate);

  // Makes a TLS context present this certificate, its chain and its key.
  bool Install(SSL_CTX& context, std::string& error) const;

 private:
  struct CertificateFree {
    void operator()(X509* certificate) const;
  };
  struct KeyFree {
    void operator()(EVP_PKEY* key) const;
  };
  using CertificatePtr = std::unique_ptr<X509, CertificateFree>;
  using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

  TlsCertificate(CertificatePtr certificate, std::vector<CertificatePtr> chain, KeyPtr key);

  CertificatePtr certificate_;
  std::vector<CertificatePtr> chain_;
  KeyPtr key_;
  std::string fingerprint_;
};

}  // namespace net
