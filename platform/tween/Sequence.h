#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "tween/Tween.h"

namespace tween {

// A timeline of tweens, steps (callbacks) and pauses, run on its own linear time. Appending
// places an item at the sequence's current end; inserting places it at a given time, and
// either lengthens the sequence when the item ends later. A sequence is built before it is
// played: once it has begun it refuses further items.
//
// Order at one moment: tweens that end then reach their end first, then the steps placed
// then (in the order they were added), then the tweens that start then begin (in the order
// they were added) — so a step runs before a tween that starts at the same moment, and a tween
// starting right after a step takes its start value after the step has run.
//
// Killed with completion (Complete), a sequence runs, in the order they began, the jump to
// the end and the completion actions of its nested tweens that are running; steps and tweens
// whose time has not come yet are skipped (they never run, they do not touch their targets);
// then the sequence's own completion actions run. Killed without completion, nothing runs.
class Sequence final : public Tween {
 public:
  explicit Sequence(Target target = {});
  ~Sequence() override;

  Sequence& Append(std::unique_ptr<Tween> tween);
  Sequence& Insert(double at, std::unique_ptr<Tween> tween);
  Sequence& AppendInterval(double seconds);
  // Lengthens the sequence to at least `at` + `seconds`.
  Sequence& InsertInterval(double at, double seconds);
  Sequence& AppendCallback(std::function<void()> step);
  Sequence& InsertCallback(double at, std::function<void()> step);

  std::size_t itemCount() const { return items_.size(); }

 private:
  struct Item {
    double start = 0;
    std::unique_ptr<Tween> tween;  // a tween, or else
    std::function<void()> step;    // a step
  };
  // A moment at which an item does something; sorted by time, then kind, then item order.
  struct Point {
    enum Kind { TweenEnd = 0, Step = 1, TweenStart = 2 };
    double time;
    Kind kind;
    std::size_t item;
  };

  bool CanChange() const;
  void Add(double at, std::unique_ptr<Tween> tween, std::function<void()> step);
  void OnBegin() override;
  void OnAdvance(double time) override;
  void OnJumpToEnd() override;

  std::vector<Item> items_;
  std::vector<Point> points_;
  std::size_t nextPoint_ = 0;
  std::vector<std::size_t> begun_;  // items whose tweens have begun, in the order they began
};

}  // namespace tween
