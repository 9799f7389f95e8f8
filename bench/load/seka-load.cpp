// The load driver of the table server (see LoadOptions::HelpText).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FramePump.h"
#include "LoadBackend.h"
#include "LoadOptions.h"
#include "LoadPlan.h"
#include "LoadRun.h"
#include "LoadServer.h"
#include "LoadStore.h"
#include "LoadWorker.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

std::atomic<int> signalsReceived{0};

void OnSignal(int) { signalsReceived.fetch_add(1); }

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

std::string SelfBinary() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

std::string DefaultServerBinary() {
  const std::string self = SelfBinary();
  // build/bench/seka-load beside build/seka-server.
  return self.empty() ? std::string("seka-server") : (std::filesystem::path(self).parent_path().parent_path() / "seka-server").string();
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

// A worker process: plays the plan it is given (see LoadWorker).
int RunWorker(const std::string& planFile) {
  std::string error;
  auto plan = LoadPlan::Read(planFile, error);
  // The plan holds the players' tokens: it is read once.
  std::filesystem::remove(planFile);
  if (!plan) return Fail(error);
  engine::Runtime runtime;
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  FramePump pump(runtime);
  return LoadWorker(std::move(*plan), pump).Run();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--worker") return RunWorker(argv[2]);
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

  // The servers and workers run in process groups of their own: a signal reaches only this
  // process, which stops them in order.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  const rlim_t descriptors = RaiseDescriptorLimit();
  // A worker holds its players' sockets, a server its players' connections.
  const auto workers = static_cast<rlim_t>(options->workerCount());
  const auto perWorker = (static_cast<rlim_t>(options->clients()) + workers - 1) / workers;
  const auto perServer = static_cast<rlim_t>((options->tables + options->servers - 1) / options->servers) * LoadStore::kPlayersPerTable;
  if (descriptors < std::max(perWorker, perServer) + kSpareDescriptors) {
    return Fail("the descriptor limit is " + std::to_string(descriptors) + ": a process would hold " + std::to_string(std::max(perWorker, perServer)) +
                " connections (use more --workers and --servers, or raise the hard limit, e.g. ulimit -Hn)");
  }
  const std::string self = SelfBinary();
  if (self.empty()) return Fail("cannot find this program's own file for its workers");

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
  LoadBackend backend(work);
  if (const std::string error = backend.Start(); !error.empty()) return failed(error);

  // The driver's own engine: its frames carry the backend's results.
  engine::Runtime runtime;
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  FramePump pump(runtime);

  int exitCode = 1;
  {
    std::vector<std::string> serverIds;
    for (int s = 0; s < options->servers; ++s) serverIds.push_back(LoadServer::IdOf(static_cast<std::size_t>(s)));
    LoadStore store(backend, pump);
    auto started = std::chrono::steady_clock::now();
    if (const std::string error = store.Create(options->tables, serverIds); !error.empty()) return failed(error);
    std::printf("store: %d tables and %zu users in %.1f s\n", options->tables, store.users().size(), SecondsSince(started));
    started = std::chrono::steady_clock::now();
    if (const std::string error = store.MintTokens(); !error.empty()) return failed(error);
    std::printf("tokens: %zu in %.1f s\n", store.users().size(), SecondsSince(started));

    const std::string binary = options->serverBinary.empty() ? DefaultServerBinary() : options->serverBinary;
    std::vector<LoadServer> servers;
    for (const std::string& id : serverIds) servers.emplace_back(id, binary, work);
    started = std::chrono::steady_clock::now();
    unsigned tables = 0;
    for (LoadServer& server : servers) {
      if (const std::string error = server.Start(*options, backend); !error.empty()) return failed(error);
      tables += server.ready().tables;
    }
    std::printf("servers: %zu ready with %u tables in %.1f s\n", servers.size(), tables, SecondsSince(started));

    if (signalsReceived.load() == 0) exitCode = LoadRun(*options, pump, backend, store, servers, self, work, signalsReceived).Run();
    for (LoadServer& server : servers) {
      if (server.running() && !server.Stop()) {
        std::printf("%s did not stop cleanly (see %s)\n", server.id().c_str(), server.logFile().c_str());
        exitCode = 1;
      }
    }
  }
  if (exitCode != 0) folder.Keep();
  return exitCode;
}
