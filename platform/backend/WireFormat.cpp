/*
 * Translates documents, queries, write lists and errors between the backend's types and their JSON
 * bodies. Text enters through Parse, and the resulting tree goes to a reader that checks each
 * member's presence and type before using it and stops at the first fault. The writers build the
 * same shapes and can fail too, because field values pass through ValueJson::ToJson. Nothing here
 * keeps state. Names for operators, write kinds and error codes come from one function each, and
 * the readers search those same functions, so both directions agree.
 */
#include "backend/WireFormat.h"

#include "backend/ValueJson.h"

namespace backend {

namespace {

using Json = nlohmann::json;

Error Bad(const std::string& why) { return MakeError(ErrorCode::InvalidArgument, why); }

// ErrorFromMessage and ErrorFromJson search this list. A code left out of it would be written
// correctly but come back as another error, so a new ErrorCode belongs here as well as in CodeName
// and HttpStatusOf.
constexpr ErrorCode kCodes[] = {ErrorCode::InvalidArgument,  ErrorCode::NotFound,           ErrorCode::AlreadyExists,
                                ErrorCode::PermissionDenied, ErrorCode::Unauthenticated,    ErrorCode::FailedPrecondition,
                                ErrorCode::Unavailable,      ErrorCode::Internal};

const char* OpName(FilterOp op) {
  switch (op) {
    case FilterOp::EqualTo: return "==";
    case FilterOp::ArrayContains: return "array-contains";
    case FilterOp::GreaterThan: return ">";
    case FilterOp::LessThan: return "<";
  }
  return "==";
}

// Inverts OpName by trying the operators one by one, so a new operator must be added to this list
// too or the reader will refuse what the writer sends. An unknown name gives nullopt.
std::optional<FilterOp> OpNamed(const std::string& name) {
  for (FilterOp op : {FilterOp::EqualTo, FilterOp::ArrayContains, FilterOp::GreaterThan, FilterOp::LessThan}) {
    if (name == OpName(op)) return op;
  }
  return std::nullopt;
}

const char* KindName(WriteOperation::Kind kind) {
  switch (kind) {
    case WriteOperation::Kind::Set: return "set";
    case WriteOperation::Kind::Update: return "update";
    case WriteOperation::Kind::Increment: return "increment";
    case WriteOperation::Kind::Delete: return "delete";
    case WriteOperation::Kind::Create: return "create";
  }
  return "set";
}

// The inverse of KindName, with the same duty to list a new kind here.
std::optional<WriteOperation::Kind> KindNamed(const std::string& name) {
  for (auto kind : {WriteOperation::Kind::Set, WriteOperation::Kind::Update, WriteOperation::Kind::Increment, WriteOperation::Kind::Delete,
                    WriteOperation::Kind::Create}) {
    if (name == KindName(kind)) return kind;
  }
  return std::nullopt;
}

// The deepest nesting of arrays and objects in JSON text, counted without parsing it.
int NestingDepth(std::string_view text) {
  // For {"a":["]"]} the brace gives 1 and the bracket 2; the ']' inside the string is skipped, so
  // the answer is 2.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Result<Json> WireFormat::Parse(std::string_view text) {
  // Runs before the parser builds a tree, so overly deep text is turned away after one flat scan.
  // It also bounds the recursion of ValueJson::FromJson on the parsed result.
  if (NestingDepth(text) > kMaxJsonDepth) return Bad("the body is nested too deeply");
  // With exceptions switched off, a syntax error yields a discarded value, which the next line
  // tests.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return Bad("the body is not JSON");
  return json;
}

Result<std::string> WireFormat::Text(const Json& object, const char* key) {
  // The order matters: operator[] on a const json must not be used with a key that is absent, so
  // contains comes first. The same pattern guards the lookups in the readers below.
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return Bad(std::string("\"") + key + "\" must be a text");
  return object[key].get<std::string>();
}

Result<Json> WireFormat::FieldsToJson(const Map& fields) { return ValueJson::ToJson(Value(fields)); }

Result<Json> WireFormat::ValueToJson(const Value& value) { return ValueJson::ToJson(value); }

Result<Map> WireFormat::FieldsFromJson(const Json& json) {
  if (!json.is_object()) return Bad("fields must be an object");
  Value value = ValueJson::FromJson(json);
  // Being a JSON object is not enough: {"$t": 5} passes the first check but decodes to a
  // timestamp, for which asMap would not fit.
  if (value.type() != Value::Type::Map) return Bad("fields must be a map");
  return value.asMap();
}

// Fails both when the member is missing or not a text and when the text does not parse as a path;
// in the second case the path's own error is passed on.
Result<ResourcePath> WireFormat::PathFromJson(const Json& json, const char* key) {
  auto text = Text(json, key);
  if (!text) return text.error();
  ResourcePath path = ResourcePath::Parse(text.value());
  if (!path.valid()) return *path.error();
  return path;
}

// A null `fields` stands for a document that does not exist: "exists" is then false and "fields"
// is left out.
Result<Json> WireFormat::DocumentToJson(const ResourcePath& path, const Map* fields) {
  Json json{{"path", path.ToString()}, {"exists", fields != nullptr}};
  if (fields != nullptr) {
    auto encoded = FieldsToJson(*fields);
    if (!encoded) return encoded.error();
    json["fields"] = std::move(encoded.value());
  }
  return json;
}

Result<Document> WireFormat::DocumentFromJson(const Json& json) {
  auto path = PathFromJson(json, "path");
  if (!path) return path.error();
  // PathFromJson has succeeded by now, so json is known to be an object.
  if (!json.contains("exists") || !json["exists"].is_boolean()) return Bad("\"exists\" must be true or false");
  // For a missing document any "fields" member is ignored.
  if (!json["exists"].get<bool>()) return Document(path.value(), std::nullopt);
  if (!json.contains("fields")) return Bad("an existing document needs \"fields\"");
  auto fields = FieldsFromJson(json["fields"]);
  if (!fields) return fields.error();
  return Document(path.value(), std::move(fields.value()));
}

// The "filters" and "orders" lists are written even when empty, while "limit", "startAfter" and
// "watch" appear only when set, so that the reader can tell an unset option from an empty one.
Result<Json> WireFormat::QueryToJson(const QuerySpec& query) {
  Json json{{"collection", query.collection.ToString()}, {"filters", Json::array()}, {"orders", Json::array()}};
  for (const Filter& filter : query.filters) {
    auto value = ValueToJson(filter.value);
    if (!value) return value.error();
    json["filters"].push_back(Json{{"field", filter.field}, {"op", OpName(filter.op)}, {"value", std::move(value.value())}});
  }
  for (const Order& order : query.orders) {
    Json entry{{"direction", order.direction == Direction::Ascending ? "asc" : "desc"}};
    // An order by document id carries "documentId": true in place of a field name, and the reader
    // tests for that member first.
    if (order.byDocumentId()) {
      entry["documentId"] = true;
    } else {
      entry["field"] = order.field;
    }
    json["orders"].push_back(std::move(entry));
  }
  if (query.limit) json["limit"] = *query.limit;
  if (query.startAfter) {
    Json cursor = Json::array();
    for (const Value& value : *query.startAfter) {
      auto encoded = ValueToJson(value);
      if (!encoded) return encoded.error();
      cursor.push_back(std::move(encoded.value()));
    }
    json["startAfter"] = std::move(cursor);
  }
  if (query.watchedFields) json["watch"] = *query.watchedFields;
  return json;
}

// Checks the shape member by member, then lets QuerySpec::Validate judge the query as a whole.
// Absent optional members leave the QuerySpec defaults in place.
Result<QuerySpec> WireFormat::QueryFromJson(const Json& json) {
  auto collection = PathFromJson(json, "collection");
  if (!collection) return collection.error();
  QuerySpec query;
  query.collection = collection.value();
  if (json.contains("filters")) {
    if (!json["filters"].is_array()) return Bad("\"filters\" must be a list");
    for (const Json& entry : json["filters"]) {
      auto field = Text(entry, "field");
      auto op = Text(entry, "op");
      // Both texts were looked up already, but a fault in "field" is reported before one in "op".
      // Past these two checks the entry is known to be an object.
      if (!field) return field.error();
      if (!op) return op.error();
      const auto parsed = OpNamed(op.value());
      if (!parsed) return Bad("unknown filter \"" + op.value() + "\"");
      if (!entry.contains("value")) return Bad("a filter needs a \"value\"");
      query.filters.push_back(Filter{field.value(), *parsed, ValueJson::FromJson(entry["value"])});
    }
  }
  if (json.contains("orders")) {
    if (!json["orders"].is_array()) return Bad("\"orders\" must be a list");
    for (const Json& entry : json["orders"]) {
      auto direction = Text(entry, "direction");
      if (!direction || (direction.value() != "asc" && direction.value() != "desc")) return Bad("\"direction\" must be \"asc\" or \"desc\"");
      Order order;
      order.direction = direction.value() == "asc" ? Direction::Ascending : Direction::Descending;
      // Anything but a literal true, including false, counts as an order by field, and "field" is
      // then required.
      if (entry.contains("documentId") && entry["documentId"] == true) {
        order.documentId = true;
      } else {
        auto field = Text(entry, "field");
        if (!field) return field.error();
        order.field = field.value();
      }
      query.orders.push_back(std::move(order));
    }
  }
  if (json.contains("limit")) {
    // The parser marks non-negative whole numbers as unsigned, so 20 passes while -1 and 1.5 are
    // refused. A 0 also gets through here and is left to Validate.
    if (!json["limit"].is_number_unsigned()) return Bad("\"limit\" must be a whole number");
    query.limit = json["limit"].get<std::size_t>();
  }
  if (json.contains("startAfter")) {
    if (!json["startAfter"].is_array()) return Bad("\"startAfter\" must be a list");
    std::vector<Value> cursor;
    for (const Json& value : json["startAfter"]) cursor.push_back(ValueJson::FromJson(value));
    query.startAfter = std::move(cursor);
  }
  if (json.contains("watch")) {
    if (!json["watch"].is_array()) return Bad("\"watch\" must be a list");
    std::vector<std::string> fields;
    for (const Json& field : json["watch"]) {
      if (!field.is_string()) return Bad("\"watch\" must list field names");
      fields.push_back(field.get<std::string>());
    }
    query.watchedFields = std::move(fields);
  }
  // Must stay last, since it needs the finished query.
  if (auto invalid = query.Validate()) return *invalid;
  return query;
}

// Each entry holds only the members its kind uses: a delete has just "kind" and "path". The first
// value that cannot be encoded fails the whole list.
Result<Json> WireFormat::WritesToJson(const std::vector<WriteOperation>& writes) {
  Json list = Json::array();
  for (const WriteOperation& write : writes) {
    Json entry{{"kind", KindName(write.kind)}, {"path", write.path.ToString()}};
    if (write.kind == WriteOperation::Kind::Set || write.kind == WriteOperation::Kind::Update || write.kind == WriteOperation::Kind::Create) {
      auto fields = FieldsToJson(write.fields);
      if (!fields) return fields.error();
      entry["fields"] = std::move(fields.value());
    }
    if (write.kind == WriteOperation::Kind::Increment) {
      // Created before the loop so that an increment without deltas still sends {}, because
      // WritesFromJson insists on an object.
      entry["deltas"] = Json::object();
      // Delta names go out as they are, without the '$' escape that ValueJson gives to map keys,
      // and WritesFromJson reads them back the same way.
      for (const auto& [field, delta] : write.deltas) entry["deltas"][field] = delta;
      if (write.minimumAfter) entry["minimumAfter"] = *write.minimumAfter;
    }
    list.push_back(std::move(entry));
  }
  return Json{{"writes", std::move(list)}};
}

// One bad entry fails the whole list, so a caller gets the complete set of writes in their order
// or none. An empty list is accepted.
Result<std::vector<WriteOperation>> WireFormat::WritesFromJson(const Json& json) {
  if (!json.is_object() || !json.contains("writes") || !json["writes"].is_array()) return Bad("\"writes\" must be a list");
  std::vector<WriteOperation> writes;
  for (const Json& entry : json["writes"]) {
    auto kindName = Text(entry, "kind");
    if (!kindName) return kindName.error();
    const auto kind = KindNamed(kindName.value());
    if (!kind) return Bad("unknown write \"" + kindName.value() + "\"");
    auto path = PathFromJson(entry, "path");
    if (!path) return path.error();
    if (!path.value().isDocument()) return Bad("a write needs a document path");
    WriteOperation write{*kind, path.value(), {}, {}};
    // These conditions mirror WritesToJson; a kind that carries new data must change in both.
    // Members that a kind does not use are ignored.
    if (*kind == WriteOperation::Kind::Set || *kind == WriteOperation::Kind::Update || *kind == WriteOperation::Kind::Create) {
      if (!entry.contains("fields")) return Bad("a set, an update or a create needs \"fields\"");
      auto fields = FieldsFromJson(entry["fields"]);
      if (!fields) return fields.error();
      write.fields = std::move(fields.value());
    }
    if (*kind == WriteOperation::Kind::Increment) {
      if (!entry.contains("deltas") || !entry["deltas"].is_object()) return Bad("an increment needs \"deltas\"");
      for (auto it = entry["deltas"].begin(); it != entry["deltas"].end(); ++it) {
        // Tests the JSON type and not the value, so 5 and -5 pass but 5.0 is refused.
        if (!it.value().is_number_integer()) return Bad("a delta must be a whole number");
        write.deltas[it.key()] = it.value().get<std::int64_t>();
      }
      if (entry.contains("minimumAfter")) {
        if (!entry["minimumAfter"].is_number_integer()) return Bad("\"minimumAfter\" must be a whole number");
        write.minimumAfter = entry["minimumAfter"].get<std::int64_t>();
      }
    }
    writes.push_back(std::move(write));
  }
  return writes;
}

// These names travel in error bodies and ErrorFromJson matches them exactly, so changing one
// breaks callers that still expect the old name.
const char* WireFormat::CodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidArgument: return "INVALID_ARGUMENT";
    case ErrorCode::NotFound: return "NOT_FOUND";
    case ErrorCode::AlreadyExists: return "ALREADY_EXISTS";
    case ErrorCode::PermissionDenied: return "PERMISSION_DENIED";
    case ErrorCode::Unauthenticated: return "UNAUTHENTICATED";
    case ErrorCode::FailedPrecondition: return "FAILED_PRECONDITION";
    case ErrorCode::Unavailable: return "UNAVAILABLE";
    case ErrorCode::Internal: return "INTERNAL";
  }
  return "INTERNAL";
}

