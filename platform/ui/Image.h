#pragma once

#include "engine/Ref.h"
#include "ui/Graphic.h"
#include "ui/LayoutItem.h"
#include "ui/Sprite.h"

namespace ui {

enum class ImageType {
  Simple,  // the sprite stretched over the rectangle
  Sliced,  // the sprite's border kept, its middle stretched
  Filled,  // only the fillAmount part of the sprite and rectangle is drawn
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// Where a fill starts: Start is left, bottom, or (radial) top going clockwise; End is right,
// top, or top going counter-clockwise.
enum class FillOrigin { Start, End };

// Draws a sprite, or a plain rectangle of its colour when it has none. Without a sprite the
// image still reports no preferred size to layouts.
class Image : public Graphic, public LayoutItem {
 public:
  Image() : Graphic(true) {}

  // The sprite, or nullptr when none is set or it was unloaded.
  Sprite* sprite() const { return sprite_.get(); }
  void SetSprite(Sprite* sprite) { sprite_ = sprite; }
  // The sprite's rectangle in pixels; empty without a sprite.
  engine::Rect spriteRect() const;

  ImageType type() const { return type_; }
  void SetType(ImageType type) { type_ = type; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method) { fillMethod_ = method; }
  FillOrigin fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin origin) { fillOrigin_ = origin; }
  // Kept within [0, 1]; a NaN leaves it unchanged.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  // Simple and filled images keep the sprite's aspect ratio inside the rectangle.
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool preserve) { preserveAspect_ = preserve; }

  // Without a sprite the image reports nothing to layouts (-1).
  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }
  float preferredWidth() const override;
  float preferredHeight() const override;

 private:
  engine::Ref<Sprite> sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  FillOrigin fillOrigin_ = FillOrigin::Start;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
};

}  // namespace ui
