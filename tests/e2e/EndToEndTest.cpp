// The system as processes: a table server and scripted clients over TLS on loopback, sharing a
// temporary backend file with this test, which reads the outcome from the store.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/DisconnectReason.h"
#include "EndToEndFixture.h"
#include "Networking/NetworkMessages.h"
#include "backend/FieldWriter.h"
#include "backend/IdTokenCodec.h"
#include "backend/HttpsCaller.h"
#include "net/NetworkClient.h"
#include "net/tls/TlsClientTransport.h"

namespace {

using namespace e2etest;

// Walks one stake through the store. The account starts at 1000, a buy-in of 500 leaves 500 while
// the client is seated, and leaving brings it back to 1000. The script's pause holds the client at
// its seat so that the middle state can be checked before it goes on.
TEST_F(EndToEndTest, AScriptedClientJoinsOverTlsTakesASeatAndLeavesWithItsMoneyBack) {
  // The script sends no approve command of its own: this option makes the buy-in of 500, which the
  // client later prints as "approved 500".
  auto server = StartServer(SEKA_E2E_SERVER, {"--auto-approve", "500"});
  ASSERT_TRUE(server);
  // The server's ready line and its record in the store must name the same certificate and port,
  // since the client is given only a table id and prints the server's address itself.
  const auto registered = Read(std::string("servers/") + kServerId);
  EXPECT_EQ(registered.FieldAs<std::string>("CertSha256"), ready->cert);
  EXPECT_EQ(registered.FieldAs<int>("Port"), ready->port);
  EXPECT_EQ(registered.ToRecord<GameServerData>()->Status, GameServerStatus::Active);
  EXPECT_EQ(Read("tables/" + tableId).ToRecord<PokerTableSetup>()->Status, TableStatus::Active);

  ChildProcess client(SEKA_E2E_CLIENT, {"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile"), "--email", kEmail,
                                        "--password", kPassword, "--table", tableId, "--script",
                                        "account; await admitted; sit 0; await approved; pause; leave"});
  // The exact lines in their order, since each is compared with the next line read: an additional
  // line between two of them fails the test as surely as a lost one.
  const std::vector<std::string> untilPause{"signed-in " + userId + " " + kEmail,
                                            "server 127.0.0.1 " + std::to_string(ready->port),
                                            "connecting " + tableId,
                                            "account 1000 none",
                                            "table-scene PokerClient",
                                            "admitted",
                                            "seated 0",
                                            "approved 500"};
  for (const std::string& expected : untilPause) {
    // A fatal check, because after one mismatch the later comparisons would be off by a line and
    // say nothing useful. The transcript shows what the client printed instead.
    ASSERT_EQ(client.ReadLine(kProcessTimeout), expected) << client.Transcript();
  }
  // The buy-in has left the account and the lobby would offer this table again.
  ASSERT_TRUE(PumpUntil([&] { return Account().balance == 500; })) << Account().balance;
  EXPECT_EQ(Account().activeGame, tableId);

  // Ends the script's pause. It must come after the checks of the seated state, because the next
  // step is leave, which returns the 500 and clears the active game.
  client.WriteLine("go");
  EXPECT_EQ(client.ReadLine(kProcessTimeout), "offline ManualDisconnect") << client.Transcript();
  EXPECT_EQ(client.ReadLine(kProcessTimeout), "done") << client.Transcript();
  EXPECT_EQ(client.Wait(kProcessTimeout), 0);

  // The server awaits its writes before it exits: what it wrote is all there.
  Stop(*server);
  // Read once and not polled as above: the server has exited, so no later write of its own can
  // change the balance. 500 left on the account plus 500 returned makes 1000.
  const UserReadonlyData account = Account();
  EXPECT_EQ(account.balance, 1000);
  EXPECT_FALSE(account.activeGame.has_value());
  EXPECT_EQ(Read("tables/" + tableId).ToRecord<PokerTableSetup>()->Status, TableStatus::Terminated);
  EXPECT_EQ(Read(std::string("servers/") + kServerId).ToRecord<GameServerData>()->Status, GameServerStatus::Terminated);
}

// A scripted client's lines up to its end, and its exit status.
struct ScriptedRun {
  std::vector<std::string> lines;
  // Empty when Wait gives no exit code; comparing it with 0 or 1 then fails, so callers need no
  // separate check.
  std::optional<int> status;
};

