/*
 * Gives storage contract tests a store of their own, either an SQLite file in a temporary
 * directory or a new schema on a PostgreSQL server named by the environment. Make() picks the
 * kind, and for PostgreSQL runs Prepare() before handing the store out, since the schema must
 * exist before storages from Connect() can work in it. Storages made by one store share its file
 * or schema.
 */
#include "StoreUnderTest.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "BackendTestSupport.h"
#include "backend/PostgresStorage.h"
#include "backend/SqliteStorage.h"

namespace backendtest {

namespace {

class SqliteStore : public StoreUnderTest {
 public:
  std::unique_ptr<backend::Storage> Connect() override {
    return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{dir_.File("store.db")});
  }

 private:
  TempDir dir_;
};

// A schema of its own in the shared test database: tests running side by side never meet.
class PostgresStore : public StoreUnderTest {
 public:
  explicit PostgresStore(std::string server) : server_(std::move(server)) {}
  ~PostgresStore() override {
    // Runs while admin_ is still alive, as members are destroyed after this body. Without the
    // flag, a failed Prepare() would lead to dropping a schema that was never created.
    if (created_) admin_.Execute("DROP SCHEMA " + schema_ + " CASCADE");
  }

  // Returns an empty string on success, otherwise the error text.
  std::string Prepare() {
    if (auto opened = admin_.Open(server_); !opened) return opened.error().Message();
    static std::atomic<int> counter{0};
    std::random_device random;
    // Letters and digits of our own making only: this name is the one text spliced into SQL.
    schema_ = "contract_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(random() % 1'000'000);
    if (auto created = admin_.Execute("CREATE SCHEMA " + schema_); !created) return created.error().Message();
    created_ = true;
    return {};
  }

  std::unique_ptr<backend::Storage> Connect() override {
    return std::make_unique<backend::PostgresStorage>(backend::PostgresStorage::Settings{connectionString()});
  }
  std::string connectionString() const override {
    // The settings are appended as further words, so server_ must be in libpq's keyword=value
    // form. The search_path makes unqualified table names resolve inside this store's schema.
    return server_ + " application_name=" + schema_ + " options='-csearch_path=" + schema_ + "'";
  }
  std::string name() const override { return schema_; }
  backend::PostgresConnection* admin() override { return &admin_; }

 private:
  std::string server_;
  std::string schema_;
  backend::PostgresConnection admin_;
  bool created_ = false;
};

}  // namespace

std::unique_ptr<StoreUnderTest> StoreUnderTest::Make(const std::string& kind, std::string& skipReason) {
  if (kind == "sqlite") return std::make_unique<SqliteStore>();
  const char* server = std::getenv(kPostgresVariable);
  if (server == nullptr || *server == '\0') {
    skipReason = std::string("PostgreSQL half skipped: ") + kPostgresVariable +
                 " is not set (scripts/test starts a server and sets it; or point it at a database you may write)";
    return nullptr;
  }
  auto store = std::make_unique<PostgresStore>(server);
  // A configured but unusable server fails the test as well as giving a skip reason, so a broken
  // setup cannot pass for a missing one.
  if (std::string failure = store->Prepare(); !failure.empty()) {
    ADD_FAILURE() << "the PostgreSQL server of " << kPostgresVariable << " is not usable: " << failure;
    skipReason = "the PostgreSQL server is not usable";
    return nullptr;
  }
  return store;
}

}  // namespace backendtest
