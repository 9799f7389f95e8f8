// The backend service: the one process that opens the store.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "BackendServiceOptions.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/PostgresStorage.h"
#include "backend/ServiceCredential.h"
#include "backend/SqliteStorage.h"
#include "backend/service/HttpsService.h"
#include "backend/service/ReadOnlyStorage.h"
#include "backend/service/ServiceEngine.h"
#include "engine/Log.h"

namespace {

// The exit code for a bad command line or a store that is missing or already there. Other failures
// use Fail's default of 1.
constexpr int kUsageError = 2;

// Hands the code back so that a caller can report and leave in one statement, `return Fail(...)`.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "seka-backend: %s\n", message.c_str());
  return code;
}

// What error messages call the store: its file, or the database server (never by its
// connection string, which may hold a password).
std::string StoreName(const BackendServiceOptions& options) {
  return options.databaseUrl.empty() ? "the store " + options.storeFile : "the store on the database server";
}

// The storage the options name (made only when `create`). A read-only store refuses every write.
std::unique_ptr<backend::Storage> MakeStorage(const BackendServiceOptions& options, bool create) {
  std::unique_ptr<backend::Storage> storage;
  if (!options.databaseUrl.empty()) {
    backend::PostgresStorage::Settings settings{options.databaseUrl};
    settings.create = create;
    settings.readOnly = options.readOnly;
    storage = std::make_unique<backend::PostgresStorage>(settings);
  } else {
    backend::SqliteStorage::Settings settings{options.storeFile};
    settings.create = create;
    settings.readOnly = options.readOnly;
    storage = std::make_unique<backend::SqliteStorage>(settings);
  }
  // Nothing is opened here: the caller's engine, service or Open call does that. For a read-only
  // store the setting goes to the storage itself and the wrapper is put around it as well.
  if (!options.readOnly) return storage;
  return std::make_unique<backend::service::ReadOnlyStorage>(std::move(storage));
}

// True when the database server already holds a store where the options point.
bool DatabaseHoldsAStore(const BackendServiceOptions& options) {
  // Opens without `create`, so the check itself makes nothing. Any failure to open counts as no
  // store, and Create then goes on to its own Open, whose error is the one reported.
  auto existing = MakeStorage(options, false);
  return existing->Open().ok();
}

// A store file this user cannot write (or whose folder, where its journal lives, it cannot).
bool CannotWrite(const std::string& file) {
  const auto folder = std::filesystem::path(file).parent_path();
  // A bare file name such as "seka.db" has an empty parent path, which stands for the current
  // folder, so "." is tested in its place.
  return ::access(file.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

int Create(const BackendServiceOptions& options) {
  std::error_code ignored;
  if (!options.databaseUrl.empty()) {
    if (DatabaseHoldsAStore(options)) return Fail(StoreName(options) + " exists already", kUsageError);
  } else {
    // With an error code passed in, exists does not throw. It returns false on a failure, and the
    // attempt to open decides.
    if (std::filesystem::exists(options.storeFile, ignored)) return Fail(StoreName(options) + " exists already", kUsageError);
    const auto folder = std::filesystem::path(options.storeFile).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
      return Fail("the folder " + folder.string() + " does not exist", kUsageError);
    }
  }
  auto storage = MakeStorage(options, true);
  // The storage is declared before the engine that uses it, so it is destroyed after it. The
  // lambda runs each piece of work at once on the calling thread, as this command has no service
  // around it.
  backend::service::ServiceEngine engine(*storage, options.settings, [](std::function<void()> run) { run(); });
  if (auto opened = engine.Open(); !opened) return Fail("cannot create " + StoreName(options) + ": " + opened.error().Message());
  std::printf("created %s\n", StoreName(options).c_str());
  return 0;
}

int IssueCredential(const BackendServiceOptions& options) {
  auto storage = MakeStorage(options, false);
  backend::service::ServiceEngine engine(*storage, options.settings, [](std::function<void()> run) { run(); });
  if (auto opened = engine.Open(); !opened) return Fail("cannot open " + StoreName(options) + ": " + opened.error().Message());
  auto issued = engine.IssueCredential(options.credentialName);
  if (!issued) return Fail("cannot issue the credential: " + issued.error().Message());
  std::string error;
  if (!backend::ServiceCredential::WriteNewFile(options.credentialFile, issued.value(), error)) return Fail(error);
  std::printf("issued the service credential %s into %s\n", options.credentialName.c_str(), options.credentialFile.c_str());
  return 0;
}

int Serve(BackendServiceOptions options) {
  // Only a file can be tested this way, so a database store is left as the options say. The switch
  // must come before MakeStorage, which reads readOnly to choose the wrapper.
  if (!options.readOnly && options.databaseUrl.empty() && CannotWrite(options.storeFile)) {
    engine::Log::Warning("The store " + options.storeFile + " cannot be written: serving reads only");
    options.readOnly = true;
  }
  auto storage = MakeStorage(options, false);
  options.settings.compositeIndexes = StoredRecordIndexes();

  // SIGINT and SIGTERM are taken by this thread alone (sigwait), so every other thread runs on.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before the service starts: new threads inherit the signal mask, and a thread with
  // these signals unblocked could receive one and end the process without Stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  backend::service::HttpsService service(options.settings, std::move(storage));
  if (auto started = service.Start(); !started) {
    // A missing store file was already caught in main, so only a database can first turn out to be
    // missing here.
    if (started.error().code == backend::ErrorCode::NotFound && !options.databaseUrl.empty()) {
      return Fail(started.error().Message() + " (create it with: seka-backend --database ... --create)", kUsageError);
    }
    return Fail(started.error().Message());
  }
  engine::Log::Info("Backend service listening on " + options.settings.listenAddress + ":" + std::to_string(service.port()));
  // The port comes from the service and not from the settings, since a configured 0 means that a
  // free one was chosen.
  std::printf("ready port=%d cert=%s%s\n", service.port(), service.fingerprint().c_str(), options.readOnly ? " read-only" : "");
  // Output to a pipe is buffered, and this thread is about to block in sigwait, so without the
  // flush a waiting parent process would not see the ready line.
  std::fflush(stdout);
  int received = 0;
  // A stop signal that arrived while the service was starting stays pending because it is blocked,
  // and sigwait then returns at once.
  sigwait(&stopSignals, &received);
  engine::Log::Info("Backend service stopping");
  service.Stop();
  std::printf("stopped\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  bool exitNow = false;
  auto options = BackendServiceOptions::Parse(argc, argv, message, exitNow);
  // Must be tested before `options`, because help also returns no options and would otherwise be
  // reported as a usage error.
  if (exitNow) {
    std::fputs(message.c_str(), stdout);
    return 0;
  }
  if (!options) return Fail(message + " (see --help)", kUsageError);
  if (options->action == BackendServiceOptions::Action::Create) return Create(*options);
  std::error_code ignored;
  // Create has already returned, so both remaining actions need an existing store. A database
  // cannot be checked by path and is left to the open that follows.
  if (options->databaseUrl.empty() && !std::filesystem::exists(options->storeFile, ignored)) {
    return Fail("the store " + options->storeFile + " does not exist (create it with: seka-backend --store " + options->storeFile +
                    " --create)",
                kUsageError);
  }
  if (options->action == BackendServiceOptions::Action::IssueCredential) return IssueCredential(*options);
  return Serve(std::move(*options));
}
