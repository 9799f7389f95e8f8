// The sign-in scene as a player uses it: typing, Tab, Enter and clicks through the input router,
// against the real backend on a temporary store.
#include <gtest/gtest.h>

#include <chrono>

#include "ScreensFixture.h"
#include "engine/Log.h"
#include "uikit/ModalWindow.h"
#include "uikit/TabView.h"

namespace {

using engine::LogLevel;

const char* const kTooShort = "Довжина паролю має бути мінімум 6 символів";
const char* const kMismatch = "Паролі не співпадають";
const char* const kMalformed = "Неправильний формат електронної пошти";
const char* const kPasswordRequired = "Пароль - обов'язковий для введення";

class AccountScreenTest : public screenstest::ScreensTest {
 protected:
  void OpenSignIn() {
    StartClient();
    ASSERT_TRUE(WaitForScene(ClientScenes::kSignInScene));
    ASSERT_TRUE(PumpUntil([&] { return Object("SignIn", "Canvas/Card/Tabs").activeSelf(); }));
  }
  engine::GameObject& Registration(const std::string& name) { return Object("SignIn", "Canvas/Card/Tabs/Pages/Page0/Form/" + name); }
  engine::GameObject& Login(const std::string& name) { return Object("SignIn", "Canvas/Card/Tabs/Pages/Page1/Form/" + name); }
  uikit::ModalWindow& ErrorWindow() { return Get<uikit::ModalWindow>("SignIn", "Canvas/ErrorWindow"); }
  // Clears the field, then types into it as the user does.
  void Retype(engine::GameObject& field, const std::string& text) {
    field.GetComponent<ui::InputField>()->SetText("");
    Fill(field, text);
  }
  // The error window's text after the action, closed again; empty when it did not open.
  template <class Action>
  std::string ErrorAfter(Action action, const char* closeWith = "Buttons/Confirm") {
    action();
    if (!ErrorWindow().isOn()) return {};
    std::string text = ErrorWindow().descriptionText();
    Click(Object("SignIn", std::string("Canvas/ErrorWindow/Panel/") + closeWith));
    EXPECT_FALSE(ErrorWindow().isOn());
    return text;
  }
};

TEST_F(AccountScreenTest, EachCheckFailsWithItsTextInOrderAndNothingIsSent) {
  OpenSignIn();
  struct Case {
    const char* email;
    const char* password;
    const char* confirmation;
    const char* message;
  };
  const Case registrations[] = {
      {"anna@example.com", "  abcde  ", "  abcde  ", kTooShort},  // five characters once trimmed
      {"anna@example.com", "абв", "абв", kTooShort},               // three letters in six bytes
      {"bad", "abc", "xyz", kTooShort},                            // every check fails: the first one speaks
      {"bad", "secret1", "secret2", kMismatch},
      {"annaexample.com", "secret1", " secret1 ", kMalformed},
      {"anna@examplecom", "secret1", "secret1", kMalformed},
      {"   ", "secret1", "secret1", kMalformed},
  };
  bool cross = false;
  for (const Case& c : registrations) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    Retype(Registration("Email"), c.email);
    Retype(Registration("Password"), c.password);
    Retype(Registration("ConfirmPassword"), c.confirmation);
    cross = !cross;  // both of the window's ways to close it
    EXPECT_EQ(ErrorAfter([&] { Click(Registration("RegisterButton")); }, cross ? "Close" : "Buttons/Confirm"), c.message);
  }

  Click(Object("SignIn", "Canvas/Card/Tabs/Strip/Tab1"));
  const Case logins[] = {
      {"anna@example.com", "   ", "", kPasswordRequired},
      {"", "", "", kPasswordRequired},
      {"anna@examplecom", "secret1", "", kMalformed},
  };
  for (const Case& c : logins) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    Retype(Login("Email"), c.email);
    Retype(Login("Password"), c.password);
    EXPECT_EQ(ErrorAfter([&] { Press(ui::EditKey::Submit); }), c.message);  // Enter in the password field
  }
  Settle();
  EXPECT_FALSE(log.Contains("Помилка реєстрації"));
  EXPECT_FALSE(log.Contains("Помилка входу"));
  EXPECT_EQ(FirebaseIntegration::User(), nullptr);
}

TEST_F(AccountScreenTest, ARegistrationIsTrimmedAndLoweredAndLoadsTheMainSceneOnceFiveSecondsLater) {
  OpenSignIn();
  Fill(Registration("Email"), "  Anna.K@Example.COM ");
  Press(ui::EditKey::Next);
  Type(" secret1 ");
  Press(ui::EditKey::Next);
  Type(" secret1 ");
  router.Key(ui::EditKey::Submit);  // looked at before a frame can bring the answer
  EXPECT_TRUE(Object("SignIn", "Canvas/Blocker").activeSelf());
  ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::User() != nullptr; }));
  EXPECT_EQ(FirebaseIntegration::User()->email(), "anna.k@example.com");
  int frames = 0;
  while (SceneNamed(ClientScenes::kOfflineScene) == nullptr && frames < 600) {
    driver.Step();
    ++frames;
  }
  EXPECT_GE(frames, 299);  // 5 s of 1/60 s frames after the sign-in state changed
  EXPECT_LE(frames, 304);
  Settle();
  EXPECT_EQ(mainSceneBuilds, 1);
  // The password was stored without its spaces.
  std::unique_ptr<backend::Backend> elsewhere = OpenClient("elsewhere");
  EXPECT_TRUE(Await(elsewhere->accounts().SignIn("anna.k@example.com", "secret1")).IsCompletedSuccessfully());
}

