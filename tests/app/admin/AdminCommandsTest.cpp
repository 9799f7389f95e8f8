#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "AdminCommands.h"
#include "AdminSession.h"
#include "platform/backend/BackendTestSupport.h"

namespace {

class AdminCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.Start();
    session = std::make_unique<AdminSession>(service.CallerOptions(backend::BackendOptions::Mode::Service));
    std::string error;
    ASSERT_TRUE(session->Open(error)) << error;
  }
  void TearDown() override { session.reset(); }

  // Runs one command line; returns its exit code, with what it printed in out and err.
  int Run(std::vector<std::string> words) {
    out.str("");
    err.str("");
    AdminCommands commands(*session, out, err);
    return commands.Run(words);
  }

  backendtest::TempDir dir;
  backendtest::ManualClock clock;
  backendtest::LoopbackService service{dir, clock};
  std::unique_ptr<AdminSession> session;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(AdminCommandsTest, CreatesAndCreditsUsers) {
  ASSERT_EQ(Run({"settings", "starting-balance", "250"}), 0) << err.str();
  ASSERT_EQ(Run({"users", "create", "--email", "ann@example.org", "--password", "secret-1"}), 0) << err.str();
  std::string id = out.str();
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Run({"users", "create", "--email", "ANN@example.org", "--password", "secret-2"}), 1) << "e-mails are unique";
  EXPECT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "750"}), 0) << err.str();
  EXPECT_EQ(Run({"users", "credit", "--email", "nobody@example.org", "--amount", "5"}), 1);
  ASSERT_EQ(Run({"users", "list"}), 0);
  EXPECT_NE(out.str().find("ann@example.org"), std::string::npos);

  auto readonly = session->Await(session->backend().documents().DocAt("users/" + id.substr(0, id.find_first_of(" \n")) + "/states/readonly").Get());
  ASSERT_TRUE(readonly.IsCompletedSuccessfully()) << readonly.Error();
  EXPECT_EQ(readonly.Result().FieldAs<std::int64_t>("balance"), 1000);
}

TEST_F(AdminCommandsTest, CreatesAndListsTablesAndSetsTheMinimumVersion) {
  ASSERT_EQ(Run({"tables", "create", "--name", "Вечір", "--mode", "Poker21", "--blind", "20"}), 0) << err.str();
  std::string id = out.str();
  ASSERT_EQ(Run({"tables", "list"}), 0);
  EXPECT_NE(out.str().find(id.substr(0, 36)), std::string::npos);
  EXPECT_NE(out.str().find("Poker21"), std::string::npos);
  EXPECT_EQ(Run({"version", "set-min", "1.2"}), 0) << err.str();
  EXPECT_EQ(Run({"version", "set-min", "1.2.3"}), 2);
}

TEST_F(AdminCommandsTest, BadCommandLinesAreUsageErrors) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"tables", "explode"}), 2);
  EXPECT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "lots"}), 2);
  EXPECT_EQ(Run({"tables", "create", "--name", "x", "--mode", "Poker99"}), 2);
  EXPECT_FALSE(err.str().empty());
}

}  // namespace
