/*
 * Turns placement requests into anchor, pivot and size values, then writes them to an object. The
 * factories fill in a UiRect and touch no object; ApplyTo does the writing, and the kind they set
 * decides whether it goes to the transform or to a LayoutElement.
 */
#include "Client/UiRect.h"

#include "engine/GameObject.h"
#include "ui/LayoutElement.h"

UiRect UiRect::Fill(float inset) { return Fill(inset, inset, inset, inset); }

UiRect UiRect::Fill(float left, float right, float top, float bottom) {
  UiRect r;
  r.anchorMin_ = {0, 0};
  r.anchorMax_ = {1, 1};
  // The size delta is added to the stretched parent size, so insets go in negative, and the centre
  // shifts by half their difference. With left 30 and right 10 the widget is 40 narrower and its
  // centre moves 10 right. Bottom minus top, because y grows upwards.
  r.position_ = {(left - right) / 2, (bottom - top) / 2};
  r.sizeDelta_ = {-(left + right), -(top + bottom)};
  return r;
}

UiRect UiRect::Centered(engine::Vector2 size, engine::Vector2 offset) { return At({0.5f, 0.5f}, offset, size); }

UiRect UiRect::At(engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size) {
  UiRect r;
  r.anchorMin_ = anchor;
  r.anchorMax_ = anchor;
  r.pivot_ = anchor;
  r.position_ = offset;
  r.sizeDelta_ = size;
  return r;
}

UiRect UiRect::Top(float height, float inset) {
  UiRect r;
  r.anchorMin_ = {0, 1};
  r.anchorMax_ = {1, 1};
  r.pivot_ = {0.5f, 1};
  r.position_ = {0, -inset};
  r.sizeDelta_ = {-2 * inset, height};
  return r;
}

UiRect UiRect::Bottom(float height, float inset) {
  // Only the size is kept from Top; anchors, pivot and the sign of the inset are replaced for the
  // lower edge.
  UiRect r = Top(height, inset);
  r.anchorMin_ = {0, 0};
  r.anchorMax_ = {1, 0};
  r.pivot_ = {0.5f, 0};
  r.position_ = {0, inset};
  return r;
}

UiRect UiRect::Left(float width, float inset) {
  UiRect r;
  r.anchorMin_ = {0, 0};
  r.anchorMax_ = {0, 1};
  r.pivot_ = {0, 0.5f};
  r.position_ = {inset, 0};
  r.sizeDelta_ = {width, -2 * inset};
  return r;
}

UiRect UiRect::Right(float width, float inset) {
  UiRect r = Left(width, inset);
  r.anchorMin_ = {1, 0};
  r.anchorMax_ = {1, 1};
  r.pivot_ = {1, 0.5f};
  r.position_ = {-inset, 0};
  return r;
}

UiRect UiRect::Item(float height) { return Item(engine::Vector2{-1, height}); }

UiRect UiRect::Item(engine::Vector2 size) {
  UiRect r;
  r.kind_ = Kind::LayoutItem;
  r.preferredWidth_ = size.x;
  r.preferredHeight_ = size.y;
  return r;
}

UiRect UiRect::Flexible(float minHeight) {
  UiRect r;
  r.kind_ = Kind::LayoutItem;
  r.preferredHeight_ = minHeight;
  r.flexibleHeight_ = 1;
  return r;
}

void UiRect::ApplyTo(engine::GameObject& object) const {
  engine::RectTransform& t = object.transform();
  if (kind_ == Kind::Place) {
    t.SetAnchors(anchorMin_, anchorMax_);
    t.SetPivot(pivot_);
    t.SetAnchoredPosition(position_);
    t.SetSizeDelta(sizeDelta_);
    return;
  }
  auto* element = object.GetComponent<ui::LayoutElement>();
  // An existing element is reused, so applying a second layout item overwrites the first one's
  // sizes.
  if (element == nullptr) element = &object.AddComponent<ui::LayoutElement>();
  element->SetPreferredHeight(preferredHeight_);
  // Minimum equals preferred for a positive size; zero or less passes -1 instead.
  element->SetMinHeight(preferredHeight_ > 0 ? preferredHeight_ : -1);
  element->SetPreferredWidth(preferredWidth_);
  element->SetMinWidth(preferredWidth_ > 0 ? preferredWidth_ : -1);
  element->SetFlexibleHeight(flexibleHeight_);
  // A fixed height also goes straight to the transform, keeping its width; flexible items are
  // skipped because their height depends on the group's free space.
  if (preferredHeight_ > 0 && flexibleHeight_ < 0) t.SetSizeDelta({t.sizeDelta().x, preferredHeight_});
}
