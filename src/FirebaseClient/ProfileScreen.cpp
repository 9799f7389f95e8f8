/*
 * Shows the user's stored profile live and lets him edit the nickname and avatar. Two listeners
 * feed it: OnEditable sets the stored and the selected values together, OnReadonly fills the
 * counters and the active game's id. Edits change only the selected values; Changed compares the
 * two pairs and CheckSaveButton sets the button from the result. SaveEditable writes the selected
 * values without adopting them as stored, so it is the next snapshot that completes a save.
 */
#include "FirebaseClient/ProfileScreen.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "Core/AvatarScriptableObjectSingleton.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/Log.h"

namespace {

// The stored value written as text, parsed as a whole decimal integer.
std::optional<std::int64_t> IntegerOf(const backend::Value* value) {
  if (value == nullptr) return std::nullopt;
  const std::string text = value->ToText();
  std::int64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The parse must use up the whole text, so "12a" and "3.5" give nothing, as does a number beyond
  // 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string ProfileScreen::StatePath(const std::string& document) {
  // Needs a signed-in user; AttachListeners and SaveEditable test for one before calling.
  return "users/" + FirebaseIntegration::User()->userId() + "/states/" + document;
}

void ProfileScreen::Awake() {
  CheckSaveButton();
  if (uikit::SpriteSelector* selector = avatarSelector.get()) {
    selector->ClearItems();
    if (const AvatarScriptableObjectSingleton* avatars = AvatarScriptableObjectSingleton::Instance()) {
      for (const auto& avatar : avatars->avatars) selector->AddItem(avatar.get());
    }
  }
  // Runs last, so that whatever the base starts finds the avatar list already filled.
  FirebaseListenerBase::Awake();
}

void ProfileScreen::OnFirebaseSuccessInitialized() {
  const auto& user = FirebaseIntegration::User();
  if (user == nullptr) return;
  if (emailText) emailText->SetText(user->email());
  if (userIdText) userIdText->SetText(user->userId());
}

void ProfileScreen::AttachListeners() {
  // Attaching again replaces the old listeners instead of doubling their callbacks.
  DetachListeners();
  backend::Documents* db = FirebaseIntegration::Db();
  if (db == nullptr || FirebaseIntegration::User() == nullptr) return;
  // Copied into both callbacks, which do nothing once the screen is gone.
  engine::Ref<ProfileScreen> self(this);
  editableListener_ = db->DocAt(StatePath("editable")).Listen([self](const backend::Document& snapshot) {
    if (self) self->OnEditable(snapshot);
  });
  WatchListener(*editableListener_);
  readonlyListener_ = db->DocAt(StatePath("readonly")).Listen([self](const backend::Document& snapshot) {
    if (self) self->OnReadonly(snapshot);
  });
  WatchListener(*readonlyListener_);
}

void ProfileScreen::DetachListeners() {
  if (editableListener_) editableListener_->Stop();
  editableListener_.reset();
  if (readonlyListener_) readonlyListener_->Stop();
  readonlyListener_.reset();
}

void ProfileScreen::OnEditable(const backend::Document& snapshot) {
  // A missing document leaves the shown values and any edits as they are.
  if (!snapshot.exists()) return;
  const backend::Value* nickname = snapshot.Find("nickname");
  // A snapshot replaces an unsaved edit as well, so afterwards the nickname counts as unchanged.
  nickname_ = selectedNickname_ = nickname != nullptr ? nickname->ToText() : std::string();
  if (nicknameText) nicknameText->SetTextWithoutNotify(nickname_);
  const std::optional<std::int64_t> stored = IntegerOf(snapshot.Find("avatar"));
  // A missing, unreadable or out-of-range number becomes 0; the range is tested before the cast,
  // which could otherwise yield a different number.
  int avatar = stored && *stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max() ? static_cast<int>(*stored) : 0;
  if (const AvatarScriptableObjectSingleton* avatars = AvatarScriptableObjectSingleton::Instance()) avatar = avatars->ValidateAvatarIndex(avatar);
  avatarIndex_ = avatarSelectedIndex_ = avatar;
  // Both indexes are set by now, so if the selector reports this same index, OnAvatarValueChanged
  // finds no change to save.
  if (avatarSelector) avatarSelector->SetIndex(avatar);
  CheckSaveButton();
}

void ProfileScreen::OnReadonly(const backend::Document& snapshot) {
  if (!snapshot.exists()) return;
  const std::pair<const char*, engine::Ref<ui::Text>*> counters[] = {
      {"balance", &balanceText}, {"gamesPlayedCount", &gamesPlayedText}, {"gamesWonCount", &gamesWonText}};
  for (const auto& [field, label] : counters) {
    const std::optional<std::int64_t> value = IntegerOf(snapshot.Find(field));
    // A counter that is missing or not an integer shows the error word, which keeps it apart from
    // a real 0.
    if (ui::Text* text = label->get()) text->SetText(value ? std::to_string(*value) : std::string("Помилка"));
  }
  const backend::Value* activeGame = snapshot.Find("activeGame");
  // A missing field and a null both clear the id, so that of an earlier game does not linger.
  if (activeGame == nullptr || activeGame->isNull()) {
    lastActiveGameId_.reset();
  } else {
    lastActiveGameId_ = activeGame->ToText();
  }
}

void ProfileScreen::OnAvatarValueChanged(int index) {
  avatarSelectedIndex_ = index;
  CheckSaveButton();
}

void ProfileScreen::OnNicknameValueChanged(const std::string& value) {
  selectedNickname_ = value;
  CheckSaveButton();
}

bool ProfileScreen::Changed() const { return avatarIndex_ != avatarSelectedIndex_ || nickname_ != selectedNickname_; }

void ProfileScreen::CheckSaveButton() {
  const bool changed = Changed();
  if (saveEditableButton) saveEditableButton->SetInteractable(changed);
  for (ui::Text* caption : {saveEditableButtonText.get(), saveEditableButtonText2.get()}) {
    if (caption != nullptr) caption->SetText(changed ? activeText : inactiveText);
  }
}

void ProfileScreen::SaveEditable() {
  backend::Documents* db = FirebaseIntegration::Db();
  if (!Changed() || db == nullptr || FirebaseIntegration::User() == nullptr) return;
  db->DocAt(StatePath("editable"))
      .Update({{"avatar", backend::Value(avatarSelectedIndex_)}, {"nickname", backend::Value(selectedNickname_)}})
      .ContinueWithOnMainThread([self = engine::Ref<ProfileScreen>(this)](const tasks::Task<void>& saved) {
        if (saved.IsCompletedSuccessfully()) return;  // the listener brings the stored values
        engine::Log::Error("Profile save failed: " + (saved.IsFaulted() ? saved.Error() : std::string("canceled")));
        if (self) self->CheckSaveButton();
      });
  // Disabled at once so that a second press does not repeat the write; after a failure
  // CheckSaveButton enables it again if the values still differ.
  if (saveEditableButton) saveEditableButton->SetInteractable(false);
}

void ProfileScreen::SignOut() {
  if (backend::Accounts* auth = FirebaseIntegration::Auth()) auth->SignOut();
}
