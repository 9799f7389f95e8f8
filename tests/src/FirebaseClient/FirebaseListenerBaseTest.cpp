#include "FirebaseClient/FirebaseListenerBase.h"

#include <gtest/gtest.h>

#include <optional>

#include "SignedInTest.h"
#include "backend/Subscription.h"
#include "ui/Text.h"

namespace {

using engine::LogLevel;

// A listening screen with one listener on a document, counting what the base asks of it.
class CountingScreen : public FirebaseListenerBase {
 public:
  // Set before the screen wakes (outside a scene builder a component wakes as it is added).
  CountingScreen(std::string documentPath, uikit::ModalWindow* errorWindow) : path(std::move(documentPath)) { SetErrorWindow(errorWindow); }

  std::string path;
  int attaches = 0;
  int successes = 0;
  int snapshots = 0;
  bool listening() const { return listener_.has_value() && listener_->active(); }

 protected:
  void AttachListeners() override {
    DetachListeners();
    ++attaches;
    listener_ = FirebaseIntegration::Db()->DocAt(path).Listen([this](const backend::Document&) { ++snapshots; });
    WatchListener(*listener_);
  }
  void DetachListeners() override {
    if (listener_) listener_->Stop();
    listener_.reset();
  }
  void OnFirebaseSuccessInitialized() override { ++successes; }

 private:
  std::optional<backend::Subscription> listener_;
};

class FirebaseListenerBaseTest : public firebasetest::SignedInTest {
 protected:
  CountingScreen& MakeScreen(const std::string& path, uikit::ModalWindow* errorWindow = nullptr) {
    // Kept across loads, so that the screen can be looked at after the sign-in scene replaced the others.
    engine::GameObject& object = runtime.scenes().activeScene().CreateRoot("Screen");
    runtime.scenes().KeepAcrossLoads(object);
    return object.AddComponent<CountingScreen>(path, errorWindow);
  }
};

TEST_F(FirebaseListenerBaseTest, ScreensAttachOnceTheBackendIsUpAndASignOutDetachesThemAndLoadsSignInOnce) {
  StartConnection();
  const std::string id = SignUp("anna@example.com");
  FirebaseIntegration::ResetStaticState();  // a new process keeps the sign-in in its profile
  FirebaseIntegration::authSceneName = "SignIn";
  StartConnection(false);
  CountingScreen& early = MakeScreen("users/" + id + "/states/readonly");  // before the start completes
  EXPECT_EQ(early.attaches, 0);
  ASSERT_TRUE(PumpUntil([&] { return early.attaches == 1; }));
  CountingScreen& late = MakeScreen("users/" + id + "/states/editable");  // after: at once
  EXPECT_EQ(late.attaches, 1);
  EXPECT_EQ(late.successes, 1);
  ASSERT_TRUE(PumpUntil([&] { return early.snapshots > 0 && late.snapshots > 0; }));

  FirebaseIntegration::Auth()->SignOut();
  ASSERT_TRUE(PumpUntil([&] { return signInLoads > 0; }));
  Settle();
  EXPECT_EQ(signInLoads, 1);  // both screens asked; the load is guarded
  EXPECT_FALSE(early.listening());
  EXPECT_FALSE(late.listening());
  EXPECT_EQ(early.attaches, 1);  // a stopped listener's completion triggers nothing
  EXPECT_FALSE(log.Contains("Listen failed: "));
}

TEST_F(FirebaseListenerBaseTest, NobodySignedInSendsTheUserToSignInWithoutAttaching) {
  StartConnection();
  CountingScreen& screen = MakeScreen("global/general");
  Settle();
  EXPECT_EQ(screen.attaches, 0);
  EXPECT_EQ(signInLoads, 1);
}

TEST_F(FirebaseListenerBaseTest, ThreeFaultsAreReattachedAndTheFourthShowsTheErrorWindow) {
  StartConnection();
  SignUp("anna@example.com");
  engine::GameObject& windowObject = runtime.scenes().activeScene().CreateRoot("ErrorWindow");
  runtime.scenes().KeepAcrossLoads(windowObject);
  auto& window = windowObject.AddComponent<uikit::ModalWindow>();
  window.SetDescriptionLabel(&windowObject.AddComponent<ui::Text>());
  window.Hide();
  // Another user's read-only document: every listener on it fails.
  CountingScreen& screen = MakeScreen("users/someone-else/states/readonly", &window);
  ASSERT_TRUE(PumpUntil([&] { return window.isOn(); }));
  Settle();
  EXPECT_EQ(screen.attaches, 4);
  EXPECT_EQ(screen.dbReconnectAttempts(), 4);
  EXPECT_EQ(log.Count("Max reconnect attempts reached"), 1u);
  std::size_t failures = 0;
  for (const auto& entry : log.entries()) failures += entry.message.starts_with("Listen failed: ") && entry.level == LogLevel::Error;
  EXPECT_EQ(failures, 4u);
  EXPECT_EQ(window.descriptionText(), "Помилка з'єднання з базою даних. Дані можуть бути неактуальні. Рекомендовано перезайти у гру");
  EXPECT_FALSE(screen.listening());
}

TEST_F(FirebaseListenerBaseTest, ADestroyedScreenIsNeverTouchedByWorkItDeferred) {
  StartConnection();
  const std::string id = SignUp("anna@example.com");
  CountingScreen& screen = MakeScreen("users/" + id + "/states/readonly");
  ASSERT_TRUE(PumpUntil([&] { return screen.snapshots > 0; }));
  FirebaseIntegration::Auth()->SignOut();  // its reaction is deferred to a later frame...
  engine::Destroy(screen.gameObject());    // ...by when the screen is gone
  Settle();
  EXPECT_EQ(signInLoads, 0);
}

}  // namespace
