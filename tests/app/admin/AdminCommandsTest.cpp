/*
 * Runs the admin commands against a loopback backend service and checks exit codes, printed text
 * and stored documents. Each test goes through Run, which builds a fresh AdminCommands on the
 * shared session, so what one command leaves for the next lives in the service. In these tests 0
 * means done, 1 a well-formed command that was refused, and 2 a mistake in the command line.
 * Situations the commands do not create, such as server records and matches, are put in with
 * Write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "AdminCommands.h"
#include "AdminSession.h"
#include "CommandOptions.h"
#include "Core/GameServerStatus.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/FieldWriter.h"
#include "platform/backend/BackendTestSupport.h"

namespace {

class AdminCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service must be running before the session opens, because the session takes its options
    // from it.
    service.Start();
    session = std::make_unique<AdminSession>(service.CallerOptions(backend::BackendOptions::Mode::Service));
    std::string error;
    ASSERT_TRUE(session->Open(error)) << error;
  }
  // The session is closed here, while the service it talks to still exists.
  void TearDown() override { session.reset(); }

  // Runs one command line; returns its exit code, with what it printed in out and err.
  int Run(std::vector<std::string> words) {
    // Both streams are emptied for each command, so they hold the output of the last one only.
    // Copy an id out of them before the next Run.
    out.str("");
    err.str("");
    AdminCommands commands(*session, out, err);
    return commands.Run(words);
  }

  // Writes one document as the service would.
  void Write(const std::string& path, backend::Map fields) {
    auto written = session->Await(session->backend().documents().DocAt(path).Set(std::move(fields)));
    // A failing ASSERT returns from this helper but not from the calling test, which is marked as
    // failed and carries on.
    ASSERT_TRUE(written.IsCompletedSuccessfully()) << written.Error();
  }
  // The id a create command printed.
  std::string PrintedId() const { return out.str().substr(0, out.str().find('\n')); }

  // The order matters: the service is built from dir and clock, so they must be declared before it
  // and are destroyed after it.
  backendtest::TempDir dir;
  backendtest::ManualClock clock;
  backendtest::LoopbackService service{dir, clock};
  std::unique_ptr<AdminSession> session;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(AdminCommandsTest, CreatesAndCreditsUsers) {
  // The starting balance applies to users created afterwards, so it is set first.
  ASSERT_EQ(Run({"settings", "starting-balance", "250"}), 0) << err.str();
  ASSERT_EQ(Run({"users", "create", "--email", "ann@example.org", "--password", "secret-1"}), 0) << err.str();
  std::string id = out.str();
  EXPECT_FALSE(id.empty());
  // The address differs from the first only in case, so this also shows that e-mails are compared
  // without regard to it.
  EXPECT_EQ(Run({"users", "create", "--email", "ANN@example.org", "--password", "secret-2"}), 1) << "e-mails are unique";
  EXPECT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "750"}), 0) << err.str();
  EXPECT_EQ(Run({"users", "credit", "--email", "nobody@example.org", "--amount", "5"}), 1);
  ASSERT_EQ(Run({"users", "list"}), 0);
  EXPECT_NE(out.str().find("ann@example.org"), std::string::npos);

  // The id ends at the first space or line break of the output. The balance is read from the
  // stored document rather than from printed text: 250 at creation plus 750 credited gives 1000.
  auto readonly = session->Await(session->backend().documents().DocAt("users/" + id.substr(0, id.find_first_of(" \n")) + "/states/readonly").Get());
  ASSERT_TRUE(readonly.IsCompletedSuccessfully()) << readonly.Error();
  EXPECT_EQ(readonly.Result().FieldAs<std::int64_t>("balance"), 1000);
}

TEST_F(AdminCommandsTest, CreatesAndListsTablesAndSetsTheMinimumVersion) {
  ASSERT_EQ(Run({"tables", "create", "--name", "Вечір", "--mode", "Poker21", "--blind", "20"}), 0) << err.str();
  std::string id = out.str();
  ASSERT_EQ(Run({"tables", "list"}), 0);
  // The text form of a GUID has 36 characters, which cuts off the line break after the printed id.
  EXPECT_NE(out.str().find(id.substr(0, 36)), std::string::npos);
  EXPECT_NE(out.str().find("Poker21"), std::string::npos);
  EXPECT_EQ(Run({"version", "set-min", "1.2"}), 0) << err.str();
  // Two parts are accepted and three are not; that is a usage error, so 2 and not 1.
  EXPECT_EQ(Run({"version", "set-min", "1.2.3"}), 2);
}

// Covers which tables assign may move and where they go. A table stays if it is closed, if its
// server is running, or if it is already on one of the named servers; the others are spread by
// load. Servers a and b need no record of their own.
TEST_F(AdminCommandsTest, SpreadsTablesOverServersAndLeavesThoseARunningServerHosts) {
  GameServerData running;
  running.Status = GameServerStatus::Active;
  Write("servers/busy", backend::ToFields(running));
  GameServerData stopped;
  stopped.Status = GameServerStatus::Terminated;
  Write("servers/old", backend::ToFields(stopped));
  // Order: server before. The busy server's table and the closed one stay; b already has one.
  const std::vector<std::pair<std::string, std::string>> tables{{"5", "old"}, {"1", ""}, {"2", "busy"}, {"3", "old"}, {"4", "b"}, {"6", ""}};
  // The tables are created out of order on purpose, so the expected sequence can come only from
  // their order values and not from the time of creation.
  std::map<std::string, std::string> ids;
  for (const auto& [order, server] : tables) {
    std::vector<std::string> words{"tables", "create", "--name", "T" + order, "--order", order};
    if (!server.empty()) words.insert(words.end(), {"--server", server});
    ASSERT_EQ(Run(words), 0) << err.str();
    ids[order] = out.str().substr(0, 36);
  }
  // This table has the lowest order and sits on a terminated server, so only its own Terminated
  // status keeps it from being moved first.
  ASSERT_EQ(Run({"tables", "create", "--name", "closed", "--order", "0", "--server", "old", "--status", "Terminated"}), 0) << err.str();

  // The counts start at a 0, b 1 because T4 is on b. T1 makes a 1; T3 meets a tie and goes to a,
  // named first, making a 2; T5 goes to b, making b 2; T6 meets a tie again and makes a 3. The
  // table on busy is the one reported as staying, and the closed one is not mentioned.
  ASSERT_EQ(Run({"tables", "assign", "--servers", "a,b"}), 0) << err.str();
  // In table order, each to the first of the least busy: 1 a, 3 a (b has one), 5 b, 6 a.
  EXPECT_EQ(out.str(), "moved the table " + ids["1"] + " (\"T1\") from no server to a\n" +  //
                           "moved the table " + ids["3"] + " (\"T3\") from old to a\n" +     //
                           "moved the table " + ids["5"] + " (\"T5\") from old to b\n" +     //
                           "moved the table " + ids["6"] + " (\"T6\") from no server to a\n" +
                           "moved 4 tables; 1 stay on servers that are starting or running; now a 3 b 2\n");
  // Running it again must change nothing: every open table is now on a, on b or on the running
  // server.
  ASSERT_EQ(Run({"tables", "assign", "--servers", "a,b"}), 0) << err.str();
  EXPECT_EQ(out.str(), "moved 0 tables; 1 stay on servers that are starting or running; now a 3 b 2\n") << "assigned tables stay";
  ASSERT_EQ(Run({"tables", "list"}), 0);
  // The tables left out of the moves must still show their former servers in the list.
  EXPECT_NE(out.str().find(ids["2"] + "\tPoker36\tActive\t2\tbusy"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Terminated\t0\told"), std::string::npos) << out.str();
}

TEST_F(AdminCommandsTest, BadCommandLinesAreUsageErrors) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"tables", "explode"}), 2);
  EXPECT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "lots"}), 2);
  EXPECT_EQ(Run({"tables", "create", "--name", "x", "--mode", "Poker99"}), 2);
  // Run empties err each time, so this looks at the message of the last command only, the unknown
  // mode.
  EXPECT_FALSE(err.str().empty());
}

// Each mistake is named as what it is, one line each, and nothing is done.
TEST_F(AdminCommandsTest, EveryMistakeInTheOptionsGetsItsOwnError) {
  // The errors are fragments to be found in err, one for each complaint expected. The line count
  // below depends on their number, so a new case must name every complaint its command causes.
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> errors;
  } cases[] = {
      {{"users", "list", "--all"}, {"users list has no option --all"}},
      {{"tables", "list", "now"}, {"tables list: unexpected word 'now'"}},
      {{"users", "create", "--email", "a@example.org", "--pasword", "x"}, {"users create has no option --pasword", "users create needs --password"}},
      {{"users", "credit", "--email", "a@example.org", "--email", "b@example.org", "--amount", "5"}, {"--email is given more than once"}},
      {{"users", "credit", "--email", "a@example.org", "--amount", "9223372036854775807"},
       {"--amount 9223372036854775807 is out of range (-2147483648 to 2147483647)"}},
      {{"users", "credit", "--email", "a@example.org", "--amount", "99999999999999999999"}, {"is out of range"}},
      {{"users", "credit", "--email", "a@example.org", "--amount", "12abc"}, {"--amount needs a whole number, not '12abc'"}},
      {{"users", "credit", "--email", "--amount", "5"}, {"--email needs a value", "users credit needs --email"}},
      {{"tables", "create", "--name", "x", "--id", "not-a-guid"}, {"--id must be a GUID"}},
      {{"tables", "create", "--name", "x", "--replace"}, {"--replace goes with --id"}},
      {{"tables", "create", "--name", "x", "--blind", "ten", "--hours", "0"}, {"--blind needs a whole number", "--hours 0 is out of range (1 to 8760)"}},
      {{"settings", "starting-balance", "3000000000"}, {"the starting balance 3000000000 is out of range (0 to 2147483647)"}},
      {{"version", "set-min", "1.2", "extra"}, {"version set-min: unexpected word 'extra'"}},
      {{"users", "show"}, {"users show needs --email or --id"}},
      {{"tables", "assign"}, {"tables assign needs --servers"}},
      {{"tables", "assign", "--servers", "a,,b"}, {"--servers is a list of server ids (without '/') separated by commas, not 'a,,b'"}},
      {{"tables", "assign", "--servers", "a,a"}, {"--servers names a twice"}},
  };
  // The user must exist, or the credit cases could fail for want of an account instead of for
  // their options. The final check of the balance uses the same account.
  ASSERT_EQ(Run({"users", "create", "--email", "a@example.org", "--password", "secret-1"}), 0) << err.str();
  for (const auto& c : cases) {
    std::string line;
    for (const auto& word : c.words) line += word + " ";
    // Usage errors throughout. The amounts include one that fits 64 bits but not 32 and one too
    // long even for 64; both must be called out of range, not "not a number".
    EXPECT_EQ(Run(c.words), 2) << line;
    for (const auto& error : c.errors) EXPECT_NE(err.str().find(error), std::string::npos) << line << "\n" << err.str();
    // One line per mistake, and the pointer to --help.
    const std::string complaints = err.str();
    // A misspelled --pasword, for example, gives two complaints, the unknown option and the
    // missing --password, so with the pointer to --help three lines are expected.
    EXPECT_EQ(static_cast<std::size_t>(std::count(complaints.begin(), complaints.end(), '\n')), c.errors.size() + 1) << line << "\n" << complaints;
    EXPECT_TRUE(out.str().empty()) << line;
  }
  ASSERT_EQ(Run({"users", "show", "--email", "a@example.org"}), 0) << err.str();
  // 1000 is the balance a new user gets when nothing is set, so it also shows that the refused
  // starting-balance case changed nothing.
  EXPECT_NE(out.str().find("balance:        1000\n"), std::string::npos) << "nothing was credited:\n" << out.str();
}

TEST_F(AdminCommandsTest, ChangeCommandsSayWhatTheyChanged) {
  ASSERT_EQ(Run({"settings", "starting-balance", "250"}), 0) << err.str();
  // The old value belongs to the message. No starting balance was stored before, so the default of
  // 1000 is shown.
  EXPECT_EQ(out.str(), "new users start with a balance of 250 (was 1000)\n");
  ASSERT_EQ(Run({"version", "set-min", "1.2"}), 0) << err.str();
  EXPECT_EQ(out.str(), "the minimum client version is 1.2 (was none)\n");
  ASSERT_EQ(Run({"version", "set-min", "1.3"}), 0) << err.str();
  EXPECT_EQ(out.str(), "the minimum client version is 1.3 (was 1.2)\n");
  ASSERT_EQ(Run({"users", "create", "--email", "ann@example.org", "--password", "secret-1"}), 0) << err.str();
  // A leading plus is accepted and not repeated in the answer: 250 + 50 = 300.
  ASSERT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "+50"}), 0) << err.str();
  EXPECT_EQ(out.str(), "credited 50 to ann@example.org: balance 250 -> 300\n");
  // 300 - 301 = -1. The amount itself is valid and negative credits are allowed, so this is a
  // refusal with 1, not a usage error; the message names the balance that would result.
  EXPECT_EQ(Run({"users", "credit", "--email", "ann@example.org", "--amount", "-301"}), 1);
  EXPECT_NE(err.str().find("would become -1"), std::string::npos) << err.str();
}

TEST_F(AdminCommandsTest, TableIdsAreGuidsAndAnExistingOneIsReplacedOnlyWhenAsked) {
  // The same GUID in upper and lower case. The first is given to the command, the second is what
  // must be stored and printed.
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::string stored = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ASSERT_EQ(Run({"tables", "create", "--name", "Перший", "--id", id, "--server", "local-1"}), 0) << err.str();
  EXPECT_EQ(PrintedId(), stored) << "kept in the form the servers write";
  // Given in lower case, the id must still meet the table created in upper case. The message tells
  // what would be lost: status, server and name.
  EXPECT_EQ(Run({"tables", "create", "--name", "Другий", "--id", stored}), 1);
  EXPECT_NE(err.str().find("exists already (Active, server local-1, \"Перший\"); give --replace"), std::string::npos) << err.str();
  ASSERT_EQ(Run({"tables", "create", "--name", "Другий", "--id", stored, "--replace"}), 0) << err.str();
  auto table = session->Await(session->backend().documents().DocAt("tables/" + stored).Get());
  ASSERT_TRUE(table.IsCompletedSuccessfully());
  EXPECT_EQ(table.Result().ToRecord<PokerTableSetup>()->Name, "Другий");
  // The first table was on local-1 and the second command names no server, so an empty field
  // proves that the old document was replaced and not merged.
  EXPECT_EQ(table.Result().ToRecord<PokerTableSetup>()->GameServerId, "") << "the replacement is the new table as given";
}

// Four tables, one for each server state the list tells apart: a server up, one without a record,
// no server at all, and one whose lease ran out.
TEST_F(AdminCommandsTest, TheTableListSaysWhoHostsEachTableAndWhetherItIsUp) {
  ASSERT_EQ(Run({"tables", "create", "--name", "Hosted", "--server", "local-1", "--order", "1"}), 0) << err.str();
  const std::string hosted = PrintedId();
  ASSERT_EQ(Run({"tables", "create", "--name", "Orphan", "--server", "gone-9", "--order", "2"}), 0) << err.str();
  const std::string orphan = PrintedId();
  ASSERT_EQ(Run({"tables", "create", "--name", "Unassigned", "--order", "3"}), 0) << err.str();
  const std::string unassigned = PrintedId();
  ASSERT_EQ(Run({"tables", "create", "--name", "Lapsed", "--server", "frozen-2", "--order", "4"}), 0) << err.str();
  const std::string lapsed = PrintedId();
  GameServerData server;
  server.Id = "local-1";
  server.IpAddress = "127.0.0.1";
  server.Port = 7777;
  server.Status = GameServerStatus::Active;
  server.LeaseHolder = "4242@host-a";
  // Lease times come from the system clock, not from the fixture's manual one. Five minutes leave
  // ample room for a slow run.
  server.LeaseExpiresAt = std::chrono::system_clock::now() + std::chrono::minutes(5);
  Write("servers/local-1", backend::ToFields(server));
  // Still marked Active, but its holder stopped renewing the lease.
  server.Id = "frozen-2";
  // The record is reused, so apart from its id only the expiry differs from the server that is up.
  // One second in the past is enough for the state to change although the status still says
  // Active.
  server.LeaseExpiresAt = std::chrono::system_clock::now() - std::chrono::seconds(1);
  Write("servers/frozen-2", backend::ToFields(server));

  ASSERT_EQ(Run({"tables", "list"}), 0) << err.str();
  std::istringstream lines(out.str());
  std::string line;
  // Only the heading is read from the stream; the rows are looked up in the whole text, so the
  // test does not depend on their order.
  std::getline(lines, line);
  EXPECT_EQ(line, "ID\tMODE\tSTATUS\tORDER\tSERVER\tSERVER-STATE\tNAME");
  const std::string listed = out.str();
  EXPECT_NE(listed.find(hosted + "\tPoker36\tActive\t1\tlocal-1\tup\tHosted\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find(orphan + "\tPoker36\tActive\t2\tgone-9\tno record\tOrphan\n"), std::string::npos) << listed;
  // A table without a server shows a dash in the server column, which keeps the columns in place.
  EXPECT_NE(listed.find(unassigned + "\tPoker36\tActive\t3\t-\tno server\tUnassigned\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find(lapsed + "\tPoker36\tActive\t4\tfrozen-2\tlease ran out\tLapsed\n"), std::string::npos) << listed;
}

TEST_F(AdminCommandsTest, UsersShowTellsTheAccountAndMatchesListTellsWhatHappened) {
  ASSERT_EQ(Run({"users", "create", "--email", "ann@example.org", "--password", "secret-1"}), 0) << err.str();
  // Taken at once, since creating the second user empties out.
  const std::string ann = PrintedId();
  ASSERT_EQ(Run({"users", "create", "--email", "bo@example.org", "--password", "secret-2"}), 0) << err.str();
  const std::string bo = PrintedId();
  Write("users/" + ann + "/states/editable", {{"nickname", "Ann"}, {"avatar", 1}, {"type", "editable"}});
  // The empty nickname is needed further down, where the match list must fall back to the id.
  Write("users/" + bo + "/states/editable", {{"nickname", ""}, {"avatar", 0}});
  // Ann's two flags differ, so yes and no are both seen and a mix-up of the two fields would show.
  Write("users/" + ann + "/states/readonly", {{"balance", 480},
                                              {"activeGame", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                                              {"gamesPlayedCount", 3},
                                              {"gamesWonCount", 1},
                                              {"allTimeCommission", 7},
                                              {"isBanned", false},
                                              {"isChatBlocked", true}});

  ASSERT_EQ(Run({"users", "show", "--email", "ann@example.org"}), 0) << err.str();
  for (const char* expected : {"user:           ", "e-mail:         ann@example.org\n", "nickname:       Ann\n", "balance:        480\n",
                               "active game:    0f8fad5b-d9cb-469f-a165-70867728950e\n", "games:          3 played, 1 won\n",
                               "commission:     7 paid in all\n", "banned:         no\n", "chat blocked:   yes\n"}) {
    EXPECT_NE(out.str().find(expected), std::string::npos) << expected << "\n" << out.str();
  }
  // The same command by id instead of e-mail. No game was ever written for this user, so none is
  // printed.
  EXPECT_EQ(Run({"users", "show", "--id", bo}), 0) << err.str();
  EXPECT_NE(out.str().find("active game:    none\n"), std::string::npos) << out.str();
  EXPECT_EQ(Run({"users", "show", "--email", "nobody@example.org"}), 1);

  MatchHistory match;
  match.id = "m1";
  match.tableId = "0f8fad5b-d9cb-469f-a165-70867728950e";
  match.gameMode = TableGameMode::Poker36;
  match.startTime = std::chrono::system_clock::now() - std::chrono::minutes(2);
  match.endTime = std::chrono::system_clock::now();
  // The position in this list is the player number used in the history: 0 is Ann, 1 is Bo.
  match.players = {ann, bo};
  // Each entry is player number, action and value. The opening balances, card and hand value come
  // before the bets because the listing keeps a running balance for each player and needs its
  // start. Hand values are stored in tenths, so 235 is printed as 23.5.
  match.history = {{0, MatchActionEnum::BalanceValue, 500}, {0, MatchActionEnum::CardValue, 1},  {0, MatchActionEnum::HandValue, 235},
                   {1, MatchActionEnum::BalanceValue, 300}, {0, MatchActionEnum::PokerAnteBank, 10}, {1, MatchActionEnum::PokerAnteBank, 10},
                   {0, MatchActionEnum::PokerRaise, 20},    {1, MatchActionEnum::PokerFall, 0},      {0, MatchActionEnum::PokerWin, 38}};
  Write("matches/m1", backend::ToFields(match));

  ASSERT_EQ(Run({"matches", "list", "--user", "ann@example.org"}), 0) << err.str();
  const std::string listed = out.str();
  // Fragments leave out what changes from run to run, such as ids and times. Ann's balance runs
  // 500 - 10 = 490, 490 - 20 = 470, 470 + 38 = 508; it follows the match alone and has nothing to
  // do with the 480 in her account.
  for (const char* expected : {"newest first: 1\n", "match m1  table 0f8fad5b-d9cb-469f-a165-70867728950e  Poker36  ",
                               "  Ann (", ") starts with 500; cards Туз піки; hand 23.5\n", "  Ann: ante 10 (balance 490)\n",
                               "  Ann: raise 20 (balance 470)\n", "  Ann: win 38 (balance 508)\n"}) {
    EXPECT_NE(listed.find(expected), std::string::npos) << expected << "\n" << listed;
  }
  // Bo has no nickname: his id stands for it.
  EXPECT_NE(listed.find("  " + bo + ": fell\n"), std::string::npos) << listed;
  // The user can be given by id as well as by e-mail, and the match is found for its second player
  // too. The limit of 1 must still let the only match through.
  ASSERT_EQ(Run({"matches", "list", "--user", bo, "--limit", "1"}), 0) << err.str();
  EXPECT_NE(out.str().find("match m1"), std::string::npos);
}

}  // namespace
