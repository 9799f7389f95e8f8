#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../platform/backend/BackendTestSupport.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace firebasetest {

// The process's backend connection started over a temporary store, with a sign-in scene that
// only counts its loads; helpers to make and sign in accounts.
class SignedInTest : public backendtest::BackendTest {
 protected:
  void SetUp() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
    runtime.scenes().Register("SignIn", [this](engine::Scene&) { ++signInLoads; });
    FirebaseIntegration::authSceneName = "SignIn";
  }
  void TearDown() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }

  // Starts the connection (on a persistent object, as the start-up object does); with `wait`,
  // until the start has completed.
  void StartConnection(bool wait = true) {
    FirebaseIntegration::UseBackend(std::make_shared<backend::Backend>(Options(backend::BackendOptions::Mode::Client, "profile")));
    engine::GameObject& object = engine::CreateGameObject("Startup");
    runtime.scenes().KeepAcrossLoads(object);
    object.AddComponent<FirebaseIntegration>();
    if (!wait) return;
    ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::IsInitialized() || FirebaseIntegration::ErrorOnInitialization(); }));
  }
  // Registers an account through the connection (which signs it in); returns its id.
  std::string SignUp(const std::string& email, const std::string& password = "secret1") {
    auto created = Await(FirebaseIntegration::Auth()->CreateAccount(email, password));
    EXPECT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
    EXPECT_TRUE(PumpUntil([] { return FirebaseIntegration::User() != nullptr; }));
    return created.IsCompletedSuccessfully() ? created.Result()->userId() : std::string();
  }
  std::unique_ptr<backend::Backend>& Service() {
    if (!service_) service_ = OpenService();
    return service_;
  }

  engine::LogCapture log;
  int signInLoads = 0;
  std::unique_ptr<backend::Backend> service_;
};

}  // namespace firebasetest
