/*
 * Tests where a server's certificate comes from and what Start reports when it fails. The first
 * test has a server generate a pair and write it out, reads the certificate back through OpenSSL
 * alone, then starts another server from the same files and connects a client pinned to the same
 * fingerprint. The second test uses no fixture: it first puts good and broken files in a temporary
 * directory, then runs a table of settings, each of which must fail with a given message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "LoopbackPeers.h"
#include "TlsLoopbackFixture.h"
#include "net/tls/TlsCertificate.h"

namespace net::testing {
namespace {

using ::testing::HasSubstr;

// The mask drops the file type bits, so a regular file with mode 0100600 gives 0600. If stat
// fails, the zeroed struct gives 0, which matches neither mode the test expects.
unsigned FileMode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// The caller owns the result. It is null when the file cannot be opened or holds no PEM
// certificate, so check it before use.
std::unique_ptr<X509, X509Free> ReadCertificate(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  EXPECT_NE(file, nullptr) << path;
  if (!file) return nullptr;
  std::unique_ptr<X509, X509Free> certificate(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return certificate;
}

// SHA-256 over the DER bytes, computed apart from the code under test.
std::string DerSha256(X509& certificate) {
  // A null pointer here makes i2d_X509 allocate the buffer itself, which is why it is released
  // with OPENSSL_free below.
  unsigned char* der = nullptr;
  const int length = i2d_X509(&certificate, &der);
  unsigned char digest[32];
  unsigned int digestLength = 0;
  EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  std::string hex;
  // Two hex digits and the terminator. The zero padding in the format matters: byte 10 must give
  // "0a", or the text would be shorter than 64 characters.
  char pair[3];
  for (unsigned int i = 0; i < digestLength; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

TEST_F(TlsLoopbackTest, GeneratedPairIsWrittenOnRequestAndReloadsWithItsFingerprint) {
  TempDirectory directory;
  TlsServerSettings generating;
  generating.commonName = "table-server-7";
  generating.generatedCertificateOutput = directory.File("server.crt");
  generating.generatedPrivateKeyOutput = directory.File("server.key");
  StartServer(generating);
  // Kept as a string of its own because the later StartServer calls destroy this server.
  const std::string fingerprint = server->fingerprint();

  EXPECT_THAT(fingerprint, ::testing::MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(FileMode(generating.generatedPrivateKeyOutput), 0600u);
  EXPECT_EQ(FileMode(generating.generatedCertificateOutput), 0644u);
  const auto certificate = ReadCertificate(generating.generatedCertificateOutput);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(DerSha256(*certificate), fingerprint);
  char commonName[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName, commonName, sizeof commonName);
  EXPECT_STREQ(commonName, "table-server-7");
  EXPECT_EQ(EVP_PKEY_get_base_id(X509_get0_pubkey(certificate.get())), EVP_PKEY_EC);

  TlsServerSettings freshKey;
  StartServer(freshKey);
  EXPECT_NE(server->fingerprint(), fingerprint) << "every generated pair has its own key";

  TlsServerSettings loading;
  loading.certificateFile = generating.generatedCertificateOutput;
  loading.privateKeyFile = generating.generatedPrivateKeyOutput;
  StartServer(loading);
  EXPECT_EQ(server->fingerprint(), fingerprint);
  // The equal fingerprint only shows that the certificate was loaded. A completed handshake also
  // needs the matching private key.
  ClientUnderTest& client = AddClient(fingerprint);
  EXPECT_NE(ConnectPinned(client), 0u);
}

TEST(TlsServerStart, FailuresAreExplained) {
  TempDirectory directory;
  std::string error;
  // Two pairs, so that the key of one can be offered with the certificate of the other.
  const auto first = TlsCertificate::GenerateSelfSigned({"first", std::chrono::hours(24), std::chrono::system_clock::now()}, error);
  const auto second = TlsCertificate::GenerateSelfSigned({"second", std::chrono::hours(24), std::chrono::system_clock::now()}, error);
  ASSERT_TRUE(first && second) << error;
  ASSERT_TRUE(first->WritePemFiles(directory.File("first.crt"), directory.File("first.key"), error)) << error;
  ASSERT_TRUE(second->WritePemFiles(directory.File("second.crt"), directory.File("second.key"), error)) << error;
  std::ofstream(directory.File("garbage.crt")) << "not a certificate\n";
  {
    // Rewrites the first key under a passphrase. It still belongs to first.crt, so the encryption
    // is the one thing wrong with it. The length 6 counts "secret" without its terminator.
    FILE* in = std::fopen(directory.File("first.key").c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    FILE* out = std::fopen(directory.File("encrypted.key").c_str(), "w");
    static const char passphrase[] = "secret";
    PEM_write_PrivateKey(out, key, EVP_aes_128_cbc(), reinterpret_cast<const unsigned char*>(passphrase), 6, nullptr, nullptr);
    std::fclose(out);
    EVP_PKEY_free(key);
  }
  // Holds its port until the test ends, for the "port taken" case.
  TlsServerTransport occupying;
  ASSERT_TRUE(occupying.Start("127.0.0.1", 0, error)) << error;

  struct Case {
    const char* name;
    std::string certificate;
    std::string key;
    std::string address;
    std::uint16_t port;
    std::string error;
  };
  // The first five cases fail over the certificate files. The last two leave both paths empty and
  // fail over the address or port instead.
  const Case cases[] = {
      {"missing file", directory.File("absent.crt"), directory.File("first.key"), "127.0.0.1", 0,
       "cannot open certificate file '" + directory.File("absent.crt") + "': No such file or directory"},
      {"certificate without key", directory.File("first.crt"), "", "127.0.0.1", 0, "needs its private key file"},
      {"not PEM", directory.File("garbage.crt"), directory.File("first.key"), "127.0.0.1", 0, "no certificate in '"},
      {"key of another certificate", directory.File("first.crt"), directory.File("second.key"), "127.0.0.1", 0,
       "does not belong to the certificate"},
      {"encrypted key", directory.File("first.crt"), directory.File("encrypted.key"), "127.0.0.1", 0,
       "(it must be PEM and unencrypted)"},
      {"port taken", "", "", "127.0.0.1", occupying.port(), "cannot listen on 127.0.0.1:" + std::to_string(occupying.port())},
      {"host name", "", "", "tables.example", 0, "invalid listen address 'tables.example'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsServerSettings settings;
    settings.certificateFile = c.certificate;
    settings.privateKeyFile = c.key;
    TlsServerTransport server(settings);
    // Start writes into the same string in each case; clearing it keeps an earlier message from
    // satisfying this check.
    error.clear();
    EXPECT_FALSE(server.Start(c.address, c.port, error));
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_FALSE(server.active());
  }
}

}  // namespace
}  // namespace net::testing
