#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "Networking/FirebaseAuthenticator.h"
#include "backend/Backend.h"
#include "backend/IdTokenCodec.h"
#include "backend/UserSession.h"
#include "engine/Log.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryNetwork.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"
#include "platform/backend/BackendTestSupport.h"

namespace connectiontest {

inline constexpr std::uint16_t kPort = 7777;
inline constexpr const char* kTableId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The in-memory network must outlive the runtime, whose scenes hold its transports: a base
// class is destroyed after the classes that follow it.
struct NetworkHolder {
  net::InMemoryNetwork network;
};

// A store of its own, a service and a client backend on it (sharing the test's manual UTC
// clock), the process-wide statics of a table connection reset around each test, and frames
// that also poll the test's own package clients and servers.
class ConnectionTest : public NetworkHolder, public backendtest::BackendTest {
 protected:
  void SetUp() override {
    ResetStatics();
    // As the table server: several backend calls at once.
    auto serviceOptions = Options(backend::BackendOptions::Mode::Service);
    serviceOptions.concurrentCalls = 8;
    service = Open(serviceOptions);
    client = std::shared_ptr<backend::Backend>(OpenClient("profile"));
  }
  void TearDown() override {
    runtime.scenes().DestroyAll();
    ResetStatics();
  }
  static void ResetStatics() {
    StaticLinkingFields::ResetToInitialValues();
    FirebaseIntegration::ResetStaticState();
    ClientConnectionArgs::current.reset();
    FirebaseAuthenticator::targetTableID.clear();
  }

  // A registered user (starting balance 1000).
  std::string CreateUser(const std::string& email) {
    const auto created = Await(service->admin().CreateAccount(email, kPassword));
    EXPECT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
    return created.Result();
  }
  void UpdateState(const std::string& userId, const std::string& document, backend::Map fields) {
    ExpectOk(service->documents().DocAt("users/" + userId + "/states/" + document).Update(std::move(fields)));
  }
  // A fresh ID token of the user, signed in on the client backend.
  std::string TokenOf(const std::string& email) {
    const auto session = Await(client->accounts().SignIn(email, kPassword));
    EXPECT_TRUE(session.IsCompletedSuccessfully()) << session.Error();
    return Await(session.Result()->RequestIdToken(true)).Result();
  }
  // The claims of a genuine token, valid for an hour, signed with another key under the
  // store's key id.
  static std::string Forge(const std::string& genuineToken) {
    const auto claims = backend::IdTokenCodec::ReadClaims(genuineToken);
    backend::SigningKey forgery = backend::IdTokenCodec::NewKey();
    forgery.keyId = claims.value().keyId;
    return backend::IdTokenCodec::Sign(claims.value(), forgery);
  }

  // A package client without an authenticator: it counts as authenticated on its own side,
  // so it can send handshake messages by hand.
  net::NetworkClient& AddWireClient() {
    wireClients.push_back(std::make_unique<net::NetworkClient>(std::make_unique<net::InMemoryClientTransport>(network)));
    return *wireClients.back();
  }

  // One frame: the test's own clients and servers are polled, then the runtime steps.
  void Step() {
    for (const auto& wire : wireClients) wire->Poll();
    for (net::NetworkServer* server : polledServers) {
      server->Poll();
      server->SendDirtyState();
    }
    driver.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  template <class Predicate>
  bool RunUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step();
    }
    return true;
  }
  // Frames for a while of real time, so that backend work under way has arrived.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    RunUntil([&] { return std::chrono::steady_clock::now() > until; });
  }
  // Frames worth `seconds` of engine time.
  void RunFor(double seconds) {
    for (double elapsed = 0; elapsed + 1e-9 < seconds; elapsed += 1.0 / 60) Step();
  }

  static constexpr const char* kPassword = "secret-1";
  std::unique_ptr<backend::Backend> service;
  std::shared_ptr<backend::Backend> client;
  std::vector<std::unique_ptr<net::NetworkClient>> wireClients;
  std::vector<net::NetworkServer*> polledServers;
  engine::LogCapture log;
};

}  // namespace connectiontest