// Reads until no further line comes, then collects the exit status. The time limit applies to each
// line, not to the whole run, so a client that keeps printing may run longer than kProcessTimeout.
ScriptedRun RunScripted(const std::vector<std::string>& arguments) {
  ChildProcess client(SEKA_E2E_CLIENT, arguments);
  while (client.ReadLine(kProcessTimeout)) {
  }
  // Braced initialisers are evaluated left to right, so the lines are taken before Wait. The loop
  // above has to drain the output first, or the last line, which callers examine, could be absent.
  return {client.lines(), client.Wait(kProcessTimeout)};
}

// A server that is down, or a record whose address listens but never answers, is reported at
// once (not after the step's time-out) with the address the client tried: a stopped server (its
// lease released) before any connection, one that died behind a live lease when the connection
// is refused, one that hangs after the connection's time-out.
TEST_F(EndToEndTest, AClientWhoseServerCannotBeReachedSaysSoWithTheAddressItTried) {
  // Run and stopped only for what it leaves behind: a server record with a released lease, and a
  // port on which it no longer listens.
  auto server = StartServer(SEKA_E2E_SERVER);
  ASSERT_TRUE(server);
  const int stoppedPort = ready->port;
  Stop(*server);

  // Accepts connections into its backlog and never reads them: the handshake cannot end.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname below reads
  // the choice back into the same structure.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening is enough for the kernel to complete TCP connections without an accept. The client
  // therefore connects at once and gets stuck in the TLS handshake, which is the case wanted here.
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int silentPort = ntohs(address.sin_port);

  // With an empty reason only the start of the message is checked, up to and including the
  // address; otherwise the whole line must match.
  struct Case {
    int port;
    bool liveLease;
    std::string reason;
  };
  // The order matters: a lease written by one case stays in the record for the next, so the case
  // that needs the released lease has to run first.
  const Case cases[] = {
      {stoppedPort, false, std::string("server ") + kServerId + " is not running (its lease is not live)"},
      {stoppedPort, true, ""},
      {silentPort, true, "connecting to 127.0.0.1:" + std::to_string(silentPort) + " timed out"},
  };
  for (const Case& c : cases) {
    // Holds only the fields to change. The rest of the server's record, such as its address, stays
    // as the stopped server left it.
    backend::Map record{{"Port", c.port}};
    if (c.liveLease) {
      record["LeaseHolder"] = "1@a-host-that-hangs";
      // An hour ahead is well beyond the length of a run, so the lease cannot expire while the
      // client is trying to connect.
      record["LeaseExpiresAt"] = backend::ToValue(std::chrono::system_clock::now() + std::chrono::hours(1));
    }
    ASSERT_TRUE(Await(Service().documents().DocAt(std::string("servers/") + kServerId).Update(std::move(record))).IsCompletedSuccessfully());
    const ScriptedRun run = RunScripted({"--headless", "--backend", backendUrl, "--backend-pin", backendPin, "--profile", dir.File("profile"), "--email", kEmail,
                                         "--password", kPassword, "--table", tableId, "--step-timeout", "120", "--script", "await admitted; leave"});
    ASSERT_FALSE(run.lines.empty());
    const std::string expected = "error cannot connect to the table server at 127.0.0.1:" + std::to_string(c.port) + ": ";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with the expected text.
    EXPECT_EQ(run.lines.back().rfind(expected, 0), 0u) << run.lines.back();
    if (!c.reason.empty()) {
      EXPECT_EQ(run.lines.back(), expected + c.reason);
    }
    EXPECT_EQ(run.status, 1);
  }
  ::close(silent);
}

// Each client keeps the sign-in of its own profile; one started without --email names the user
// it plays as, and one with nobody signed in refuses to join.
TEST_F(EndToEndTest, AClientWithoutAnEmailSaysWhoSignedInOrThatNobodyDid) {
  const std::vector<std::string> backend{"--headless", "--backend", backendUrl, "--backend-pin", backendPin};
  // Takes the words by value and puts the common backend arguments in front of them, leaving the
  // shared list unchanged for the next run.
  const auto with = [&backend](std::vector<std::string> words) {
    words.insert(words.begin(), backend.begin(), backend.end());
    return words;
  };
  const std::string signedIn = "signed-in " + userId + " " + kEmail;
  // This run has to come first: it leaves the sign-in in the profile directory that the next run
  // depends on.
  ScriptedRun run = RunScripted(with({"--profile", dir.File("profile"), "--email", kEmail, "--password", kPassword, "--script", "account"}));
  EXPECT_EQ(run.lines, (std::vector<std::string>{signedIn, "account 1000 none", "done"}));
  EXPECT_EQ(run.status, 0);

  // The same profile without email or password must print the same three lines, which shows that
  // the user came from the kept sign-in.
  run = RunScripted(with({"--profile", dir.File("profile"), "--script", "account"}));
  EXPECT_EQ(run.lines, (std::vector<std::string>{signedIn, "account 1000 none", "done"}));
  EXPECT_EQ(run.status, 0);

  // A different profile directory, so the sign-in kept above does not apply. The error is the only
  // line: the client gives up before it reports a server or a connection.
  run = RunScripted(with({"--profile", dir.File("nobody"), "--table", tableId, "--script", "await admitted"}));
  EXPECT_EQ(run.lines, (std::vector<std::string>{"error no user is signed in (give --email and --password, or the --profile of a signed-in client)"}));
  EXPECT_EQ(run.status, 1);
}

