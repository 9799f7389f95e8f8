/*
 * Keeps each listener's last delivered state in step with the storage. Add and Poll note a
 * collection's version and then evaluate; Evaluate judges the caller's access, reads, compares
 * with what was delivered last and hands a difference to deliver_. Poll does nothing unless the
 * store reports a change (or fails to tell), NoteLocalWrite set its flag, or a query was put off.
 * Errors go through Fail, which takes the listener out at once and faults it where deliver_ runs.
 */
#include "backend/ListenerHub.h"

#include <algorithm>
#include <set>

#include "backend/AccessRules.h"

namespace backend {

namespace {

// Whether a write that turned `before` into `after` is one the query's listener hears of.
bool Watched(const QuerySpec& query, const Map& before, const Map& after) {
  if (!query.watchedFields) return true;
  for (const std::string& field : *query.watchedFields) {
    const auto was = before.find(field);
    const auto is = after.find(field);
    // A field that appeared or vanished counts as a change; one missing on both sides does not.
    if ((was == before.end()) != (is == after.end())) return true;
    if (was != before.end() && !(was->second == is->second)) return true;
  }
  return false;
}

}  // namespace

void ListenerHub::Add(std::shared_ptr<ListenerState> listener) {
  if (!listener->active) return;
  listeners_.push_back(listener);
  // Taken before the evaluation: a write landing in between then shows as a newer version at the
  // next poll, at worst costing one evaluation too many rather than losing the write.
  auto versions = storage_.CollectionVersions({listener->collection()});
  if (!versions) return Fail(listener, versions.error());
  listener->seenCollectionVersion = versions.value()[listener->collection()];
  Evaluate(listener);
}

void ListenerHub::Remove(const std::shared_ptr<ListenerState>& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void ListenerHub::Reidentify(const std::vector<std::shared_ptr<ListenerState>>& listeners, const Identity& caller) {
  for (const auto& listener : listeners) {
    listener->caller = caller;
    // The new caller is stored even for a listener not held here. A document whose version did not
    // move is judged again but not delivered again.
    if (listener->active && std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) Evaluate(listener);
  }
}

Result<std::optional<StoredDocument>> ListenerHub::Read(const ResourcePath& path) {
  if (!pollReads_) return storage_.ReadDocument(path);
  const std::string key = path.ToString();
  auto found = pollReads_->find(key);
  // Errors are kept as well, so within one poll all listeners of a document get the same outcome.
  if (found == pollReads_->end()) found = pollReads_->emplace(key, storage_.ReadDocument(path)).first;
  return found->second;
}

void ListenerHub::Poll() {
  auto elsewhere = storage_.ChangedElsewhere();
  const bool changed = !elsewhere || elsewhere.value();
  if (!changed && !localWrite_ && !deferred_) return;
  // Cleared before the loop, which sets deferred_ again for any query still waiting.
  localWrite_ = false;
  deferred_ = false;
  const auto now = now_();

  std::set<std::string> collections;
  for (const auto& listener : listeners_) collections.insert(listener->collection());
  auto versions = storage_.CollectionVersions({collections.begin(), collections.end()});
  // A copy, because Remove and Fail erase from listeners_ while this loop runs.
  const auto snapshot = listeners_;
  for (const auto& listener : snapshot) {
    if (!listener->active) {
      Remove(listener);
      continue;
    }
    if (!versions) {
      Fail(listener, versions.error());
      continue;
    }
    const std::uint64_t version = versions.value()[listener->collection()];
    if (version == listener->seenCollectionVersion) continue;
    // seenCollectionVersion stays old here, so the next poll still finds the difference, and
    // deferred_ makes that poll look even if nothing else is written.
    if (listener->query && listener->nextEvaluation && now < *listener->nextEvaluation) {
      deferred_ = true;
      continue;
    }
    listener->seenCollectionVersion = version;
    if (!pollReads_) pollReads_.emplace();
    Evaluate(listener);
  }
  // Dropped at the end, so that an Add or Reidentify between polls reads the storage afresh.
  pollReads_.reset();
}

void ListenerHub::Evaluate(const std::shared_ptr<ListenerState>& listener) {
  if (listener->query) {
    EvaluateQuery(listener);
  } else {
    EvaluateDocument(listener);
  }
}

void ListenerHub::EvaluateDocument(const std::shared_ptr<ListenerState>& listener) {
  auto read = Read(listener->document);
  if (!read) return Fail(listener, read.error());
  const auto& stored = read.value();
  // Judged before the versions are compared, so a caller who lost access fails even when the
  // document is unchanged. A missing document is judged with null fields.
  if (auto allowed = AccessRules::CheckRead(listener->caller, listener->document, stored ? &stored->fields : nullptr); !allowed) {
    return Fail(listener, allowed.error());
  }
  const std::optional<std::uint64_t> version = stored ? std::optional<std::uint64_t>(stored->version) : std::nullopt;
  // A missing document has no version, and neither has a new listener. Without `delivered`, the
  // first evaluation of a missing document would look unchanged and never be reported.
  if (listener->delivered && version == listener->documentVersion) return;
  listener->delivered = true;
  listener->documentVersion = version;
  Document document(listener->document, stored ? std::optional<Map>(stored->fields) : std::nullopt);
  deliver_([listener, document = std::move(document)] {
    // Checked when the handler runs, since the listener may have stopped after this was handed
    // over; the captured pointer keeps it alive until then.
    if (listener->active) listener->onDocument(document);
  });
}

void ListenerHub::EvaluateQuery(const std::shared_ptr<ListenerState>& listener) {
  const auto begun = now_();
  ReadQuery(listener);
  const auto ended = now_();
  // Counted from the end of the evaluation. With an interval of 200 ms, one that took 50 ms waits
  // 20 * 50 = 1000 ms, and one that took 5 ms waits the full 200 ms.
  listener->nextEvaluation = ended + std::max<std::chrono::steady_clock::duration>(queryInterval_, kQueryCostShare * (ended - begun));
}

void ListenerHub::ReadQuery(const std::shared_ptr<ListenerState>& listener) {
  if (auto allowed = AccessRules::CheckQuery(listener->caller, *listener->query); !allowed) return Fail(listener, allowed.error());
  auto rows = storage_.RunQuery(*listener->query);
  if (!rows) return Fail(listener, rows.error());

  QueryResult result;
  std::map<std::string, StoredDocument> now;
  for (StoredDocument& row : rows.value()) {
    Document document(row.path, row.fields);
    const auto before = listener->known.find(row.path.id());
    if (before == listener->known.end()) {
      result.changes.push_back(Change{ChangeKind::Added, document});
    } else if (before->second.version != row.version && Watched(*listener->query, before->second.fields, row.fields)) {
      result.changes.push_back(Change{ChangeKind::Modified, document});
    }
    result.documents.push_back(std::move(document));
    const std::string id = row.path.id();
    now.emplace(id, std::move(row));
  }
  std::vector<Change> removed;
  for (const auto& [id, old] : listener->known) {
    if (now.find(id) == now.end()) removed.push_back(Change{ChangeKind::Removed, Document(old.path, old.fields)});
  }
  result.changes.insert(result.changes.begin(), removed.begin(), removed.end());
  // The first result is delivered even when empty. On this return `known` keeps the rows last
  // delivered, so later fields are compared with what the handler saw.
  if (listener->delivered && result.changes.empty()) return;
  listener->delivered = true;
  listener->known = std::move(now);
  deliver_([listener, result = std::move(result)] {
    if (listener->active) listener->onQuery(result);
  });
}

void ListenerHub::Fail(const std::shared_ptr<ListenerState>& listener, const Error& error) {
  Remove(listener);
  deliver_([listener, message = error.Message()] {
    // The exchange lets a stop or an earlier failure win, so the completion is faulted once at
    // most.
    if (!listener->active.exchange(false)) return;
    listener->finished.SetError(message);
    if (listener->onFailed) listener->onFailed(message);
  });
}

}  // namespace backend
