#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/Backend.h"
#include "backend/SqliteStorage.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "tasks/Task.h"

namespace backendtest {

// A UTC clock that only moves when the test moves it (read from other threads too).
class ManualClock {
 public:
  ManualClock() : micros_(1'700'000'000'000'000) {}
  std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::time_point(std::chrono::microseconds(micros_.load()));
  }
  void Advance(std::chrono::microseconds by) { micros_ += by.count(); }
  backend::Clock AsClock() {
    return [this] { return Now(); };
  }

 private:
  std::atomic<std::int64_t> micros_;
};

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "backend-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The test's settings of a backend service on loopback in this process, over the test's store
// file: what every backend test talks to through the network, as the executables do.
inline backend::service::ServiceSettings LoopbackSettings(const TempDir& dir, ManualClock& clock) {
  backend::service::ServiceSettings settings;
  settings.listenAddress = "127.0.0.1";
  settings.port = 0;
  settings.certificateFile = dir.File("service-cert.pem");
  settings.privateKeyFile = dir.File("service-key.pem");
  settings.passwordCost = backend::PasswordHasher::Cost::Minimal();
  settings.clock = clock.AsClock();
  settings.pollInterval = std::chrono::milliseconds(2);
  settings.queryListenerInterval = std::chrono::milliseconds(0);
  settings.stopTimeout = std::chrono::milliseconds(3000);
  settings.logRefusals = false;
  return settings;
}

class LoopbackService : public backend::service::LocalService {
 public:
  LoopbackService(const TempDir& dir, ManualClock& clock)
      : LocalService(LoopbackSettings(dir, clock), [file = dir.File("store.db")] {
          return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file});
        }) {}
  void Start() {
    auto started = LocalService::Start();
    ASSERT_TRUE(started) << started.error().Message();
  }
};

// Where a test's backends reach the service: its address, pinned certificate and credential.
struct ServiceAccess {
  std::string url;
  std::string fingerprint;
  std::string credential;
};

// An engine whose frames the test steps, a backend service of its own on loopback and a
// manual clock. Backend work runs on worker threads; the helpers step frames until results
// have arrived.
class BackendTest : public testing::Test {
 protected:
  // A test that must shape the service stops it, changes it and starts it again (on the same
  // port, with the same certificate and credential). A fixture that runs the service as a
  // process passes false and fills `access` itself.
  explicit BackendTest(bool startService = true) {
    if (!startService) return;
    service.Start();
    access = ServiceAccess{service.url(), service.fingerprint(), service.credential()};
  }

  backend::BackendOptions Options(backend::BackendOptions::Mode mode, const std::string& profile = "") {
    backend::BackendOptions options;
    options.serviceUrl = access.url;
    options.certificateSha256 = access.fingerprint;
    options.credential = mode == backend::BackendOptions::Mode::Service ? access.credential : std::string();
    options.profileDirectory = profile.empty() ? std::string() : dir.File(profile);
    options.mode = mode;
    options.clock = clock.AsClock();
    options.callTimeout = std::chrono::milliseconds(5000);
    options.pollInterval = std::chrono::milliseconds(2);
    return options;
  }

  // Opens a backend and waits for its start-up check.
  std::unique_ptr<backend::Backend> Open(backend::BackendOptions options) {
    auto opened = std::make_unique<backend::Backend>(std::move(options));
    auto status = Await(opened->CheckStore());
    EXPECT_EQ(status.Result(), backend::StoreStatus::Available);
    return opened;
  }
  std::unique_ptr<backend::Backend> OpenService() { return Open(Options(backend::BackendOptions::Mode::Service)); }
  std::unique_ptr<backend::Backend> OpenClient(const std::string& profile = "") {
    return Open(Options(backend::BackendOptions::Mode::Client, profile));
  }

  // Steps frames (with short real pauses for the workers) until `done` holds; false after 10 s.
  template <class Predicate>
  bool PumpUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      driver.Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Waits for the task and then runs one more frame, so that main-thread work it posted ran.
  template <class T>
  tasks::Task<T> Await(tasks::Task<T> task) {
    EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); })) << "the task did not complete";
    driver.Step();
    return task;
  }
  template <class T>
  void ExpectOk(const tasks::Task<T>& task) {
    EXPECT_TRUE(Await(task).IsCompletedSuccessfully()) << task.Error();
  }
  template <class T>
  void ExpectError(const tasks::Task<T>& task, backend::ErrorCode code) {
    Await(task);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_TRUE(backend::HasErrorCode(task.Error(), code)) << task.Error();
  }
  // Steps frames for a while so that anything pending has had time to arrive.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  TempDir dir;
  ManualClock clock;
  LoopbackService service{dir, clock};
  ServiceAccess access;
};

}  // namespace backendtest