// A raw client of this process: it sends one handshake request with the given token and
// records the answer and whether the server then closed the connection.
struct HandshakeOutcome {
  // Stays empty when no answer came, which is different from an answer that refuses.
  std::optional<AuthResponseMessage> response;
  bool closedByServer = false;
};

// The constructor starts the connection and Send drives it to its end, so one object serves one
// attempt. The message handler captures this, so the object must stay where it was built while the
// client lives.
class RawHandshake {
 public:
  RawHandshake(const ServerReadyLine& server, engine::ManualDriver& driver) : driver_(driver) {
    net::TlsClientSettings settings;
    settings.pinnedFingerprint = server.cert;
    client_ = std::make_unique<net::NetworkClient>(std::make_unique<net::TlsClientTransport>(settings));
    // Registered before Connect, so that no answer can arrive without a handler for it.
    client_->RegisterHandler<AuthResponseMessage>([this](const AuthResponseMessage& message) { outcome_.response = message; }, false);
    client_->Connect("127.0.0.1", static_cast<std::uint16_t>(server.port));
  }

  HandshakeOutcome Send(const std::string& token, const std::string& tableId) {
    // Also stops waiting when the client is no longer active, so a failed connection does not use
    // up the whole time limit.
    if (!PumpUntil([this] { return client_->isConnected() || !client_->active(); })) return outcome_;
    AuthRequestMessage request;
    request.idToken = token;
    request.tableID = tableId;
    client_->Send(request);
    PumpUntil([this] { return outcome_.response.has_value() || !client_->active(); });
    // Nothing in this class closes the client, so its becoming inactive is taken as the server's
    // doing. False means that it was still active at the time limit.
    outcome_.closedByServer = PumpUntil([this] { return !client_->active(); });
    return outcome_;
  }

 private:
  // Tests the condition before the deadline, so one that already holds returns true without
  // polling. Both the raw client and the engine driver have to be advanced in each round, since
  // this thread runs them.
  template <class Predicate>
  bool PumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      client_->Poll();
      driver_.Step();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Borrowed from the fixture, and must outlive this object.
  engine::ManualDriver& driver_;
  std::unique_ptr<net::NetworkClient> client_;
  HandshakeOutcome outcome_;
};

// Both tokens carry the claims of a real user, so a refusal can rest only on the signature or its
// key, not on an unknown account or an expired sign-in.
TEST_F(EndToEndTest, AForgedOrOtherServicesTokenIsRefusedByTheServiceAndTheTableServer) {
  auto server = StartServer(SEKA_E2E_SERVER);
  ASSERT_TRUE(server);

  // A genuine sign-in through seka-backend, then the same user's claims signed by another key
  // under the service's key id (forged), and by a key of another service (its own key id).
  auto client = OpenClient();
  auto session = Await(client->accounts().SignIn(kEmail, kPassword));
  ASSERT_TRUE(session.IsCompletedSuccessfully()) << session.Error();
  const auto genuine = Await(session.Result()->RequestIdToken(true));
  ASSERT_TRUE(genuine.IsCompletedSuccessfully());
  auto claims = backend::IdTokenCodec::ReadClaims(genuine.Result());
  ASSERT_TRUE(claims);
  backend::SigningKey forgery = backend::IdTokenCodec::NewKey();
  // With the genuine key id the forged token points at a key the service really has, so the check
  // must reach the signature and fail there. The other token keeps the id of its own new key.
  forgery.keyId = claims.value().keyId;
  const std::string forged = backend::IdTokenCodec::Sign(claims.value(), forgery);
  const std::string otherService = backend::IdTokenCodec::Sign(claims.value(), backend::IdTokenCodec::NewKey());

  for (const std::string& token : {forged, otherService}) {
    // The service refuses a call made with it.
    backend::HttpsCaller http(backend::ServiceEndpoint::Parse(backendUrl, backendPin, "").value(), 5s);
    // Asks for a table that exists, so the 401 comes from the token and not from an absent
    // document.
    const auto reply = http.Call("GET", "/v1/documents/tables/" + tableId, "", "Bearer " + token, true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value().status, 401) << reply.value().body;
    // And so does the table server.
    const HandshakeOutcome outcome = RawHandshake(*ready, driver).Send(token, tableId);
    ASSERT_TRUE(outcome.response.has_value());
    EXPECT_FALSE(outcome.response->success);
    EXPECT_EQ(outcome.response->disconnectReason, DisconnectReason::InvalidCredentials);
    EXPECT_TRUE(outcome.closedByServer);
  }
  // Neither refused handshake may have marked the user as being in a game.
  EXPECT_FALSE(Account().activeGame.has_value());
  Stop(*server);
}

