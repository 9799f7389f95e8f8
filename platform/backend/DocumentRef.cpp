/*
 * Turns operations on one document path into work for the shared core: a read runs as a client
 * call, each write becomes a commit of a single operation, and a listener is posted to the core's
 * listener set. Get and Listen check the path here, while the writes pass it to WriteOps::Commit
 * as it is. Failures come back through the returned task or subscription.
 */
#include "backend/DocumentRef.h"

#include "backend/BackendCore.h"
#include "backend/CollectionRef.h"
#include "backend/WriteOps.h"

namespace backend {

CollectionRef DocumentRef::Collection(const std::string& id) const { return CollectionRef(core_, path_.Child(id)); }

tasks::Task<Document> DocumentRef::Get(ReadSource) const {
  if (!path_.valid()) return tasks::Task<Document>::FromError(path_.error()->Message());
  if (!path_.isDocument()) return tasks::Task<Document>::FromError(MakeError(ErrorCode::InvalidArgument, "not a document path").Message());
  // The path is captured by value, so the call does not need this reference to outlive it.
  return core_->Run<Document>(CallScope::Reading(path_), [path = path_](ServiceClient& client) { return client.Get(path); });
}

tasks::Task<void> DocumentRef::Set(Map fields) const {
  return WriteOps::Commit(*core_, {WriteOperation{WriteOperation::Kind::Set, path_, std::move(fields), {}}});
}

tasks::Task<void> DocumentRef::Update(Map fields) const {
  return WriteOps::Commit(*core_, {WriteOperation{WriteOperation::Kind::Update, path_, std::move(fields), {}}});
}

tasks::Task<void> DocumentRef::Increment(std::map<std::string, std::int64_t> deltas) const {
  return WriteOps::Commit(*core_, {WriteOperation{WriteOperation::Kind::Increment, path_, {}, std::move(deltas)}});
}

tasks::Task<void> DocumentRef::IncrementIfAtLeast(std::map<std::string, std::int64_t> deltas, std::int64_t minimumAfter) const {
  WriteOperation write{WriteOperation::Kind::Increment, path_, {}, std::move(deltas)};
  // The bound travels in the same operation as the deltas. With a minimum of 0, a delta of -30 on
  // a field holding 20 would end at -10, so the write is refused.
  write.minimumAfter = minimumAfter;
  return WriteOps::Commit(*core_, {std::move(write)});
}

tasks::Task<void> DocumentRef::Delete() const { return WriteOps::Commit(*core_, {WriteOperation{WriteOperation::Kind::Delete, path_, {}, {}}}); }

Subscription DocumentRef::Listen(std::function<void(const Document&)> handler) const {
  auto state = std::make_shared<ListenerState>();
  state->document = path_;
  state->onDocument = std::move(handler);
  if (!path_.valid() || !path_.isDocument()) {
    // The listener is already finished when it is handed out and is not added to the core's
    // listeners, so its handler gets no document.
    state->active = false;
    state->finished.SetError(path_.valid() ? MakeError(ErrorCode::InvalidArgument, "not a document path").Message() : path_.error()->Message());
    return Subscription(state, core_);
  }
  if (const auto& error = core_->configurationError()) {
    state->active = false;
    state->finished.SetError(error->Message());
    return Subscription(state, core_);
  }
  // The posted call and the returned subscription share the state, so it lives as long as either
  // needs it.
  core_->Post(CallScope::Listeners(), [core = core_.get(), state] { core->listeners()->Add(state); });
  return Subscription(state, core_);
}

}  // namespace backend
