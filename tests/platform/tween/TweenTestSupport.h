#pragma once

#include <string>
#include <vector>

#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "tween/Tweens.h"

namespace tweentest {

// A runtime stepped by hand, one object to animate and a journal of what ran, in order.
struct TweenFixture {
  std::vector<std::string> journal;
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
  engine::GameObject& card = engine::CreateGameObject("card");
  engine::RectTransform& rect = card.transform();

  std::function<void()> Note(std::string what) {
    return [this, what] { journal.push_back(what); };
  }
  // A linear anchored-position tween of `rect` along x.
  std::unique_ptr<tween::PositionTween> SlideX(float endX, double seconds) {
    auto slide = tween::Tweens::AnchorPos(rect, {endX, 0}, seconds);
    slide->SetEase(tween::Ease::Linear);
    return slide;
  }
  float x() const { return rect.anchoredPosition().x; }
};

}  // namespace tweentest
