#pragma once

// The fixture of the end-to-end tests: a temporary store shared with the processes it starts
// (a user and a table assigned to the server made with seka-admin), a table server started on a
// free port of loopback, and reads of the outcome from the store as the service.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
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
  void SetUp() override {
    store = dir.File("store.db");
    const auto user = RunToEnd(SEKA_ADMIN, {"--backend", store, "users", "create", "--email", kEmail, "--password", kPassword});
    ASSERT_TRUE(user);
    userId = user->substr(0, user->find('\n'));
    const auto table = RunToEnd(SEKA_ADMIN, {"--backend", store, "tables", "create", "--name", "E2E", "--server", kServerId,
                                             "--min-buy-in", "100", "--max-buy-in", "1000", "--blind", "10"});
    ASSERT_TRUE(table);
    tableId = table->substr(0, table->find('\n'));
  }

  std::unique_ptr<ChildProcess> StartServer(const std::string& executable, std::vector<std::string> extra = {}) {
    return StartTableServer(executable, store, extra, ready);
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
  std::string userId;
  std::string tableId;
  std::optional<ServerReadyLine> ready;
};

}  // namespace e2etest
