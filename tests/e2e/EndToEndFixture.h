#pragma once

// The fixture of the end-to-end tests: seka-backend as a process on a temporary store (a user and
// a table assigned to the server made with seka-admin through it), a table server started on a
// free port of loopback, and reads of the outcome through the service, as a service caller.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServerReadyLine.h"
#include "TableServerProcess.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Backend.h"
#include "platform/backend/BackendTestSupport.h"

namespace e2etest {

class EndToEndTest : public backendtest::BackendTest {
 protected:
  EndToEndTest() : BackendTest(false) {}

  void SetUp() override {
    store = dir.File("store.db");
    credentialFile = dir.File("service.secret");
    ASSERT_TRUE(RunToEnd(SEKA_BACKEND, {"--store", store, "--create"}));
    ASSERT_TRUE(RunToEnd(SEKA_BACKEND, {"--store", store, "--issue-credential", "e2e", "--credential-out", credentialFile}));
    ASSERT_TRUE(StartBackend());
    const auto user = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users",
                                            "create", "--email", kEmail, "--password", kPassword});
    ASSERT_TRUE(user);
    userId = user->substr(0, user->find('\n'));
    const auto table = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "tables",
                                             "create", "--name", "E2E", "--server", kServerId, "--min-buy-in", "100", "--max-buy-in", "1000",
                                             "--blind", "10"});
    ASSERT_TRUE(table);
    tableId = table->substr(0, table->find('\n'));
  }

  // Starts seka-backend on the store (on the port it had before, after a restart, with the
  // same certificate) and points this test's own backends at it.
  bool StartBackend() {
    backendProcess = std::make_unique<ChildProcess>(
        SEKA_BACKEND, std::vector<std::string>{"--store", store, "--port", std::to_string(backendPort), "--cert", dir.File("backend-cert.pem"),
                                               "--key", dir.File("backend-key.pem"), "--config", BackendConfig()});
    const auto line = backendProcess->WaitForLine("ready ", kProcessTimeout);
    char cert[65] = {};
    if (!line || std::sscanf(line->c_str(), "ready port=%d cert=%64[0-9a-f]", &backendPort, cert) != 2) {
      ADD_FAILURE() << "seka-backend did not get ready:\n" << backendProcess->Transcript();
      return false;
    }
    backendPin = cert;
    backendUrl = "https://127.0.0.1:" + std::to_string(backendPort);
    std::ifstream in(credentialFile);
    std::getline(in, access.credential);
    access.url = backendUrl;
    access.fingerprint = backendPin;
    return true;
  }
  void StopBackend() {
    backendProcess->Signal(SIGTERM);
    EXPECT_TRUE(backendProcess->WaitForLine("stopped", kProcessTimeout)) << backendProcess->Transcript();
    EXPECT_EQ(backendProcess->Wait(kProcessTimeout), 0) << backendProcess->Transcript();
    backendProcess.reset();
  }
  // Cheap password hashes and sign-in bounds wide enough for a test's many clients.
  std::string BackendConfig() {
    const std::string file = dir.File("backend.json");
    std::ofstream(file) << R"({"passwordCost": "minimal", "limits": {"signInsPerAddress": 10000}})";
    return file;
  }

  std::unique_ptr<ChildProcess> StartServer(const std::string& executable, std::vector<std::string> extra = {}) {
    return StartTableServer(executable, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile}, extra, ready);
  }

  // A user made with seka-admin, holding the starting 1000 plus `credit`: his id.
  std::string AddUser(const std::string& email, std::int64_t credit) {
    const auto created = RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users", "create", "--email", email, "--password", kPassword});
    EXPECT_TRUE(created);
    EXPECT_TRUE(RunToEnd(SEKA_ADMIN, {"--backend", backendUrl, "--backend-pin", backendPin, "--credential", credentialFile, "users", "credit", "--email", email, "--amount", std::to_string(credit)}));
    return created ? created->substr(0, created->find('\n')) : std::string();
  }

  static void Stop(ChildProcess& server) { StopTableServer(server); }

  std::unique_ptr<backend::Backend> service;
  backend::Backend& Service() {
    if (!service) service = OpenService();
    return *service;
  }
  backend::Document Read(const std::string& path) { return Await(Service().documents().DocAt(path).Get(backend::ReadSource::Server)).Result(); }
  UserReadonlyData Account() { return *Read("users/" + userId + "/states/readonly").ToRecord<UserReadonlyData>(); }

  static constexpr const char* kEmail = "zoriana@example.test";
  static constexpr const char* kPassword = "secret-1";
  std::string store;
  std::string credentialFile;
  std::unique_ptr<ChildProcess> backendProcess;
  int backendPort = 0;
  std::string backendUrl;
  std::string backendPin;
  std::string userId;
  std::string tableId;
  std::optional<ServerReadyLine> ready;
};

}  // namespace e2etest
