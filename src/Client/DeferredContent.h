#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"

// Builds its object's widgets the first time the object is shown, so that a hidden list of
// many rows costs only the rows themselves until it is opened. `onBuilt` runs right after the
// widgets exist (a row fills them with what it shows).
class DeferredContent : public engine::Component {
 public:
  // Built into a new child of this object.
  engine::Template content;
  std::function<void()> onBuilt;

  bool built() const { return built_; }

 protected:
  void OnEnable() override;

 private:
  bool built_ = false;
};
