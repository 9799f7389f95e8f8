/*
 * Collects the command-line settings of a calling process and turns them into backend options. Set
 * stores the raw values and ApplyTo checks them together, stopping at the first problem with a
 * message for the user. Only a service caller goes on to the credential file.
 */
#include "backend/BackendCallerOptions.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "backend/ServiceCredential.h"
#include "backend/ServiceEndpoint.h"

namespace backend {

bool BackendCallerOptions::IsOption(std::string_view argument) {
  return argument == "--backend" || argument == "--backend-pin" || argument == "--backend-ca" || argument == "--credential";
}

// Any name other than the first three lands in credentialFile, so callers must ask IsOption first.
void BackendCallerOptions::Set(std::string_view option, std::string value) {
  (option == "--backend"       ? url
   : option == "--backend-pin" ? certificateSha256
   : option == "--backend-ca"  ? caFile
                               : credentialFile) = std::move(value);
}

std::string BackendCallerOptions::HelpText(bool service) {
  std::string text =
      "  --backend URL       the backend service, https://HOST:PORT (HOST a numeric address or localhost)\n"
      "  --backend-pin HEX   trust the service's certificate by its SHA-256 fingerprint (seka-backend prints it)\n"
      "  --backend-ca FILE   or trust the certificates a CA of this PEM file signed for HOST\n";
  if (service) text += "  --credential FILE   the service credential (seka-admin credentials issue); mode 0600\n";
  return text;
}

bool BackendCallerOptions::ApplyTo(BackendOptions& options, std::string& error) const {
  if (url.empty()) {
    error = "--backend https://HOST:PORT is required (only seka-backend opens a store)";
    return false;
  }
  // The parsed endpoint serves only as a check here; the strings themselves are passed on, and
  // BackendCore parses them again.
  auto endpoint = ServiceEndpoint::Parse(url, certificateSha256, caFile);
  if (!endpoint) {
    error = endpoint.error().detail;
    return false;
  }
  options.serviceUrl = url;
  options.certificateSha256 = certificateSha256;
  options.caFile = caFile;
  // A client signs in with an account, so a credential file given to it is not read.
  if (options.mode != BackendOptions::Mode::Service) return true;
  if (credentialFile.empty()) {
    error = "--credential FILE is required";
    return false;
  }
  struct stat status {};
  if (::stat(credentialFile.c_str(), &status) != 0) {
    error = "the credential file " + credentialFile + " cannot be read";
    return false;
  }
  // Any permission bit for group or others refuses the file: 0640 leaves 0040 after the mask,
  // while 0600 and 0400 leave 0.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the credential file " + credentialFile + " must be readable by its owner only (chmod 600)";
    return false;
  }
  std::ifstream in(credentialFile);
  std::stringstream text;
  text << in.rdbuf();
  const auto credential = ServiceCredential::Parse(text.str());
  // The stream tests false when the file could not be opened, which a successful stat does not
  // rule out.
  if (!in || !credential) {
    error = "the credential file " + credentialFile + " holds no service credential";
    return false;
  }
  options.credential = credential->ToString();
  return true;
}

}  // namespace backend
