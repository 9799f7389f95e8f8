/*
 * Builds a query as an immutable value and hands it to the core to run. Each building step copies
 * the spec, changes the copy and returns a new query on the same core, so a partly built query can
 * be kept and branched. The spec is validated only when Get or Listen is called, and a bad one is
 * reported through the returned task or subscription.
 */
#include "backend/Query.h"

#include "backend/BackendCore.h"

namespace backend {

Query Query::With(Filter filter) const {
  QuerySpec spec = spec_;
  spec.filters.push_back(std::move(filter));
  return Query(core_, std::move(spec));
}

Query Query::EqualTo(const std::string& field, Value value) const { return With(Filter{field, FilterOp::EqualTo, std::move(value)}); }
Query Query::ArrayContains(const std::string& field, Value value) const {
  return With(Filter{field, FilterOp::ArrayContains, std::move(value)});
}
Query Query::GreaterThan(const std::string& field, Value value) const {
  return With(Filter{field, FilterOp::GreaterThan, std::move(value)});
}
Query Query::LessThan(const std::string& field, Value value) const { return With(Filter{field, FilterOp::LessThan, std::move(value)}); }

Query Query::OrderBy(const std::string& field, Direction direction) const {
  QuerySpec spec = spec_;
  // Orders accumulate: the first call gives the main key and later ones break its ties, whereas a
  // second Limit or StartAfter replaces the earlier value.
  spec.orders.push_back(Order{field, direction, false});
  return Query(core_, std::move(spec));
}

Query Query::OrderById(Direction direction) const {
  QuerySpec spec = spec_;
  spec.orders.push_back(Order{"", direction, true});
  return Query(core_, std::move(spec));
}

Query Query::Limit(std::size_t count) const {
  QuerySpec spec = spec_;
  spec.limit = count;
  return Query(core_, std::move(spec));
}

Query Query::StartAfter(std::vector<Value> cursor) const {
  QuerySpec spec = spec_;
  spec.startAfter = std::move(cursor);
  return Query(core_, std::move(spec));
}

Query Query::WatchingFields(std::vector<std::string> fields) const {
  QuerySpec spec = spec_;
  spec.watchedFields = std::move(fields);
  return Query(core_, std::move(spec));
}

tasks::Task<QueryResult> Query::Get(ReadSource) const {
  if (auto invalid = spec_.Validate()) return tasks::Task<QueryResult>::FromError(invalid->Message());
  // The lambda carries its own copy of the spec, so the query may be a temporary that is gone
  // before the read runs.
  return core_->Run<QueryResult>(CallScope::Reading(spec_.collection), [spec = spec_](ServiceClient& client) { return client.RunQuery(spec); });
}

Subscription Query::Listen(std::function<void(const QueryResult&)> handler) const {
  auto state = std::make_shared<ListenerState>();
  state->query = spec_;
  state->onQuery = std::move(handler);
  if (auto invalid = spec_.Validate()) {
    // A listener that fails here is marked inactive and finished with its error before it is
    // returned, and is never posted to the core.
    state->active = false;
    state->finished.SetError(invalid->Message());
    return Subscription(state, core_);
  }
  if (const auto& error = core_->configurationError()) {
    state->active = false;
    state->finished.SetError(error->Message());
    return Subscription(state, core_);
  }
  core_->Post(CallScope::Listeners(), [core = core_.get(), state] { core->listeners()->Add(state); });
  return Subscription(state, core_);
}

}  // namespace backend
