// A second backend service on the same store file, and a caller of it, for the tests of
// sharing one file between services:
//   backend_peer STORE set DOCUMENT FIELD NUMBER
//   backend_peer STORE increment DOCUMENT FIELD TIMES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "backend/Backend.h"
#include "backend/SqliteStorage.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"

namespace {

// Steps frames on the calling thread until the task completes, with short sleeps that leave time
// to the worker threads. It has no time limit of its own. An error goes to stderr and gives false.
template <class T>
bool Await(engine::ManualDriver& driver, const tasks::Task<T>& task) {
  while (!task.IsCompleted()) {
    driver.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!task.IsCompletedSuccessfully()) std::fprintf(stderr, "backend_peer: %s\n", task.Error().c_str());
  return task.IsCompletedSuccessfully();
}

}  // namespace

// Exits with 0 when the writes succeeded, 1 when the service, the store check or a write failed,
// and 2 for a wrong argument count or an unknown command.
int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: backend_peer STORE set|increment DOCUMENT FIELD NUMBER\n");
    return 2;
  }
  const std::string file = argv[1];
  backend::service::ServiceSettings settings;
  // Port 0 lets the system pick a free port, so this service can run beside another one on the
  // same machine.
  settings.port = 0;
  settings.logRefusals = false;
  backend::service::LocalService service(settings, [file] { return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file}); });
  if (auto started = service.Start(); !started) {
    std::fprintf(stderr, "backend_peer: %s\n", started.error().Message().c_str());
    return 1;
  }

  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  const backend::BackendOptions options = service.CallerOptions(backend::BackendOptions::Mode::Service);
  backend::Backend store(options);
  if (!Await(driver, store.CheckStore()) || store.CheckStore().Result() != backend::StoreStatus::Available) return 1;
  const std::string command = argv[2];
  const auto document = store.documents().DocAt(argv[3]);
  const std::string field = argv[4];
  const long long number = std::atoll(argv[5]);
  if (command == "set") return Await(driver, document.Set({{field, number}})) ? 0 : 1;
  if (command == "increment") {
    // Each increment is awaited before the next, so they are separate writes and those of another
    // service on the file can fall between them. The first failure ends the run.
    for (long long i = 0; i < number; ++i) {
      if (!Await(driver, document.Increment({{field, 1}}))) return 1;
    }
    return 0;
  }
  return 2;
}
