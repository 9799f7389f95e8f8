/*
 * Waits for the backend to start, then follows the sign-in state: without a user it shows the
 * registration tab, with one it loads the main scene. Login and Register check the input and send
 * the request, but the scene change comes from the state event; their completion handlers just
 * lift the blocker and report a failure. tryingToRegister_ links the two paths by telling the
 * state handler to delay the load.
 */
#include "FirebaseClient/AccountScreen.h"

#include "FirebaseClient/AccountInputText.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"

namespace {

std::string TextOf(const engine::Ref<ui::InputField>& field) { return field ? field->text() : std::string(); }

}  // namespace

void AccountScreen::Awake() {
  if (errorWindow) errorWindow->Hide();
  if (tabView) tabView->gameObject().SetActive(false);
  FirebaseIntegration::isLoadingAuthScene = false;
  initializedToken_ = FirebaseIntegration::AddOnInitialized([self = engine::Ref<AccountScreen>(this)](bool success) {
    if (self) self->OnInitialized(success);
  });
  engine::Application::SetTargetFrameRate(60);
}

void AccountScreen::OnDestroy() {
  // Zero means there is nothing to remove: OnInitialized clears the token once the event has
  // reached it.
  if (initializedToken_ != 0) FirebaseIntegration::RemoveOnInitialized(initializedToken_);
  initializedToken_ = 0;
  // No order of destruction is assumed: the accounts object is asked for only while the
  // integration is still there and initialized.
  if (authSubscribed_ && !FirebaseIntegration::IsDestroyed() && FirebaseIntegration::IsInitialized()) {
    if (backend::Accounts* auth = FirebaseIntegration::Auth()) auth->stateChanged().Remove(authStateToken_);
  }
  authSubscribed_ = false;
}

void AccountScreen::OnInitialized(bool success) {
  initializedToken_ = 0;
  if (!success) {
    if (errorWindow) {
      errorWindow->SetDescription("Помилка при ініціалізації сервісів");
      errorWindow->Show();
    }
    if (errorCloseButton1) errorCloseButton1->SetActive(false);
    if (errorCloseButton2) errorCloseButton2->SetActive(false);
    // Leaves before the state handler is added, so the tabs stay hidden after a failed start.
    return;
  }
  if (backend::Accounts* auth = FirebaseIntegration::Auth()) {
    authStateToken_ = auth->stateChanged().Add([self = engine::Ref<AccountScreen>(this)] {
      if (self) self->OnSignInStateChanged();
    });
    authSubscribed_ = true;
  }
  // Called once directly, so the current state, signed in or not, is applied without waiting for a
  // change.
  OnSignInStateChanged();
}

void AccountScreen::OnSignInStateChanged() {
  // Widgets and scenes are touched on the main thread only; the Ref is tested again when the task
  // runs, as the screen may be gone by then.
  FirebaseIntegration::RunOnMainThread([self = engine::Ref<AccountScreen>(this)] {
    if (self) self->ApplySignInState();
  });
}

void AccountScreen::ApplySignInState() {
  if (FirebaseIntegration::User() != nullptr) {
    if (tabView) tabView->gameObject().SetActive(false);
    // Never set back to false, so repeated state events with a user cannot start a second load.
    if (!isLoadingScene_) {
      isLoadingScene_ = true;
      if (tryingToRegister_) {
        StartRoutine([this]() -> engine::Routine {
          co_await engine::WaitForSeconds{delayedRegisterLoad};
          LoadMainScene();
        });
      } else {
        LoadMainScene();
      }
    }
  } else {
    ShowRegisterWindow();
  }
  // Cleared on both branches after it was read, so one registration delays at most one load.
  tryingToRegister_ = false;
}

void AccountScreen::LoadMainScene() { engine::Runtime::Current().scenes().LoadScene(mainSceneName); }

void AccountScreen::ShowLoginWindow() {
  if (!tabView) return;
  // The tab is chosen before the view is turned on, so the view does not appear with the previous
  // tab.
  tabView->ShowTab(kLoginTab);
  tabView->gameObject().SetActive(true);
}

