#pragma once

#include <string>
#include <string_view>

#include "backend/BackendOptions.h"

namespace backend {

// The command-line options of a process that calls the backend service: where it is, how its
// certificate is trusted, and (for the table server and the operator's tool) the file that
// holds the service credential.
struct BackendCallerOptions {
  std::string url;                // --backend https://HOST:PORT
  std::string certificateSha256;  // --backend-pin HEX
  std::string caFile;             // --backend-ca FILE
  std::string credentialFile;     // --credential FILE

  // True for the options above (each takes a value).
  static bool IsOption(std::string_view argument);
  void Set(std::string_view option, std::string value);
  // The help lines of the options; `service` adds --credential.
  static std::string HelpText(bool service);
  // Fills `options` (a service caller reads its credential, which must be readable by its
  // owner only); false with `error` when something is missing or unusable.
  bool ApplyTo(BackendOptions& options, std::string& error) const;
};

}  // namespace backend