TEST_F(EndToEndTest, TheRealServerOpensItsSwaraTablesFailsAnImpossibleOneAndStopsOnSignal) {
  const auto help = RunToEnd(SEKA_SERVER, {"--help"});
  ASSERT_TRUE(help);
  EXPECT_NE(help->find("Usage: seka-server"), std::string::npos);
  // A record seka-admin would refuse: a blind of 0.
  PokerTableSetup impossible = *Read("tables/" + tableId).ToRecord<PokerTableSetup>();
  // The copy keeps the other fields of the valid table. It needs its own id, or the write below
  // would replace the good record.
  impossible.Id = "5b0f3c1e-2d47-4a8e-9c61-7e2a9d4b8f03";
  impossible.Mode = TableGameMode::Poker21;
  impossible.Blind = 0;
  ASSERT_TRUE(Await(Service().documents().Collection("tables").Doc(impossible.Id).Set(backend::ToFields(impossible))).IsCompletedSuccessfully());
  const std::string impossibleId = impossible.Id;

  auto server = StartServer(SEKA_SERVER);
  ASSERT_TRUE(server);
  // The store holds two tables for this server but the ready line counts one: the impossible table
  // is marked Failed without keeping the server from starting.
  EXPECT_EQ(server->lines().back(), "ready port=" + std::to_string(ready->port) + " cert=" + ready->cert + " tables=1");
  const auto table = Read("tables/" + tableId).ToRecord<PokerTableSetup>();
  EXPECT_EQ(table->Status, TableStatus::Active);
  EXPECT_EQ(table->GameServerId, kServerId);
  EXPECT_EQ(Read("tables/" + impossibleId).ToRecord<PokerTableSetup>()->Status, TableStatus::Failed);
  const auto registered = Read(std::string("servers/") + kServerId).ToRecord<GameServerData>();
  EXPECT_EQ(registered->Id, kServerId);
  EXPECT_EQ(registered->IpAddress, "127.0.0.1");
  EXPECT_EQ(registered->Port, ready->port);
  server->Signal(SIGINT);
  // Waits for the closing line before the exit code, so both the announced stop and the clean exit
  // are checked; the store is read only after that.
  EXPECT_TRUE(server->WaitForLine("stopped", kProcessTimeout)) << server->Transcript();
  EXPECT_EQ(server->Wait(kProcessTimeout), 0) << server->Transcript();
  EXPECT_EQ(Read(std::string("servers/") + kServerId).ToRecord<GameServerData>()->Status, GameServerStatus::Terminated);
  EXPECT_EQ(Read("tables/" + tableId).ToRecord<PokerTableSetup>()->Status, TableStatus::Terminated);
}

