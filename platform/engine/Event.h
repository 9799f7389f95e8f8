#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

// A multicast event. A handler removed during a raise is not called after its removal; a
// handler added during a raise is first called by the next raise.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{++lastToken_, std::move(handler), false});
    entries_.push_back(entry);
    return entry->token;
  }

  bool Remove(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->removed = true;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Raise(Args... args) {
    auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (!entry->removed) entry->handler(args...);
    }
  }

  void Clear() {
    for (const auto& entry : entries_) entry->removed = true;
    entries_.clear();
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    EventToken token;
    Handler handler;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  EventToken lastToken_ = 0;
};

// A queue of handlers that are called once: RunAll calls every queued handler and empties the
// queue. Handlers queued while it runs wait for the next RunAll.
template <class... Args>
class OneShotEvent {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) { return handlers_.Add(std::move(handler)); }
  bool Remove(EventToken token) { return handlers_.Remove(token); }
  void RunAll(Args... args) {
    Event<Args...> due = std::move(handlers_);
    handlers_ = Event<Args...>();
    due.Raise(args...);
  }
  std::size_t size() const { return handlers_.size(); }

 private:
  Event<Args...> handlers_;
};

// An event for something that happens once and may already have happened: a handler added
// after Fire is called at once with the fired arguments and is not kept; one added before is
// called once by Fire. Reset makes later handlers wait for the next Fire.
template <class... Args>
class LateSubscriberEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns 0 when the handler was called at once.
  EventToken Add(Handler handler) {
    if (fired_) {
      std::apply(handler, *fired_);
      return 0;
    }
    return waiting_.Add(std::move(handler));
  }
  bool Remove(EventToken token) { return waiting_.Remove(token); }

  void Fire(Args... args) {
    fired_.emplace(args...);
    waiting_.RunAll(args...);
  }
  void Reset() { fired_.reset(); }
  bool fired() const { return fired_.has_value(); }
  std::size_t waitingCount() const { return waiting_.size(); }

 private:
  std::optional<std::tuple<std::decay_t<Args>...>> fired_;
  OneShotEvent<Args...> waiting_;
};

}  // namespace engine
