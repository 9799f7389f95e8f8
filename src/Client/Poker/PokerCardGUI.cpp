/*
 * Puts a card in either of its two poses, at once for hiding and by tweens for showing. Both ways
 * kill the running tweens first, or an older one would keep pulling the card elsewhere.
 */
#include "Client/Poker/PokerCardGUI.h"

#include "tween/Tweens.h"

void PokerCardGUI::SetImage(ui::Sprite* sprite) {
  if (image) image->SetSprite(sprite);
}

void PokerCardGUI::SetHiddenImmediate() {
  if (rectTransform == nullptr) return;
  tween::Tweens::Kill(*rectTransform);
  rectTransform->SetAnchoredPosition({hiddenPos.x, hiddenPos.y});
  rectTransform->SetLocalEulerAngles(hiddenRot);
}

void PokerCardGUI::SetShown(float animationTime) {
  if (rectTransform == nullptr) return;
  tween::Tweens::Kill(*rectTransform);
  tween::Tweens::Play(tween::Tweens::AnchorPos(*rectTransform, {shownPos.x, shownPos.y}, animationTime));
  tween::Tweens::Play(tween::Tweens::LocalRotate(*rectTransform, shownRot, animationTime));
}
