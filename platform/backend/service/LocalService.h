#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/BackendOptions.h"
#include "backend/Storage.h"
#include "backend/service/HttpsService.h"
#include "backend/service/ServiceSettings.h"

namespace backend::service {

// A backend service of this process on loopback, over the storage a factory makes: for tests,
// benchmarks and drivers that need a service of their own. The first start issues a service
// credential; a restart keeps the port, the certificate (when the settings name its files) and
// the credential.
class LocalService {
 public:
  using StorageFactory = std::function<std::unique_ptr<Storage>()>;

  LocalService(ServiceSettings settings, StorageFactory factory) : settings_(std::move(settings)), factory_(std::move(factory)) {}

  Result<void> Start();
  void Stop() { service_.reset(); }
  bool running() const { return service_ != nullptr; }

  int port() const { return settings_.port; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(settings_.port); }
  const std::string& fingerprint() const { return fingerprint_; }
  const std::string& credential() const { return credential_; }
  // What a caller of this service sets: the address, the pin and, in service mode, the credential.
  BackendOptions CallerOptions(BackendOptions::Mode mode) const;

  ServiceSettings& settings() { return settings_; }
  StorageFactory& factory() { return factory_; }

 private:
  ServiceSettings settings_;
  StorageFactory factory_;
  std::unique_ptr<HttpsService> service_;
  std::string fingerprint_;
  std::string credential_;
};

}  // namespace backend::service
