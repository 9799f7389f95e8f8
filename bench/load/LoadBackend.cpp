/*
 * Runs the backend service inside the driver and gives out what others need to reach it. Start
 * comes first: it brings the service up and writes the credential file that the server arguments
 * name. Connections opened here and the table servers' options all draw on that one service.
 */
#include "LoadBackend.h"

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Backend.h"
#include "backend/ServiceCredential.h"
#include "backend/SqliteStorage.h"

namespace {

backend::service::ServiceSettings LoadSettings() {
  backend::service::ServiceSettings settings;
  settings.port = 0;
  // The load users' passwords only serve to mint their tokens.
  settings.passwordCost = backend::PasswordHasher::Cost::Minimal();
  // The store gets the composite indexes of the game's own stored records.
  settings.compositeIndexes = StoredRecordIndexes();
  settings.logRefusals = false;
  // Every user of a run signs in from loopback, and every table server keeps its connections.
  settings.limits.signInsPerAddress = 1'000'000;
  settings.limits.maxConnections = 100'000;
  return settings;
}

}  // namespace

// The storage factory holds its own copy of the path, so it does not depend on the caller's string
// staying alive.
LoadBackend::LoadBackend(const std::string& workDirectory)
    : service_(LoadSettings(),
               [storeFile = workDirectory + "/store.db"] {
                 return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{storeFile});
               }),
      credentialFile_(workDirectory + "/server.secret") {}

// The credential is written only after the service has started, and either failure comes back as
// text for the caller.
std::string LoadBackend::Start() {
  if (auto started = service_.Start(); !started) return "the backend service did not start: " + started.error().Message();
  std::string error;
  if (!backend::ServiceCredential::WriteNewFile(credentialFile_, service_.credential(), error)) return error;
  return {};
}

std::unique_ptr<backend::Backend> LoadBackend::Open(bool service) const {
  return std::make_unique<backend::Backend>(
      service_.CallerOptions(service ? backend::BackendOptions::Mode::Service : backend::BackendOptions::Mode::Client));
}

// The credential is passed as a file path, because a process's arguments can be read by other
// processes on the machine.
std::vector<std::string> LoadBackend::ServerArguments() const {
  return {"--backend", service_.url(), "--backend-pin", service_.fingerprint(), "--credential", credentialFile_};
}
