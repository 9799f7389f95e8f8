#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "backend/Identity.h"
#include "backend/ListenerState.h"
#include "backend/Storage.h"

namespace backend {

// The live listeners over one storage, each judged for its own caller. A listener is
// evaluated when it is added, again when its collection's version moved (a write through this
// hub's owner, or one noticed through the store's cheap change check), and when its caller
// changes. Handlers and failures are handed to `deliver`, which runs them where their owner
// wants them; a failure (an unreadable store, a rule that now forbids the read) ends the
// listener with its completion task faulted. Called on the storage's thread only.
//
// A query listener's evaluation reads and delivers its whole result, so while its collection
// keeps changing it is evaluated at most every `queryInterval`, and a costly one waits twenty
// times what it took (so a listener of a thousand documents takes no more than a twentieth of
// the storage thread): the writes in between arrive together at the end of the wait (a lone
// write still arrives at the next poll).
class ListenerHub {
 public:
  using Deliver = std::function<void(std::function<void()>)>;
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  ListenerHub(Storage& storage, Deliver deliver, std::chrono::milliseconds queryInterval = {}, Now now = std::chrono::steady_clock::now)
      : storage_(storage), deliver_(std::move(deliver)), queryInterval_(queryInterval), now_(std::move(now)) {}

  void Add(std::shared_ptr<ListenerState> listener);
  void Remove(const std::shared_ptr<ListenerState>& listener);
  void NoteLocalWrite() { localWrite_ = true; }
  // Gives the listeners a new caller and judges them again at once.
  void Reidentify(const std::vector<std::shared_ptr<ListenerState>>& listeners, const Identity& caller);
  // Re-evaluates what may have changed; called by the worker's tick.
  void Poll();
  bool empty() const { return listeners_.empty(); }

 private:
  void Evaluate(const std::shared_ptr<ListenerState>& listener);
  void EvaluateDocument(const std::shared_ptr<ListenerState>& listener);
  void EvaluateQuery(const std::shared_ptr<ListenerState>& listener);
  // Reads the query's result and delivers it when it changed.
  void ReadQuery(const std::shared_ptr<ListenerState>& listener);
  Result<std::optional<StoredDocument>> Read(const ResourcePath& path);
  void Fail(const std::shared_ptr<ListenerState>& listener, const Error& error);

  static constexpr int kQueryCostShare = 20;

  Storage& storage_;
  Deliver deliver_;
  std::chrono::milliseconds queryInterval_;
  Now now_;
  std::vector<std::shared_ptr<ListenerState>> listeners_;
  bool localWrite_ = false;
  // A query listener's evaluation waits for the end of its interval.
  bool deferred_ = false;
  // While a poll runs: each document read once, however many listeners watch it.
  std::optional<std::map<std::string, Result<std::optional<StoredDocument>>>> pollReads_;
};

}  // namespace backend