TEST_F(AccountScreenTest, SignInLandsAtOnceAWrongPasswordIsRefusedAndSignOutReturns) {
  MakeAccount("anna@example.com", "secret1");
  OpenSignIn();
  SignInThroughScreen("anna@example.com", "wrong-password");
  ASSERT_TRUE(PumpUntil([&] { return ErrorWindow().isOn(); }));
  EXPECT_EQ(ErrorWindow().descriptionText(), "Помилка входу");
  EXPECT_TRUE(log.Contains("Помилка входу", LogLevel::Warning));
  EXPECT_FALSE(Object("SignIn", "Canvas/Blocker").activeSelf());
  Click(Object("SignIn", "Canvas/ErrorWindow/Panel/Close"));

  Retype(Login("Email"), "  ANNA@example.com ");
  Retype(Login("Password"), " secret1 ");
  Press(ui::EditKey::Submit);
  int frames = 0;
  ASSERT_TRUE(PumpUntil([&] { return ++frames, SceneNamed(ClientScenes::kOfflineScene) != nullptr; }));
  EXPECT_LT(frames, 120);  // no registration delay
  const std::string profile = "Canvas/Body/ProfilePlace/Profile/Content/";
  ASSERT_TRUE(PumpUntil([&] { return Get<ui::InputField>("MainScene", profile + "Email").text() == "anna@example.com"; }));

  Click(Object("MainScene", profile + "SignOut"));
  ASSERT_TRUE(PumpUntil([&] { return SceneNamed(ClientScenes::kSignInScene) != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] { return Object("SignIn", "Canvas/Card/Tabs").activeSelf(); }));
  Settle();
  EXPECT_EQ(signInBuilds, 2);  // the first visit and the return
  EXPECT_EQ(Get<uikit::TabView>("SignIn", "Canvas/Card/Tabs").currentTab(), 0);  // registration first
  EXPECT_EQ(FirebaseIntegration::User(), nullptr);
}

// The service goes away after the sign-in screen opened: the sign-in keeps trying to connect for
// its call's bound (5 s in these tests), then says it failed and the blocker goes; once the service
// is back the same screen signs in.
TEST_F(AccountScreenTest, ASignInWhileTheServiceIsDownSaysSoAndWorksOnceItIsBack) {
  MakeAccount("anna@example.com", "secret1");
  OpenSignIn();
  service.Stop();
  const auto pressed = std::chrono::steady_clock::now();
  SignInThroughScreen("anna@example.com", "secret1");
  ASSERT_TRUE(PumpUntil([&] { return ErrorWindow().isOn(); }, std::chrono::milliseconds(8000)));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(7));
  EXPECT_EQ(ErrorWindow().descriptionText(), "Помилка входу");
  EXPECT_FALSE(Object("SignIn", "Canvas/Blocker").activeSelf());
  Render("sign-in-service-down");
  Click(Object("SignIn", "Canvas/ErrorWindow/Panel/Close"));

  service.Start();
  Click(Login("LoginButton"));
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
}

TEST_F(AccountScreenTest, AKeptSignInGoesStraightToTheMainScene) {
  MakeAccount("anna@example.com", "secret1", "profile");
  StartClient("profile");
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  EXPECT_EQ(mainSceneBuilds, 1);
}

TEST_F(AccountScreenTest, AFailedBackendStartShowsAnErrorThatCannotBeClosed) {
  backend::BackendOptions options = Options(backend::BackendOptions::Mode::Client, "profile");
  options.serviceUrl = "https://127.0.0.1:1";  // nothing listens there
  StartClient(options);
  ASSERT_TRUE(WaitForScene(ClientScenes::kSignInScene));
  ASSERT_TRUE(PumpUntil([&] { return ErrorWindow().isOn(); }));
  EXPECT_EQ(ErrorWindow().descriptionText(), "Помилка при ініціалізації сервісів");
  EXPECT_FALSE(Object("SignIn", "Canvas/ErrorWindow/Panel/Close").activeSelf());
  EXPECT_FALSE(Object("SignIn", "Canvas/ErrorWindow/Panel/Buttons/Confirm").activeSelf());
  EXPECT_FALSE(Object("SignIn", "Canvas/Card/Tabs").activeSelf());
  Render("sign-in-backend-failed");
}

}  // namespace
