/*
 * Stores layout settings and hands them out through the LayoutItem getters, computing nothing.
 * Setters neither check values nor start a layout pass, so a change takes effect when a later pass
 * reads it.
 */
#pragma once

#include "engine/Component.h"
#include "ui/LayoutItem.h"

namespace ui {

// Overrides the sizes that layouts read for its object (negative: no override), or takes the
// object out of its parent's layout group altogether.
class LayoutElement : public engine::Component, public LayoutItem {
 public:
  bool ignoreLayout() const { return ignoreLayout_; }
  // The six sizes are kept, and their getters go on returning them while this is set.
  void SetIgnoreLayout(bool ignore) { ignoreLayout_ = ignore; }

  float minWidth() const override { return minWidth_; }
  float minHeight() const override { return minHeight_; }
  float preferredWidth() const override { return preferredWidth_; }
  float preferredHeight() const override { return preferredHeight_; }
  float flexibleWidth() const override { return flexibleWidth_; }
  float flexibleHeight() const override { return flexibleHeight_; }
  int layoutPriority() const override { return layoutPriority_; }

  void SetMinWidth(float v) { minWidth_ = v; }
  void SetMinHeight(float v) { minHeight_ = v; }
  void SetPreferredWidth(float v) { preferredWidth_ = v; }
  void SetPreferredHeight(float v) { preferredHeight_ = v; }
  void SetFlexibleWidth(float v) { flexibleWidth_ = v; }
  void SetFlexibleHeight(float v) { flexibleHeight_ = v; }
  void SetLayoutPriority(int priority) { layoutPriority_ = priority; }

 private:
  bool ignoreLayout_ = false;
  // All six sizes start without an override and can be set one by one: a preferred width of 200
  // leaves the other five at -1.
  float minWidth_ = -1;
  float minHeight_ = -1;
  float preferredWidth_ = -1;
  float preferredHeight_ = -1;
  float flexibleWidth_ = -1;
  float flexibleHeight_ = -1;
  int layoutPriority_ = 1;
};

}  // namespace ui