// Tries the kind text of each code as a prefix and cuts it off together with the colon and space.
// A message that matches none becomes Internal with its whole text kept.
Error WireFormat::ErrorFromMessage(const std::string& message) {
  for (ErrorCode code : kCodes) {
    const std::string prefix = std::string(ErrorCodeText(code)) + ": ";
    // Searching backwards from position 0 can match only at the start, so a kind text further
    // inside the message does not count.
    if (message.rfind(prefix, 0) == 0) return MakeError(code, message.substr(prefix.size()));
  }
  return MakeError(ErrorCode::Internal, message);
}

// The codes have distinct statuses, and ErrorFromJson depends on that to find a code from a status
// alone.
int WireFormat::HttpStatusOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidArgument: return 400;
    case ErrorCode::NotFound: return 404;
    case ErrorCode::AlreadyExists: return 409;
    case ErrorCode::PermissionDenied: return 403;
    case ErrorCode::Unauthenticated: return 401;
    case ErrorCode::FailedPrecondition: return 412;
    case ErrorCode::Unavailable: return 503;
    case ErrorCode::Internal: return 500;
  }
  return 500;
}

Json WireFormat::ErrorToJson(const Error& error) { return Json{{"error", {{"code", CodeName(error.code)}, {"message", error.detail}}}}; }

// Prefers the code named in the body, then falls back to the HTTP status. With no usable body, 404
// gives NotFound, while 502, which no code maps to, ends as Internal.
Error WireFormat::ErrorFromJson(const Json& json, int httpStatus) {
  if (json.is_object() && json.contains("error") && json["error"].is_object()) {
    const Json& body = json["error"];
    const std::string name = body.contains("code") && body["code"].is_string() ? body["code"].get<std::string>() : "";
    const std::string detail = body.contains("message") && body["message"].is_string() ? body["message"].get<std::string>() : "";
    for (ErrorCode code : kCodes) {
      if (name == CodeName(code)) return MakeError(code, detail);
    }
  }
  // HttpStatusOf yields 429 for no code, so without this line the loop below would miss it and the
  // caller would get Internal instead of an error that suggests a retry.
  if (httpStatus == 429) return MakeError(ErrorCode::Unavailable, "too many requests; try again later");
  for (ErrorCode code : kCodes) {
    if (HttpStatusOf(code) == httpStatus) return MakeError(code, "the service answered HTTP " + std::to_string(httpStatus));
  }
  return MakeError(ErrorCode::Internal, "the service answered HTTP " + std::to_string(httpStatus));
}

}  // namespace backend
