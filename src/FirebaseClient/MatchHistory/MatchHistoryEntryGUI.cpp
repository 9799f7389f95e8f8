/*
 * Fills one row of a match's history from the values given to Show. Each part of the row is
 * optional and skipped when unset, and the local player's row gets his own label and a mirrored
 * layout.
 */
#include "FirebaseClient/MatchHistory/MatchHistoryEntryGUI.h"

#include "Core/AvatarScriptableObjectSingleton.h"

void MatchHistoryEntryGUI::Show(const std::string& player, const std::string& action, int avatarIndex, engine::Color messageBoxColor,
                                bool isLocalPlayer) {
  if (playerNameText) playerNameText->SetText(isLocalPlayer ? localPlayerShowName : player);
  if (actionText) actionText->SetText(action);
  if (avatarImage) {
    // An index of -1 means no avatar, so the avatar set is not even asked; a missing set gives the
    // same empty sprite.
    const AvatarScriptableObjectSingleton* avatars = avatarIndex == -1 ? nullptr : AvatarScriptableObjectSingleton::Instance();
    avatarImage->SetSprite(avatars != nullptr ? avatars->GetAvatarSafe(avatarIndex) : nullptr);
    // Without a sprite an image draws a plain rectangle; no avatar means nothing drawn.
    avatarImage->SetEnabled(avatarImage->sprite() != nullptr);
  }
  if (messageBoxImage) messageBoxImage->SetColor(messageBoxColor);
  // Moves the local player's row to the right, as in a chat; for other players the layout groups
  // are left untouched.
  if (isLocalPlayer) {
    if (horizontalLayoutGroup) {
      horizontalLayoutGroup->SetReverseArrangement(true);
      horizontalLayoutGroup->SetChildAlignment(ui::TextAnchor::UpperRight);
    }
    if (verticalLayoutGroup) verticalLayoutGroup->SetChildAlignment(ui::TextAnchor::UpperRight);
  }
}
