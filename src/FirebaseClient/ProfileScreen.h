#pragma once

#include <optional>
#include <string>

#include "FirebaseClient/FirebaseListenerBase.h"
#include "backend/Document.h"
#include "backend/Subscription.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/InputField.h"
#include "ui/Text.h"
#include "uikit/SpriteSelector.h"

// The main scene's profile panel: the signed-in user's e-mail and id, balance and game counts
// (live from users/{id}/states/readonly), his nickname and avatar (live from
// users/{id}/states/editable) with a save button that is active only while the choice differs
// from what is stored, and sign-out. It keeps the id of the table the user plays at. Its save is
// the client's only write to the backend; a failed or refused save is logged and the button is
// made active again so that the player can retry.
class ProfileScreen : public FirebaseListenerBase {
 public:
  // Scene settings.
  engine::Ref<uikit::SpriteSelector> avatarSelector;
  engine::Ref<ui::InputField> nicknameText;
  engine::Ref<ui::Button> saveEditableButton;
  engine::Ref<ui::Text> saveEditableButtonText;
  engine::Ref<ui::Text> saveEditableButtonText2;
  std::string inactiveText;  // caption while nothing changed
  std::string activeText;    // caption while something changed
  engine::Ref<ui::InputField> emailText;
  engine::Ref<ui::InputField> userIdText;
  engine::Ref<ui::Text> balanceText;
  engine::Ref<ui::Text> gamesPlayedText;
  engine::Ref<ui::Text> gamesWonText;

  // The user's stored active game, or nothing.
  const std::optional<std::string>& LastActiveGameId() const { return lastActiveGameId_; }

  // Bound in the scene.
  void OnAvatarValueChanged(int index);
  void OnNicknameValueChanged(const std::string& value);
  void SaveEditable();
  void SignOut();

 protected:
  void Awake() override;
  void OnFirebaseSuccessInitialized() override;
  void AttachListeners() override;
  void DetachListeners() override;

 private:
  bool Changed() const;
  void CheckSaveButton();
  void OnEditable(const backend::Document& snapshot);
  void OnReadonly(const backend::Document& snapshot);
  static std::string StatePath(const std::string& document);

  std::optional<std::string> lastActiveGameId_;
  std::string nickname_;
  std::string selectedNickname_;
  int avatarIndex_ = 0;
  int avatarSelectedIndex_ = 0;
  std::optional<backend::Subscription> editableListener_;
  std::optional<backend::Subscription> readonlyListener_;
};