void AccountScreen::ShowRegisterWindow() {
  if (!tabView) return;
  tabView->ShowTab(kRegisterTab);
  tabView->gameObject().SetActive(true);
}

bool AccountScreen::ValidateEmail(std::string_view email) {
  // "a.b@c" passes because the dot may stand before the '@', while "a@b" is refused.
  return !email.empty() && email.find('@') != std::string_view::npos && email.find('.') != std::string_view::npos;
}

void AccountScreen::ShowError(std::string_view text) {
  if (!errorWindow) return;
  errorWindow->SetDescription(text);
  errorWindow->Show();
}

void AccountScreen::EnableUIBlocker() {
  if (uiBlocker) uiBlocker->SetActive(true);
}

void AccountScreen::DisableUIBlocker() {
  if (uiBlocker) uiBlocker->SetActive(false);
}

void AccountScreen::Login() {
  if (uiBlocker && uiBlocker->activeSelf()) return;  // a request is under way (Enter reaches here past the blocker)
  const std::string email = AccountInputText::ToLower(AccountInputText::Trim(TextOf(loginEmail)));
  // Trimmed just as in Register, so outer spaces typed on either tab make no difference; unlike
  // the e-mail, its case is kept.
  const std::string password = AccountInputText::Trim(TextOf(loginPassword));
  if (password.empty()) return ShowError("Пароль - обов'язковий для введення");
  if (!ValidateEmail(email)) return ShowError("Неправильний формат електронної пошти");
  backend::Accounts* auth = FirebaseIntegration::Auth();
  if (auth == nullptr) return ShowError("Помилка входу");
  // Raised only after the checks have passed: an early return with the blocker up would leave it
  // there, and the guard at the top would refuse later attempts.
  EnableUIBlocker();
  auth->SignIn(email, password).ContinueWithOnMainThread([self = engine::Ref<AccountScreen>(this)](const auto& result) {
    if (!self) return;
    // Lifted before the result is looked at, so the screen is usable again after success and
    // failure alike.
    self->DisableUIBlocker();
    if (!result.IsCompletedSuccessfully()) {
      engine::Log::Warning("Помилка входу");
      self->ShowError("Помилка входу");
    }
  });
}

void AccountScreen::Register() {
  if (uiBlocker && uiBlocker->activeSelf()) return;
  const std::string password = AccountInputText::Trim(TextOf(registerPassword));
  const std::string confirmation = AccountInputText::Trim(TextOf(registerConfirmPassword));
  // Counted after trimming and in UTF-16 units: " abcde " gives 5 and is refused, three emoji
  // beyond 0xFFFF give 6 and pass.
  if (AccountInputText::Utf16Length(password) < 6) return ShowError("Довжина паролю має бути мінімум 6 символів");
  if (password != confirmation) return ShowError("Паролі не співпадають");
  const std::string email = AccountInputText::ToLower(AccountInputText::Trim(TextOf(registerEmail)));
  if (!ValidateEmail(email)) return ShowError("Неправильний формат електронної пошти");
  backend::Accounts* auth = FirebaseIntegration::Auth();
  if (auth == nullptr) return ShowError("Помилка реєстрації");
  EnableUIBlocker();
  // Set before the request goes out, because the state event for the new user may come before the
  // completion handler.
  tryingToRegister_ = true;
  auth->CreateAccount(email, password).ContinueWithOnMainThread([self = engine::Ref<AccountScreen>(this)](const auto& result) {
    if (!self) return;
    self->DisableUIBlocker();
    if (!result.IsCompletedSuccessfully()) {
      // Otherwise a later plain sign-in would be delayed as if it were a registration.
      self->tryingToRegister_ = false;
      engine::Log::Warning("Помилка реєстрації");
      self->ShowError("Помилка реєстрації");
    }
  });
}

void AccountScreen::SignOut() {
  // Changes no widget itself; what is shown next is left to the state handler.
  if (backend::Accounts* auth = FirebaseIntegration::Auth()) auth->SignOut();
}