TEST_F(EndToEndTest, AConfigurationFileAddsItsTablesAndAMisspeltSettingIsRefused) {
  const std::string configured = "3e1a6c2b-7f44-4d7b-9a55-0c6f2f3d8e11";
  const std::string config = dir.File("server.json");
  std::FILE* file = std::fopen(config.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The file's serverId differs from the one on the command line. The later check that the table
  // belongs to kServerId shows that the command line wins.
  std::fprintf(file,
               "{\"serverId\": \"ignored-by-the-command-line\", \"timings\": {\"timeToJoin\": 5},\n"
               " \"tables\": [{\"id\": \"%s\", \"mode\": \"Poker21\", \"name\": \"Стіл з файлу\", \"maxPlayers\": 4,\n"
               "              \"maxTotalPlayers\": 4, \"blind\": 20, \"hours\": 2}]}\n",
               configured.c_str());
  // Closing flushes the text to disk, which must happen before the server opens the file.
  std::fclose(file);

  auto server = StartServer(SEKA_E2E_SERVER, {"--config", config});
  ASSERT_TRUE(server);
  // One table from the store and one from the file.
  EXPECT_NE(server->lines().back().find(" tables=2"), std::string::npos) << server->lines().back();
  const auto table = Read("tables/" + configured).ToRecord<PokerTableSetup>();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Id, configured);
  EXPECT_EQ(table->Mode, TableGameMode::Poker21);
  EXPECT_EQ(table->Name, "Стіл з файлу");
  EXPECT_EQ(table->MaxPlayers, 4);
  EXPECT_EQ(table->Blind, 20);
  EXPECT_EQ(table->GameServerId, kServerId);
  EXPECT_EQ(table->Status, TableStatus::Active);
  // The cast drops the part of a minute: 2 hours are 120 minutes, and a few seconds after the
  // start 119 remain. The bounds accept 111 to 120, which leaves room for a slow start.
  const auto hoursLeft = std::chrono::duration_cast<std::chrono::minutes>(table->TerminationTime - std::chrono::system_clock::now());
  EXPECT_GT(hoursLeft.count(), 110);
  EXPECT_LE(hoursLeft.count(), 120);
  Stop(*server);

  // Reopening for writing empties the file, so the unknown key is all that the next server finds
  // in it.
  file = std::fopen(config.c_str(), "w");
  std::fputs("{\"tabels\": []}", file);
  std::fclose(file);
  ChildProcess refused(SEKA_E2E_SERVER, {"--config", config});
  EXPECT_EQ(refused.Wait(kProcessTimeout), 2);
}

TEST_F(EndToEndTest, AStoreIsMadeOnlyByTheExplicitStepAndAReadOnlyOneServesReads) {
  const std::string typo = dir.File("stroe.db");
  ChildProcess missing(SEKA_BACKEND, {"--store", typo, "--port", "0"});
  EXPECT_EQ(missing.Wait(kProcessTimeout), 2);
  // The exit code alone is not enough: a mistyped path must not leave a new, empty store behind
  // either.
  EXPECT_FALSE(std::filesystem::exists(typo));
  ChildProcess again(SEKA_BACKEND, {"--store", store, "--create"});
  EXPECT_EQ(again.Wait(kProcessTimeout), 2);
  // A client takes an address, never a store: a path there is a usage error.
  ChildProcess client(SEKA_E2E_CLIENT, {"--headless", "--backend", store, "--frames", "1"});
  EXPECT_EQ(client.Wait(kProcessTimeout), 2);

  // The writable backend has to be stopped before the read-only one opens the same store.
  StopBackend();
  // Port 0 lets the system choose, so the new address comes from the ready line; backendUrl still
  // names the backend just stopped.
  backendProcess = std::make_unique<ChildProcess>(SEKA_BACKEND, std::vector<std::string>{"--store", store, "--port", "0", "--read-only"});
  const auto line = backendProcess->WaitForLine("ready ", kProcessTimeout);
  ASSERT_TRUE(line) << backendProcess->Transcript();
  EXPECT_NE(line->find(" read-only"), std::string::npos);
  // Room for 64 hexadecimal digits and the terminating null, matching the width of 64 in the scan
  // below, so the scan cannot write past the end.
  char cert[65] = {};
  int port = 0;
  ASSERT_EQ(std::sscanf(line->c_str(), "ready port=%d cert=%64[0-9a-f]", &port, cert), 2);
  const std::vector<std::string> caller{"--backend", "https://127.0.0.1:" + std::to_string(port), "--backend-pin", cert, "--credential", credentialFile};
  auto with = [&](std::vector<std::string> words) {
    std::vector<std::string> all = caller;
    all.insert(all.end(), words.begin(), words.end());
    return all;
  };
  const auto users = RunToEnd(SEKA_ADMIN, with({"users", "list"}));
  ASSERT_TRUE(users);
  EXPECT_NE(users->find(kEmail), std::string::npos);
  ChildProcess write(SEKA_ADMIN, with({"users", "create", "--email", "new@example.test", "--password", kPassword}));
  // Exit code 1, unlike the 2 of the usage errors above: the command was well formed, but the
  // store did not take the write.
  EXPECT_EQ(write.Wait(kProcessTimeout), 1);
  backendProcess->Signal(SIGTERM);
  EXPECT_EQ(backendProcess->Wait(kProcessTimeout), 0);
  // The process has already been waited for, so the fixture is left holding none.
  backendProcess.reset();
}

}  // namespace
