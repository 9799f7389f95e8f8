/*
 * Provides the fixture and small helpers with which the contract tests drive any kind of store
 * through the same Storage interface. The test parameter names the kind: SetUp makes a fresh store
 * object for it, or skips, and then opens the main connection. Further connections come from
 * Connect, so a test can write through one and check through another. The free functions build
 * write operations and queries from plain path texts and reduce results to ids for comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "StoreUnderTest.h"
#include "backend/Storage.h"

namespace backend {
// Values in test failures as their text rather than their bytes.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.ToText(); }
}  // namespace backend

namespace backendtest {

// The fixture of the storage contract: every test runs once per kind of store, and a kind
// that cannot run here (no PostgreSQL server named) is skipped with the reason.
class StorageContract : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string skipReason;
    store = StoreUnderTest::Make(GetParam(), skipReason);
    // The skip returns from SetUp at once, so storage stays null; a derived SetUp must check for
    // this before it goes on.
    if (!store) GTEST_SKIP() << skipReason;
    storage = Connect();
  }

  // Another opened storage on the same store.
  std::unique_ptr<backend::Storage> Connect() {
    // The store hands out a connection that is not open yet. A failed Open is only recorded here,
    // since a function with a return value cannot use a fatal assertion.
    auto connected = store->Connect();
    auto opened = connected->Open();
    EXPECT_TRUE(opened.ok()) << opened.error().Message();
    return connected;
  }
  void Write(const std::vector<backend::WriteOperation>& writes) {
    auto done = storage->Commit(writes);
    // A fatal failure leaves this helper but not the test that called it, so the test's next steps
    // still run.
    ASSERT_TRUE(done.ok()) << done.error().Message();
  }

  // Declared before storage, so that the connection is destroyed first and the store after it.
  std::unique_ptr<StoreUnderTest> store;
  std::unique_ptr<backend::Storage> storage;
};

// The result becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores only; a new kind of store must be named accordingly.
inline std::string StoreKindName(const testing::TestParamInfo<std::string>& info) { return info.param; }

inline backend::WriteOperation SetOp(const std::string& path, backend::Map fields) {
  return backend::WriteOperation{backend::WriteOperation::Kind::Set, backend::ResourcePath::Parse(path), std::move(fields), {}};
}
inline backend::WriteOperation UpdateOp(const std::string& path, backend::Map fields) {
  return backend::WriteOperation{backend::WriteOperation::Kind::Update, backend::ResourcePath::Parse(path), std::move(fields), {}};
}
// One operation can change several fields. The optional minimum is the lowest result allowed: with
// a balance of 50 and a minimum of 0, a change of -50 passes and -51 is refused.
inline backend::WriteOperation IncrementOp(const std::string& path, std::map<std::string, std::int64_t> deltas,
                                           std::optional<std::int64_t> minimumAfter = std::nullopt) {
  return backend::WriteOperation{backend::WriteOperation::Kind::Increment, backend::ResourcePath::Parse(path), {}, std::move(deltas),
                                 minimumAfter};
}
inline backend::WriteOperation CreateOp(const std::string& path, backend::Map fields) {
  return backend::WriteOperation{backend::WriteOperation::Kind::Create, backend::ResourcePath::Parse(path), std::move(fields), {}};
}
inline backend::WriteOperation DeleteOp(const std::string& path) {
  return backend::WriteOperation{backend::WriteOperation::Kind::Delete, backend::ResourcePath::Parse(path), {}, {}};
}

// Keeps the order and any repeats of the result, so comparing the lists checks sorting as well as
// membership.
inline std::vector<std::string> Ids(const std::vector<backend::StoredDocument>& documents) {
  std::vector<std::string> ids;
  for (const auto& document : documents) ids.push_back(document.path.id());
  return ids;
}

// Selects the whole collection: no filters, orders, limit or cursor until the caller fills them
// in.
inline backend::QuerySpec Spec(const std::string& collection) {
  return backend::QuerySpec{backend::ResourcePath::Parse(collection), {}, {}, {}, {}};
}

}  // namespace backendtest
