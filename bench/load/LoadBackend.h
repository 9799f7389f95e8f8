#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/service/LocalService.h"

namespace backend {
class Backend;
}

// The load run's backend: a backend service of the driver's own process on loopback, over a
// store in the work folder, and the one place that knows how the driver opens it and how a
// table server it starts is pointed at it (address, pinned certificate, credential file).
class LoadBackend {
 public:
  explicit LoadBackend(const std::string& workDirectory);

  // Starts the service and writes the table servers' credential file; an error text, or empty.
  std::string Start();

  // The driver's own connection: as the service, or as a client (for the users' sign-ins).
  std::unique_ptr<backend::Backend> Open(bool service) const;
  // The options that point a seka-server at it.
  std::vector<std::string> ServerArguments() const;
  std::string describe() const { return service_.url(); }

 private:
  backend::service::LocalService service_;
  std::string credentialFile_;
};
