/*
 * Collects writes in call order and hands them to WriteOps in one commit. The methods that add to
 * the batch return the batch itself, so calls can be chained, and nothing is sent until one of the
 * two commit methods runs.
 */
#include "backend/WriteBatch.h"

#include "backend/WriteOps.h"

namespace backend {

WriteBatch& WriteBatch::Set(const DocumentRef& document, Map fields) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Set, document.path(), std::move(fields), {}});
  return *this;
}

WriteBatch& WriteBatch::Update(const DocumentRef& document, Map fields) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Update, document.path(), std::move(fields), {}});
  return *this;
}

WriteBatch& WriteBatch::Increment(const DocumentRef& document, std::map<std::string, std::int64_t> deltas) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Increment, document.path(), {}, std::move(deltas)});
  return *this;
}

// One floor covers every field in the deltas; ApplyIncrements in WriteEffect.cpp compares each sum
// with it.
WriteBatch& WriteBatch::IncrementIfAtLeast(const DocumentRef& document, std::map<std::string, std::int64_t> deltas, std::int64_t minimumAfter) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Increment, document.path(), {}, std::move(deltas), minimumAfter});
  return *this;
}

WriteBatch& WriteBatch::Delete(const DocumentRef& document) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Delete, document.path(), {}, {}});
  return *this;
}

WriteBatch& WriteBatch::Create(const DocumentRef& document, Map fields) {
  writes_.push_back(WriteOperation{WriteOperation::Kind::Create, document.path(), std::move(fields), {}});
  return *this;
}

// The path goes to a list of its own and not among the writes, so the document is not changed and
// size() does not count it.
WriteBatch& WriteBatch::KeepOrderWith(const DocumentRef& document) {
  orderedWith_.push_back(document.path());
  return *this;
}

// Gives the collected writes away with std::move, so treat the batch as spent afterwards; the same
// holds for CommitUntilAnswered.
tasks::Task<void> WriteBatch::Commit() { return WriteOps::Commit(*core_, std::move(writes_), orderedWith_); }

tasks::Task<void> WriteBatch::CommitUntilAnswered(std::string what) {
  return WriteOps::CommitUntilAnswered(*core_, std::move(writes_), orderedWith_, std::move(what));
}

}  // namespace backend
