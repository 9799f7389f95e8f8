// Two seka-backend processes on one PostgreSQL database, as on two machines: a listener through
// either one sees what a caller writes through the other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "ChildProcess.h"
#include "backend/Backend.h"
#include "platform/backend/BackendTestSupport.h"
#include "platform/backend/contract/StoreUnderTest.h"

namespace {

using namespace backend;
using namespace std::chrono_literals;

constexpr auto kProcessTimeout = 30s;
constexpr int kUsageError = 2;

std::string FileText(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A password on the command line is refused before anything connects, and the refusal does not
// repeat it; so is a string libpq cannot read. Needs no database server.
TEST(DatabaseOptionTest, APasswordOrAnUnreadableConnectionOnTheCommandLineIsRefusedWithoutRepeatingIt) {
  backendtest::TempDir dir;
  const std::string refusals[] = {
      "host=db.example dbname=seka user=seka password=hunter2",
      "postgresql://seka:hunter2@db.example/seka",
      "host=db.example password='hunter2 hunter2",
      "postgresql://seka:hunter2@db.example/seka?nosuchoption=1",
  };
  for (const std::string& database : refusals) {
    const auto log = dir.File("refused.log");
    ChildProcess refused(SEKA_BACKEND, {"--database", database, "--port", "0"}, log);
    EXPECT_EQ(refused.Wait(kProcessTimeout), kUsageError) << database;
    const auto said = FileText(log);
    EXPECT_NE(said.find("--database"), std::string::npos) << said;
    EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
  }
}

class SharedDatabaseTest : public backendtest::BackendTest {
 protected:
  SharedDatabaseTest() : BackendTest(false) {}

  void SetUp() override {
    std::string skipReason;
    store = backendtest::StoreUnderTest::Make("postgres", skipReason);
    if (!store) GTEST_SKIP() << skipReason;
    // The connection string holds the password: in a file of the service's only, not on a command line.
    config = dir.File("backend.json");
    std::ofstream(config) << R"({"database": ")" << store->connectionString() << R"(", "passwordCost": "minimal"})";
    ::chmod(config.c_str(), 0600);
    WritePasswordFile();
    credentialFile = dir.File("service.secret");
    std::ofstream(dir.File("limits.json")) << R"({"passwordCost": "minimal"})";
    // Serving a database that holds no store yet is refused, as a missing store file is.
    ChildProcess noStore(SEKA_BACKEND, {"--config", config, "--port", "0"}, dir.File("no-store.log"));
    EXPECT_EQ(noStore.Wait(kProcessTimeout), kUsageError);
    ASSERT_TRUE(RunToEnd(SEKA_BACKEND, {"--config", config, "--create"}));
    ASSERT_FALSE(RunToEnd(SEKA_BACKEND, {"--config", config, "--create"}));  // there is one already
    ASSERT_TRUE(RunToEnd(SEKA_BACKEND, {"--config", config, "--issue-credential", "e2e", "--credential-out", credentialFile}));
    std::ifstream in(credentialFile);
    std::getline(in, credential);
  }

  // The other way an operator keeps the password off the command line: libpq's password file
  // (the environment names it for the processes this test starts), and --database without it.
  // The test server's connection string is plain key=value words.
  void WritePasswordFile() {
    std::map<std::string, std::string> words;
    std::istringstream in(store->connectionString());
    for (std::string word; in >> word;) {
      const auto equals = word.find('=');
      if (equals == std::string::npos) continue;
      if (word.compare(0, equals, "password") == 0) {
        words["password"] = word.substr(equals + 1);
      } else {
        databaseWithoutPassword += (databaseWithoutPassword.empty() ? "" : " ") + word;
        words[word.substr(0, equals)] = word.substr(equals + 1);
      }
    }
    if (words.count("password") == 0) return;
    const auto file = dir.File("pgpass");
    std::ofstream(file) << words["host"] << ':' << (words.count("port") ? words["port"] : "5432") << ":*:" << words["user"] << ':'
                        << words["password"] << '\n';
    ::chmod(file.c_str(), 0600);
    ::setenv("PGPASSFILE", file.c_str(), 1);
  }

  // Starts one more seka-backend on the database and opens a service caller through it.
  std::unique_ptr<Backend> StartBackendProcess(const std::string& name, std::vector<std::string> storeOptions) {
    storeOptions.insert(storeOptions.end(), {"--port", "0", "--cert", dir.File(name + "-cert.pem"), "--key", dir.File(name + "-key.pem")});
    processes.push_back(std::make_unique<ChildProcess>(SEKA_BACKEND, storeOptions));
    const auto line = processes.back()->WaitForLine("ready ", kProcessTimeout);
    int port = 0;
    char cert[65] = {};
    if (!line || std::sscanf(line->c_str(), "ready port=%d cert=%64[0-9a-f]", &port, cert) != 2) {
      ADD_FAILURE() << "seka-backend did not get ready:\n" << processes.back()->Transcript();
      return nullptr;
    }
    access = backendtest::ServiceAccess{"https://127.0.0.1:" + std::to_string(port), cert, credential};
    return OpenService();
  }

  void TearDown() override {
    for (auto& process : processes) {
      process->Signal(SIGTERM);
      EXPECT_EQ(process->Wait(kProcessTimeout), 0) << process->Transcript();
    }
    ::unsetenv("PGPASSFILE");
  }

  std::unique_ptr<backendtest::StoreUnderTest> store;
  std::string config;
  std::string credentialFile;
  std::string credential;
  std::string databaseWithoutPassword;
  std::vector<std::unique_ptr<ChildProcess>> processes;
};

TEST_F(SharedDatabaseTest, ListenersOfEitherProcessSeeWritesMadeThroughTheOther) {
  auto first = StartBackendProcess("first", {"--config", config});
  auto second = StartBackendProcess("second", {"--database", databaseWithoutPassword, "--config", dir.File("limits.json")});
  ASSERT_TRUE(first && second);
  std::vector<int> seenByFirst, seenBySecond;
  int secondSnapshots = 0;
  auto firstListener = first->documents().DocAt("tables/t1").Listen([&](const Document& table) {
    seenByFirst.push_back(table.FieldAs<int>("PlayersCount").value_or(-1));
  });
  auto secondListener = second->documents().Collection("tables").Listen([&](const QueryResult& result) {
    ++secondSnapshots;
    for (const Change& change : result.changes) seenBySecond.push_back(change.document.FieldAs<int>("PlayersCount").value_or(-1));
  });
  ASSERT_TRUE(PumpUntil([&] { return seenByFirst.size() == 1 && secondSnapshots == 1; }));

  ExpectOk(second->documents().DocAt("tables/t1").Set({{"PlayersCount", 2}}));
  // A query listener coalesces writes that come within its interval, so the second write
  // waits until both listeners have heard the first.
  ASSERT_TRUE(PumpUntil([&] { return seenByFirst.size() == 2 && seenBySecond.size() == 1; }));
  ExpectOk(first->documents().DocAt("tables/t1").Increment({{"PlayersCount", 1}}));
  ASSERT_TRUE(PumpUntil([&] { return seenByFirst.size() == 3 && seenBySecond.size() == 2; }));

  EXPECT_EQ(seenByFirst, (std::vector<int>{-1, 2, 3}));
  EXPECT_EQ(seenBySecond, (std::vector<int>{2, 3}));
  firstListener.Stop();
  secondListener.Stop();
}

}  // namespace
