#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "backend/Identity.h"
#include "backend/ListenerState.h"
#include "backend/Storage.h"
#include "engine/MainThreadQueue.h"

namespace backend {

// The worker's live listeners. A listener is evaluated when it is added, and again when its
// collection's version moved (a write of this process, or one noticed through the store's
// cheap change check) or the signed-in identity changed. Results and failures are posted to
// the main thread; a failure (an unreadable store, a rule that now forbids the read) ends
// the listener with its completion task faulted.
class ListenerHub {
 public:
  ListenerHub(Storage& storage, std::function<Identity()> identity, std::shared_ptr<engine::MainThreadQueue> mainThread)
      : storage_(storage), identity_(std::move(identity)), mainThread_(std::move(mainThread)) {}

  void Add(std::shared_ptr<ListenerState> listener);
  void Remove(const std::shared_ptr<ListenerState>& listener);
  void NoteLocalWrite() { localWrite_ = true; }
  void NoteIdentityChanged() { identityChanged_ = true; }
  // Re-evaluates what may have changed; called by the worker's tick.
  void Poll();
  bool empty() const { return listeners_.empty(); }

 private:
  void Evaluate(const std::shared_ptr<ListenerState>& listener);
  void EvaluateDocument(const std::shared_ptr<ListenerState>& listener, const Identity& caller);
  void EvaluateQuery(const std::shared_ptr<ListenerState>& listener, const Identity& caller);
  void Fail(const std::shared_ptr<ListenerState>& listener, const Error& error);

  Storage& storage_;
  std::function<Identity()> identity_;
  std::shared_ptr<engine::MainThreadQueue> mainThread_;
  std::vector<std::shared_ptr<ListenerState>> listeners_;
  bool localWrite_ = false;
  bool identityChanged_ = false;
};

}  // namespace backend
