#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Document.h"
#include "backend/QuerySpec.h"
#include "backend/Result.h"
#include "backend/StorageRecords.h"

namespace backend {

// The JSON bodies of the backend service's calls and listener messages, shared by the service
// and its remote callers. Every reader fails with InvalidArgument on anything out of shape.
class WireFormat {
 public:
  using Json = nlohmann::json;
  static constexpr int kMaxJsonDepth = 40;

  // Parses a body of untrusted text: JSON of at most kMaxJsonDepth levels of nesting.
  static Result<Json> Parse(std::string_view text);

  static Result<Json> FieldsToJson(const Map& fields);
  static Result<Map> FieldsFromJson(const Json& json);
  static Result<Json> ValueToJson(const Value& value);

  // {"path": "a/b", "exists": bool, "fields": {...}}
  static Result<Json> DocumentToJson(const ResourcePath& path, const Map* fields);
  static Result<Document> DocumentFromJson(const Json& json);
  static Result<ResourcePath> PathFromJson(const Json& json, const char* key);

  // {"collection": "matches", "filters": [{"field", "op", "value"}], "orders": [{"field" |
  // "documentId": true, "direction"}], "limit": n, "startAfter": [values]}
  static Result<Json> QueryToJson(const QuerySpec& query);
  static Result<QuerySpec> QueryFromJson(const Json& json);

  // {"writes": [{"kind": "set" | "update" | "increment" | "delete" | "create", "path", "fields",
  // "deltas", "minimumAfter"}]}
  static Result<Json> WritesToJson(const std::vector<WriteOperation>& writes);
  static Result<std::vector<WriteOperation>> WritesFromJson(const Json& json);

  // {"error": {"code": "PERMISSION_DENIED", "message": "..."}} and the HTTP status for it.
  static Json ErrorToJson(const Error& error);
  static Error ErrorFromJson(const Json& json, int httpStatus);
  // The error a failed task's message ("<kind text>: <detail>") was made from.
  static Error ErrorFromMessage(const std::string& message);
  static int HttpStatusOf(ErrorCode code);
  static const char* CodeName(ErrorCode code);

  // A text member of an object, or an InvalidArgument error naming it.
  static Result<std::string> Text(const Json& object, const char* key);
};

}  // namespace backend
