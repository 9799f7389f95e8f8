#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/QueryResult.h"
#include "backend/QuerySpec.h"
#include "backend/ReadSource.h"
#include "backend/Subscription.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// A query of one collection, built by chaining; each step returns a new query. Results and
// listener snapshots are delivered on the main thread; call on the main thread.
class Query {
 public:
  Query(std::shared_ptr<BackendCore> core, QuerySpec spec) : core_(std::move(core)), spec_(std::move(spec)) {}

  Query EqualTo(const std::string& field, Value value) const;
  Query ArrayContains(const std::string& field, Value value) const;
  Query GreaterThan(const std::string& field, Value value) const;
  Query LessThan(const std::string& field, Value value) const;
  // Orders by a field (documents without it, or with an array or map there, are left out).
  Query OrderBy(const std::string& field, Direction direction = Direction::Ascending) const;
  Query OrderById(Direction direction = Direction::Ascending) const;
  Query Limit(std::size_t count) const;
  // Starts after the document whose ordering keys are these values, in the order given.
  Query StartAfter(std::vector<Value> cursor) const;
  // A listener of the query hears of a document that stays in its result only when one of
  // these fields changed; one that enters or leaves the result it always hears of. Reads are
  // not affected. Spares a listener the writes it does not care about (a count kept current).
  Query WatchingFields(std::vector<std::string> fields) const;

  tasks::Task<QueryResult> Get(ReadSource source = ReadSource::Default) const;
  // The handler gets the first result (every document added) and then each changed result.
  Subscription Listen(std::function<void(const QueryResult&)> handler) const;

  const QuerySpec& spec() const { return spec_; }

 protected:
  std::shared_ptr<BackendCore> core_;
  QuerySpec spec_;

 private:
  Query With(Filter filter) const;
};

}  // namespace backend
