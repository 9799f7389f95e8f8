/*
 * Plays tweens and callbacks on one timeline. Adding an item stores its start time and stretches
 * the duration; beginning flattens the items into time-sorted points. Each advance first handles
 * the points that have come due, then moves the tweens still running. Items can be added only
 * before the sequence begins, since the points are built once from them.
 */
#include "tween/Sequence.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Log.h"

namespace tween {

namespace {
// Negative, infinite and NaN times all become 0, which keeps the point times sortable.
double SanitizedTime(double seconds) { return std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0; }
}  // namespace

Sequence::Sequence(Target target) : Tween(0, std::move(target)) {}

Sequence::~Sequence() = default;

bool Sequence::CanChange() const {
  if (!HasBegun()) return true;
  engine::Log::Warning("A sequence that has begun takes no more items");
  return false;
}

// The duration only grows: in a sequence of 3 seconds, a 2-second tween at 5 makes it 7, while one
// at 0.5 leaves it at 3.
void Sequence::Add(double at, std::unique_ptr<Tween> tween, std::function<void()> step) {
  const double start = SanitizedTime(at);
  const double length = tween ? tween->duration() : 0.0;
  SetDuration(std::max(duration(), start + length));
  items_.push_back(Item{start, std::move(tween), std::move(step)});
}

Sequence& Sequence::Append(std::unique_ptr<Tween> tween) { return Insert(duration(), std::move(tween)); }

Sequence& Sequence::Insert(double at, std::unique_ptr<Tween> tween) {
  // A null tween is ignored without a warning; one refused because the sequence has begun is
  // destroyed with the argument.
  if (tween && CanChange()) Add(at, std::move(tween), {});
  return *this;
}

Sequence& Sequence::AppendInterval(double seconds) { return InsertInterval(duration(), seconds); }

Sequence& Sequence::InsertInterval(double at, double seconds) {
  if (CanChange()) SetDuration(std::max(duration(), SanitizedTime(at) + SanitizedTime(seconds)));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> step) { return InsertCallback(duration(), std::move(step)); }

Sequence& Sequence::InsertCallback(double at, std::function<void()> step) {
  if (step && CanChange()) Add(at, nullptr, std::move(step));
  return *this;
}

void Sequence::OnBegin() {
  points_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!item.tween) {
      points_.push_back(Point{item.start, Point::Step, i});
      continue;
    }
    points_.push_back(Point{item.start, Point::TweenStart, i});
    // A tween without length completes as it begins.
    if (item.tween->duration() > 0) points_.push_back(Point{item.start + item.tween->duration(), Point::TweenEnd, i});
  }
  // Ties in time go by the declared order of the point kinds, then by the order in which items
  // were added.
  std::stable_sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.item < b.item;
  });
  nextPoint_ = 0;
}

// A long frame catches up in order. With a 1-second tween, a callback and a 2-second tween
// appended in turn, advancing from 0.5 to 1.5 ends the first, runs the callback, starts the second
// and moves it to 0.5.
void Sequence::OnAdvance(double time) {
  while (nextPoint_ < points_.size() && points_[nextPoint_].time <= time) {
    // The index moves on before the item runs, so code that re-enters the sequence does not meet
    // this point again.
    const Point point = points_[nextPoint_++];
    Item& item = items_[point.item];
    switch (point.kind) {
      case Point::TweenEnd:
        item.tween->AdvanceTo(item.tween->duration());
        break;
      case Point::Step:
        item.step();
        break;
      case Point::TweenStart:
        begun_.push_back(point.item);
        // Starts at 0 whatever the frame's time; the loop below applies the time already elapsed.
        item.tween->AdvanceTo(0);
        break;
    }
    // A step may have killed or completed this sequence.
    if (state() != State::Running) return;
  }
  // By index: a nested sequence's step may complete this one, which empties the list.
  for (std::size_t i = 0; i < begun_.size() && state() == State::Running; ++i) {
    Item& item = items_[begun_[i]];
    if (item.tween->state() == State::Running) item.tween->AdvanceTo(time - item.start);
  }
  // Removal waits until the loop is done, so indexes do not shift under it.
  std::erase_if(begun_, [this](std::size_t index) { return !items_[index].tween->IsActive(); });
}

// Only tweens that have begun are completed. The others are killed, and moving past the last point
// leaves callbacks not yet reached uncalled.
void Sequence::OnJumpToEnd() {
  // Completing a tween runs code that may reach back into this sequence: work on a copy.
  const std::vector<std::size_t> running = begun_;
  begun_.clear();
  for (std::size_t index : running) items_[index].tween->Complete();
  for (Item& item : items_) {
    if (item.tween) item.tween->Kill();
  }
  nextPoint_ = points_.size();
}

}  // namespace tween
