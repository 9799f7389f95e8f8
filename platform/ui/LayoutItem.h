#pragma once

namespace ui {

// Something that reports the sizes a layout may give its rectangle. A negative value means
// "no opinion"; the layout then takes the value of another item on the same object, or 0.
// The layout calls the Calculate steps first, children before parents, one axis at a time.
class LayoutItem {
 public:
  virtual ~LayoutItem() = default;

  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}

  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  // Among items on one object, the values of the highest priority win.
  virtual int layoutPriority() const { return 0; }
};

}  // namespace ui
