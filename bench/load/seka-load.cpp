// The load driver of the table server (see LoadOptions::HelpText).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/ServiceCredential.h"
#include "backend/SqliteStorage.h"
#include "backend/service/LocalService.h"
#include "FramePump.h"
#include "LoadOptions.h"
#include "LoadRun.h"
#include "LoadServer.h"
#include "LoadStore.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

// Descriptors beyond the clients' sockets: the store, the log, the pipes, the I/O context.
constexpr rlim_t kSpareDescriptors = 64;

// Raises the soft descriptor limit to the hard one; the new soft limit.
rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
  }
  return limit.rlim_cur;
}

std::string DefaultServerBinary() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // build/bench/seka-load beside build/seka-server.
  return error ? std::string("seka-server") : (self.parent_path().parent_path() / "seka-server").string();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The run's folder: a temporary one is removed when the run ends, unless it was asked to be kept
// or the run failed (its logs tell why).
class WorkFolder {
 public:
  WorkFolder(std::string path, bool remove) : path_(std::move(path)), remove_(remove) {}
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    if (remove_) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    } else {
      std::printf("kept %s\n", path_.c_str());
    }
  }
  void Keep() { remove_ = false; }

 private:
  std::string path_;
  bool remove_;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "seka-load: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  bool exitNow = false;
  const auto options = LoadOptions::Parse(argc, argv, message, exitNow);
  if (!options) {
    std::fprintf(stderr, "seka-load: %s\n", message.c_str());
    return 2;
  }
  if (exitNow) {
    std::fputs(message.c_str(), stdout);
    return 0;
  }

  const rlim_t descriptors = RaiseDescriptorLimit();
  const auto clients = static_cast<rlim_t>(options->tables) * LoadStore::kPlayersPerTable;
  if (descriptors < clients + kSpareDescriptors) {
    return Fail("the descriptor limit is " + std::to_string(descriptors) + ": at most " +
                std::to_string((descriptors - std::min(descriptors, kSpareDescriptors)) / LoadStore::kPlayersPerTable) +
                " tables fit (raise the hard limit, e.g. ulimit -Hn)");
  }

  std::string work = options->workDirectory;
  if (work.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "seka-load-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Fail("cannot make a temporary folder");
    work = pattern;
  }
  std::filesystem::create_directories(work);
  WorkFolder folder(work, !options->keep && options->workDirectory.empty());
  const auto failed = [&folder](const std::string& why) {
    folder.Keep();
    return Fail(why);
  };
  const std::string storeFile = work + "/store.db";
  // The run's backend service, in this process; the table server reaches it as a service caller.
  backend::service::ServiceSettings settings;
  settings.port = 0;
  settings.passwordCost = backend::PasswordHasher::Cost::Minimal();
  settings.compositeIndexes = StoredRecordIndexes();
  settings.logRefusals = false;
  settings.limits.signInsPerAddress = 1'000'000;
  settings.limits.maxConnections = 100'000;
  backend::service::LocalService service(settings,
                                         [storeFile] { return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{storeFile}); });
  if (auto started = service.Start(); !started) return failed("the backend service did not start: " + started.error().Message());
  const std::string credentialFile = work + "/server.secret";
  std::string credentialError;
  if (!backend::ServiceCredential::WriteNewFile(credentialFile, service.credential(), credentialError)) return failed(credentialError);
  const std::vector<std::string> backendArguments{"--backend", service.url(), "--backend-pin", service.fingerprint(), "--credential",
                                                  credentialFile};

  // The driver's own engine: its frames carry the backend's results and the clients' clock.
  engine::Runtime runtime;
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  FramePump pump(runtime);

  int exitCode = 1;
  {
    LoadStore store(service, pump);
    auto started = std::chrono::steady_clock::now();
    if (const std::string error = store.Create(options->tables, LoadServer::kServerId); !error.empty()) return failed(error);
    std::printf("store: %d tables and %zu users in %.1f s\n", options->tables, store.users().size(), SecondsSince(started));
    started = std::chrono::steady_clock::now();
    if (const std::string error = store.MintTokens(); !error.empty()) return failed(error);
    std::printf("tokens: %zu in %.1f s\n", store.users().size(), SecondsSince(started));

    LoadServer server;
    started = std::chrono::steady_clock::now();
    const std::string binary = options->serverBinary.empty() ? DefaultServerBinary() : options->serverBinary;
    if (const std::string error = server.Start(*options, binary, work, backendArguments); !error.empty()) return failed(error);
    std::printf("server: ready with %u tables in %.1f s\n", server.ready().tables, SecondsSince(started));

    exitCode = LoadRun(*options, pump, server, store).Run();
    if (!server.Stop()) {
      std::printf("the server did not stop cleanly (see %s)\n", server.logFile().c_str());
      exitCode = 1;
    }
  }
  if (exitCode != 0) folder.Keep();
  return exitCode;
}
