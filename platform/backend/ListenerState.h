#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "backend/Document.h"
#include "backend/Identity.h"
#include "backend/QueryResult.h"
#include "backend/QuerySpec.h"
#include "backend/StorageRecords.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

// One live listener, shared by the main thread (its handler, its stop) and the listener calls (what it
// last delivered). `active` is the only member both threads touch; handlers are only called
// on the main thread, and never after the listener stopped or failed.
struct ListenerState {
  // What is listened to: a document, or a query when `query` is set.
  ResourcePath document;
  std::optional<QuerySpec> query;
  std::function<void(const Document&)> onDocument;
  std::function<void(const QueryResult&)> onQuery;
  tasks::TaskCompletionSource<void> finished;
  // Called with the failure's message where `finished` is faulted (where handlers run).
  std::function<void(const std::string&)> onFailed;
  std::atomic<bool> active{true};

  // The listener calls only.
  Identity caller;  // whom the access rules judge the reads for
  bool delivered = false;
  std::uint64_t seenCollectionVersion = 0;
  std::optional<std::uint64_t> documentVersion;       // document listeners; none while missing
  std::map<std::string, StoredDocument> known;        // query listeners, by document id
  std::optional<std::chrono::steady_clock::time_point> nextEvaluation;  // query listeners: not before

  std::string collection() const { return query ? query->collection.ToString() : document.Parent().ToString(); }
};

}  // namespace backend
