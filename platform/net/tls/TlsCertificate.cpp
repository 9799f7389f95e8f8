#include "net/tls/TlsCertificate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "net/tls/OpenSslError.h"

namespace net {

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Refuses encrypted keys instead of letting OpenSSL prompt on the terminal.
int NoPassphrase(char*, int, int, void*) { return -1; }

BioPtr OpenForReading(const std::string& path, const char* what, std::string& error) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) {
    const int code = errno;
    ERR_clear_error();
    error = std::string("cannot open ") + what + " file '" + path + "': " + std::strerror(code);
  }
  return bio;
}

// Creates (or truncates) `path` with exactly `mode` and lets `write` fill it.
bool WriteFile(const std::string& path, mode_t mode, const char* what, const std::function<bool(BIO&)>& write,
               std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0 || ::fchmod(fd, mode) != 0) {
    error = std::string("cannot write ") + what + " file '" + path + "': " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  BioPtr bio(BIO_new_fd(fd, BIO_CLOSE));
  if (!bio) {
    ::close(fd);
    error = std::string("cannot write ") + what + " file '" + path + "': " + TakeOpenSslError();
    return false;
  }
  if (!write(*bio) || BIO_flush(bio.get()) != 1) {
    error = std::string("cannot write ") + what + " file '" + path + "': " + TakeOpenSslError();
    return false;
  }
  return true;
}

bool AddExtension(X509& certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, &certificate, &certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  const bool added = X509_add_ext(&certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

bool SetRandomSerial(X509& certificate) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
  bytes[0] &= 0x7f;  // a positive serial
  BIGNUM* serial = BN_bin2bn(bytes, sizeof bytes, nullptr);
  const bool set = serial && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(&certificate));
  BN_free(serial);
  return set;
}

}  // namespace

void TlsCertificate::CertificateFree::operator()(X509* certificate) const { X509_free(certificate); }
void TlsCertificate::KeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

TlsCertificate::TlsCertificate(CertificatePtr certificate, std::vector<CertificatePtr> chain, KeyPtr key)
    : certificate_(std::move(certificate)),
      chain_(std::move(chain)),
      key_(std::move(key)),
      fingerprint_(FingerprintOf(*certificate_)) {}

std::optional<TlsCertificate> TlsCertificate::GenerateSelfSigned(const SelfSigned& request, std::string& error) {
  if (request.commonName.empty()) {
    error = "a generated certificate needs a common name";
    return std::nullopt;
  }
  KeyPtr key(EVP_EC_gen("P-256"));
  CertificatePtr certificate(X509_new());
  if (!key || !certificate) {
    error = "cannot generate a key pair: " + TakeOpenSslError();
    return std::nullopt;
  }
  const std::time_t issued = std::chrono::system_clock::to_time_t(request.issuedAt);
  const long validSeconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(request.validity).count());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  const bool built =
      X509_set_version(certificate.get(), X509_VERSION_3) == 1 && SetRandomSerial(*certificate) &&
      ASN1_TIME_set(X509_getm_notBefore(certificate.get()), issued) != nullptr &&
      ASN1_TIME_adj(X509_getm_notAfter(certificate.get()), issued, static_cast<int>(validSeconds / 86400),
                    validSeconds % 86400) != nullptr &&
      X509_set_pubkey(certificate.get(), key.get()) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0) == 1 &&
      X509_set_issuer_name(certificate.get(), name) == 1 &&
      AddExtension(*certificate, NID_basic_constraints, "critical,CA:FALSE") &&
      AddExtension(*certificate, NID_key_usage, "critical,digitalSignature") &&
      AddExtension(*certificate, NID_ext_key_usage, "serverAuth") &&
      X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
  if (!built) {
    error = "cannot build a self-signed certificate: " + TakeOpenSslError();
    return std::nullopt;
  }
  return TlsCertificate(std::move(certificate), {}, std::move(key));
}

std::optional<TlsCertificate> TlsCertificate::LoadPemFiles(const std::string& certificateFile,
                                                           const std::string& privateKeyFile, std::string& error) {
  BioPtr certificateBio = OpenForReading(certificateFile, "certificate", error);
  if (!certificateBio) return std::nullopt;
  CertificatePtr certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, NoPassphrase, nullptr));
  if (!certificate) {
    error = "no certificate in '" + certificateFile + "': " + TakeOpenSslError();
    return std::nullopt;
  }
  std::vector<CertificatePtr> chain;
  while (X509* next = PEM_read_bio_X509(certificateBio.get(), nullptr, NoPassphrase, nullptr)) chain.emplace_back(next);
  ERR_clear_error();  // the end of the file reads as an error

  BioPtr keyBio = OpenForReading(privateKeyFile, "private key", error);
  if (!keyBio) return std::nullopt;
  KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, NoPassphrase, nullptr));
  if (!key) {
    error = "no usable private key in '" + privateKeyFile + "' (it must be PEM and unencrypted): " + TakeOpenSslError();
    return std::nullopt;
  }
  if (X509_check_private_key(certificate.get(), key.get()) != 1) {
    ERR_clear_error();
    error = "the private key in '" + privateKeyFile + "' does not belong to the certificate in '" + certificateFile + "'";
    return std::nullopt;
  }
  return TlsCertificate(std::move(certificate), std::move(chain), std::move(key));
}

bool TlsCertificate::WritePemFiles(const std::string& certificateFile, const std::string& privateKeyFile,
                                   std::string& error) const {
  const auto writeCertificates = [this](BIO& bio) {
    if (PEM_write_bio_X509(&bio, certificate_.get()) != 1) return false;
    for (const CertificatePtr& link : chain_) {
      if (PEM_write_bio_X509(&bio, link.get()) != 1) return false;
    }
    return true;
  };
  const auto writeKey = [this](BIO& bio) {
    return PEM_write_bio_PrivateKey(&bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  };
  return WriteFile(certificateFile, 0644, "certificate", writeCertificates, error) &&
         WriteFile(privateKeyFile, 0600, "private key", writeKey, error);
}

std::string TlsCertificate::FingerprintOf(const X509& certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(&certificate, EVP_sha256(), digest, &length) != 1) {
    ERR_clear_error();
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0f]);
  }
  return text;
}

bool TlsCertificate::Install(SSL_CTX& context, std::string& error) const {
  bool installed = SSL_CTX_use_certificate(&context, certificate_.get()) == 1;
  for (const CertificatePtr& link : chain_) installed = installed && SSL_CTX_add1_chain_cert(&context, link.get()) == 1;
  installed = installed && SSL_CTX_use_PrivateKey(&context, key_.get()) == 1 && SSL_CTX_check_private_key(&context) == 1;
  if (!installed) error = "the TLS context refused the certificate: " + TakeOpenSslError();
  return installed;
}

}  // namespace net
