#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/InputField.h"
#include "uikit/ModalWindow.h"
#include "uikit/TabView.h"

// The sign-in scene's screen: a registration tab (0) and a sign-in tab (1) with e-mail and
// password accounts. It checks the inputs before anything is sent and leaves for the main
// scene once a user is signed in: at once after a sign-in (or when one already is), after
// delayedRegisterLoad seconds of scaled time after a registration. Every failure is a modal
// message; a failed backend start leaves an error that cannot be closed. Main thread only.
class AccountScreen : public engine::Component {
 public:
  // Scene settings.
  engine::Ref<engine::GameObject> uiBlocker;  // shown while a request runs
  engine::Ref<uikit::ModalWindow> errorWindow;
  engine::Ref<engine::GameObject> errorCloseButton1;
  engine::Ref<engine::GameObject> errorCloseButton2;
  engine::Ref<uikit::TabView> tabView;
  engine::Ref<ui::InputField> loginEmail;
  engine::Ref<ui::InputField> loginPassword;
  engine::Ref<ui::InputField> registerEmail;
  engine::Ref<ui::InputField> registerPassword;
  engine::Ref<ui::InputField> registerConfirmPassword;
  std::string mainSceneName = "MainScene";
  float delayedRegisterLoad = 5;  // seconds

  static constexpr int kRegisterTab = 0;
  static constexpr int kLoginTab = 1;

  // Bound to the scene's buttons.
  void ShowLoginWindow();
  void ShowRegisterWindow();
  void Login();
  void Register();
  void SignOut();

  // True when the text is not empty and holds an '@' and a '.', anywhere.
  static bool ValidateEmail(std::string_view email);

  bool isLoadingScene() const { return isLoadingScene_; }
  bool tryingToRegister() const { return tryingToRegister_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowError(std::string_view text);
  void EnableUIBlocker();
  void DisableUIBlocker();
  void OnInitialized(bool success);
  void OnSignInStateChanged();
  void ApplySignInState();
  void LoadMainScene();

  bool isLoadingScene_ = false;
  bool tryingToRegister_ = false;
  engine::EventToken initializedToken_ = 0;
  engine::EventToken authStateToken_ = 0;
  bool authSubscribed_ = false;
};
