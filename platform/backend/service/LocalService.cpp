/*
 * Runs an HTTPS service inside this process. The first start opens a storage just to save a new
 * credential, then the service gets another one from the factory, and its port and fingerprint are
 * kept for callers.
 */
#include "backend/service/LocalService.h"

#include "backend/service/ServiceEngine.h"

namespace backend::service {

Result<void> LocalService::Start() {
  if (credential_.empty()) {
    auto storage = factory_();
    ServiceEngine engine(*storage, settings_, [](std::function<void()> run) { run(); });
    if (auto opened = engine.Open(); !opened) return opened;
    auto issued = engine.IssueCredential("local");
    if (!issued) return issued.error();
    credential_ = issued.value();
  }
  auto service = std::make_unique<HttpsService>(settings_, factory_());
  if (auto started = service->Start(); !started) return started;
  // The port in use is written back, so a later start asks for the same one.
  settings_.port = service->port();
  fingerprint_ = service->fingerprint();
  service_ = std::move(service);
  return {};
}

BackendOptions LocalService::CallerOptions(BackendOptions::Mode mode) const {
  BackendOptions options;
  options.serviceUrl = url();
  options.certificateSha256 = fingerprint_;
  options.mode = mode;
  if (mode == BackendOptions::Mode::Service) options.credential = credential_;
  return options;
}

}  // namespace backend::service
