/*
 * Runs document reads, writes, batches and record conversion through a backend opened on the
 * test's service, and checks results by reading the stored documents back. The fixture opens a new
 * backend before each test; its read helper asks the server and turns a failed read into a
 * recorded failure and an empty document. Two sample types, bound to field names by free function
 * templates, are converted both ways: from stored fields to a record and from a record to fields.
 */
#include <gtest/gtest.h>

#include "BackendTestSupport.h"
#include "backend/FieldWriter.h"

namespace {

using namespace backend;

struct Entry {
  std::uint8_t index = 0;
  int value = 0;
};
// The text passed to the binder is the stored field's exact name, and the member goes by reference
// so that the binder can fill it.
template <class Binder>
void BindFields(Binder& binder, Entry& entry) {
  binder.Field("index", entry.index);
  binder.Field("value", entry.value);
}

enum class Mode : std::uint8_t { None = 0, First = 1 };

// The defaults differ from plain zero values, so a test can tell a kept default (Count -1) from a
// field that was read or zeroed.
struct Record {
  std::string Name = "default";
  int Count = -1;
  Mode Kind = Mode::None;
  // Starts with a value, so a stored null, which empties it, gives another result than a missing
  // field, which leaves "unset".
  std::optional<std::string> Maybe = "unset";
  std::chrono::system_clock::time_point When{};
  std::vector<std::string> Tags;
  std::vector<Entry> Entries;
  bool Flag = false;
};
// The conversion test expects the mistyped names in the order of these calls, so moving a line
// here can break it.
template <class Binder>
void BindFields(Binder& binder, Record& record) {
  binder.Field("Name", record.Name);
  binder.Field("Count", record.Count);
  binder.Field("Kind", record.Kind);
  binder.Field("Maybe", record.Maybe);
  binder.Field("When", record.When);
  binder.Field("Tags", record.Tags);
  binder.Field("Entries", record.Entries);
  binder.Field("Flag", record.Flag);
}

class DocumentsTest : public backendtest::BackendTest {
 protected:
  void SetUp() override { backend = OpenService(); }
  DocumentRef Doc(const std::string& path) { return backend->documents().DocAt(path); }
  // A function that returns a value cannot use the ASSERT macros, so a failed read is recorded
  // with EXPECT and an empty document lets the test go on.
  Document Read(const std::string& path) {
    auto read = Await(Doc(path).Get(ReadSource::Server));
    EXPECT_TRUE(read.IsCompletedSuccessfully()) << read.Error();
    return read.IsCompletedSuccessfully() ? read.Result() : Document();
  }
  std::unique_ptr<Backend> backend;
};

TEST_F(DocumentsTest, SetUpdateIncrementAndDeleteChangeOnlyWhatTheySay) {
  EXPECT_FALSE(Read("tables/t1").exists());
  ExpectOk(Doc("tables/t1").Set({{"Name", "One"}, {"Order", 1}, {"PlayersCount", 0}}));
  // Update touches only the named fields: Order goes from 1 to 5 and Status is added, while Name
  // and PlayersCount stay.
  ExpectOk(Doc("tables/t1").Update({{"Order", 5}, {"Status", 2}}));
  // A missing field counts from zero: PlayersCount becomes 0 + 3 = 3 and ViewersCount, absent
  // before, becomes 2.
  ExpectOk(Doc("tables/t1").Increment({{"PlayersCount", 3}, {"ViewersCount", 2}}));
  const Document table = Read("tables/t1");
  EXPECT_EQ(table.fields(), (Map{{"Name", "One"}, {"Order", 5}, {"Status", 2}, {"PlayersCount", 3}, {"ViewersCount", 2}}));

  // A partial update or increment of a missing document fails and creates nothing.
  ExpectError(Doc("tables/none").Update({{"Order", 1}}), ErrorCode::NotFound);
  ExpectError(Doc("tables/none").Increment({{"Order", 1}}), ErrorCode::NotFound);
  EXPECT_FALSE(Read("tables/none").exists());
  // The document exists but Name holds text, so the error is a failed precondition and not
  // NotFound.
  ExpectError(Doc("tables/t1").Increment({{"Name", 1}}), ErrorCode::FailedPrecondition);
  // One more than INT64_MAX does not fit 64 bits; the increment is refused instead of wrapping
  // round.
  ExpectOk(Doc("tables/t1").Set({{"Big", Value(static_cast<long long>(INT64_MAX))}}));
  ExpectError(Doc("tables/t1").Increment({{"Big", 1}}), ErrorCode::FailedPrecondition);

  ExpectOk(Doc("tables/t1").Delete());
  EXPECT_FALSE(Read("tables/t1").exists());
  ExpectOk(Doc("tables/t1").Delete());  // deleting what is gone is no error
}

TEST_F(DocumentsTest, AConditionalDebitNeverOverdraws) {
  ExpectOk(Doc("tables/t1").Set({{"balance", 100}}));
  // The floor applies to the balance after the debit: 100 - 60 = 40 passes, 40 - 60 = -20 is
  // refused and leaves 40, and 40 - 40 = 0 passes because the floor itself is allowed.
  ExpectOk(Doc("tables/t1").IncrementIfAtLeast({{"balance", -60}}, 0));
  ExpectError(Doc("tables/t1").IncrementIfAtLeast({{"balance", -60}}, 0), ErrorCode::FailedPrecondition);
  ExpectOk(Doc("tables/t1").IncrementIfAtLeast({{"balance", -40}}, 0));
  EXPECT_EQ(Read("tables/t1").fields(), (Map{{"balance", 0}}));
}

TEST_F(DocumentsTest, ABatchCommitsAllOrNothing) {
  auto batch = backend->documents().Batch();
  // The first write would succeed alone; the failure of the second has to keep it from being
  // stored.
  batch.Set(Doc("tables/a"), {{"n", 1}}).Update(Doc("tables/missing"), {{"n", 2}});
  ExpectError(batch.Commit(), ErrorCode::NotFound);
  EXPECT_FALSE(Read("tables/a").exists());

  auto good = backend->documents().Batch();
  // A later write of a batch sees the earlier ones: Set creates the document with 1 and Increment
  // makes it 5.
  good.Set(Doc("tables/a"), {{"n", 1}}).Increment(Doc("tables/a"), {{"n", 4}});
  ExpectOk(good.Commit());
  EXPECT_EQ(Read("tables/a").FieldAs<int>("n"), 5);
}

TEST_F(DocumentsTest, InvalidPathsGiveFailedResultsNeverExceptions) {
  // The bad paths are an empty id, an id with a slash, an empty collection name below a document
  // and at the root, and a path of three parts, which ends at a collection.
  auto users = backend->documents().Collection("users");
  const std::vector<DocumentRef> bad{users.Doc(""), users.Doc("a/b"), users.Doc("u1").Collection("").Doc("editable"),
                                     backend->documents().Collection("").Doc("x"), backend->documents().DocAt("users/u1/states")};
  for (const DocumentRef& ref : bad) {
    ExpectError(ref.Get(), ErrorCode::InvalidArgument);
    ExpectError(ref.Set({{"a", 1}}), ErrorCode::InvalidArgument);
    ExpectError(ref.Update({{"a", 1}}), ErrorCode::InvalidArgument);
    auto listener = ref.Listen([](const Document&) { ADD_FAILURE() << "no snapshot for a bad path"; });
    ExpectError(listener.finished(), ErrorCode::InvalidArgument);
  }
  // A query can be built with a bad name, limit or filter value; the error comes out in the result
  // of Get.
  ExpectError(backend->documents().Collection("a/b").Get(), ErrorCode::InvalidArgument);
  ExpectError(backend->documents().Collection("tables").OrderBy("").Get(), ErrorCode::InvalidArgument);
  ExpectError(backend->documents().Collection("tables").Limit(0).Get(), ErrorCode::InvalidArgument);
  ExpectError(backend->documents().Collection("tables").EqualTo("x", Array{1}).Get(), ErrorCode::InvalidArgument);
}

TEST_F(DocumentsTest, RecordsConvertByExactNameWithDefaultsForMissingAndMistypedFields) {
  // The time ends in a single microsecond, so a store that kept only milliseconds would fail the
  // check of When.
  const auto when = std::chrono::system_clock::time_point(std::chrono::microseconds(1'700'000'000'000'001));
  ExpectOk(Doc("tables/r").Set({{"Name", "Стіл"},
                                {"Count", 3.0},
                                {"Kind", 1},
                                {"Maybe", nullptr},
                                {"When", Timestamp::FromTimePoint(when)},
                                {"Tags", Array{"a", "b"}},
                                {"Entries", Array{Map{{"index", 254}, {"value", -3}}}},
                                {"flag", true}}));
  ConversionReport report;
  const auto record = Read("tables/r").ToRecord<Record>(&report);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Name, "Стіл");
  EXPECT_EQ(record->Count, 3);  // a whole double fits an int
  EXPECT_EQ(record->Kind, Mode::First);
  EXPECT_FALSE(record->Maybe.has_value());
  EXPECT_EQ(record->When, when);
  EXPECT_EQ(record->Tags, (std::vector<std::string>{"a", "b"}));
  // Has to stop the test on a wrong size, since the next lines index the first entry.
  ASSERT_EQ(record->Entries.size(), 1u);
  EXPECT_EQ(record->Entries[0].index, 254);
  EXPECT_EQ(record->Entries[0].value, -3);
  EXPECT_FALSE(record->Flag);  // "flag" is not "Flag"
  // Maybe is not listed: a stored null counts as present.
  EXPECT_EQ(report.missing, std::vector<std::string>{"Flag"});
  EXPECT_TRUE(report.mistyped.empty());

  // Each value fails in its own way: a number for text, a fraction for an int, 300 for an enum of
  // eight bits, an array with one element that is not text, and text for a bool.
  ExpectOk(Doc("tables/wrong").Set({{"Name", 5}, {"Count", 2.5}, {"Kind", 300}, {"Tags", Array{"a", 1}}, {"Flag", "yes"}}));
  ConversionReport wrong;
  const auto defaults = Read("tables/wrong").ToRecord<Record>(&wrong);
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->Name, "default");
  EXPECT_EQ(defaults->Count, -1);
  EXPECT_EQ(defaults->Kind, Mode::None);
  EXPECT_TRUE(defaults->Tags.empty());
  EXPECT_EQ(wrong.mistyped, (std::vector<std::string>{"Name", "Count", "Kind", "Tags", "Flag"}));
  EXPECT_EQ(defaults->Maybe, "unset");  // missing keeps the default

  // A missing document gives no record at all, not one made of defaults.
  EXPECT_FALSE(Read("tables/none").ToRecord<Record>().has_value());
  const Document typed = Read("tables/wrong");
  EXPECT_EQ(typed.FieldAs<int>("Name"), 5);
  EXPECT_EQ(typed.FieldAs<std::string>("Name"), std::nullopt);
  // 300 is out of range for eight bits and gives nothing, rather than wrapping to 44.
  EXPECT_EQ(typed.FieldAs<std::uint8_t>("Kind"), std::nullopt);
  EXPECT_EQ(typed.FieldAs<int>("Absent"), std::nullopt);

  // Writing a record gives back the same record.
  ExpectOk(Doc("tables/copy").Set(ToFields(*record)));
  EXPECT_EQ(Read("tables/copy").ToRecord<Record>()->Entries[0].index, 254);
  EXPECT_EQ(Read("tables/copy").ToRecord<Record>()->When, when);
}

}  // namespace
