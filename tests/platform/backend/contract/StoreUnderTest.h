#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/PostgresConnection.h"
#include "backend/Storage.h"

namespace backendtest {

// A fresh, empty store of one kind for one test, gone at its end. Every storage Connect()
// makes works on the same data, as the backends of several processes do.
class StoreUnderTest {
 public:
  // The environment variable with the libpq connection string of a PostgreSQL database the
  // tests may use; scripts/test starts a server of its own and sets it.
  static constexpr const char* kPostgresVariable = "SEKA_TEST_POSTGRES";

  virtual ~StoreUnderTest() = default;
  // "sqlite" or "postgres". Null, with the reason, when that kind cannot run here.
  static std::unique_ptr<StoreUnderTest> Make(const std::string& kind, std::string& skipReason);

  // A new storage on this store, not yet opened.
  virtual std::unique_ptr<backend::Storage> Connect() = 0;
  // The store's schema, and the application name its sessions show (PostgreSQL only).
  virtual std::string name() const { return {}; }
  // The connection string Connect() uses (PostgreSQL only).
  virtual std::string connectionString() const { return {}; }
  // An administrator's connection to the server (PostgreSQL only).
  virtual backend::PostgresConnection* admin() { return nullptr; }
};

}  // namespace backendtest
