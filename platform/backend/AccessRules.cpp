/*
 * Decides whether a caller may read, query or write, judging only by the arguments passed in and
 * changing nothing. Each check takes the same course: the service passes at once, an anonymous
 * caller is refused as unauthenticated, and then the permitted cases for a signed-in user are
 * tried. Whatever fits none of them is denied, so a new collection stays closed to users until a
 * rule names it.
 */
#include "backend/AccessRules.h"

#include "backend/ValueCodec.h"

namespace backend {

namespace {

Error Denied(const std::string& why) { return MakeError(ErrorCode::PermissionDenied, why); }

// Used for single reads and for whole-collection queries, so adding a name here opens both to
// every signed-in user; writes do not consult it.
bool IsPublicCollection(const std::string& id) { return id == "tables" || id == "servers" || id == "global"; }

// users/{owner}/states/{document}
bool IsStateDocument(const ResourcePath& path, std::string* owner, std::string* document) {
  const auto& s = path.segments();
  // users/u1/states/editable yields owner u1 and document editable; users/u1/states has only three
  // segments, so it fails and leaves both outputs untouched.
  if (s.size() != 4 || s[0] != "users" || s[2] != "states") return false;
  *owner = s[1];
  *document = s[3];
  return true;
}

bool ListsPlayer(const Map& match, const std::string& userId) {
  const auto players = match.find("players");
  // A missing or non-array field counts as listing nobody, and elements that are not strings are
  // skipped.
  if (players == match.end() || players->second.type() != Value::Type::Array) return false;
  for (const Value& player : players->second.asArray()) {
    if (player.type() == Value::Type::String && player.asString() == userId) return true;
  }
  return false;
}

Result<void> CheckCaller(const Identity& caller) {
  if (caller.kind == Identity::Kind::Anonymous) return MakeError(ErrorCode::Unauthenticated, "sign in first");
  return {};
}

}  // namespace

Result<void> AccessRules::CheckRead(const Identity& caller, const ResourcePath& path, const Map* document) {
  if (caller.kind == Identity::Kind::Service) return {};
  if (auto signedIn = CheckCaller(caller); !signedIn) return signedIn;
  const auto& s = path.segments();
  if (s.size() == 2 && IsPublicCollection(s[0])) return {};
  std::string owner, name;
  if (IsStateDocument(path, &owner, &name)) {
    if (name == "editable") return {};
    if (name == "readonly" && owner == caller.userId) return {};
    return Denied(path.ToString() + " may be read only by its owner");
  }
  if (s.size() == 2 && s[0] == "matches") {
    // A match that is not stored gets the same denial as one without the caller, so the answer
    // does not reveal whether it exists.
    if (document != nullptr && ListsPlayer(*document, caller.userId)) return {};
    return Denied(path.ToString() + " may be read only by its players");
  }
  return Denied(path.ToString() + " may not be read");
}

Result<void> AccessRules::CheckQuery(const Identity& caller, const QuerySpec& query) {
  if (caller.kind == Identity::Kind::Service) return {};
  if (auto signedIn = CheckCaller(caller); !signedIn) return signedIn;
  const auto& s = query.collection.segments();
  if (s.size() == 1 && IsPublicCollection(s[0])) return {};
  if (s.size() == 1 && s[0] == "matches") {
    // No documents are at hand here, so a filter holding the caller's own id has to show that the
    // results will be his.
    for (const Filter& filter : query.filters) {
      if (filter.op == FilterOp::ArrayContains && filter.field == "players" && filter.value.type() == Value::Type::String &&
          filter.value.asString() == caller.userId) {
        return {};
      }
    }
    return Denied("a query of matches must ask for the matches whose players contain the signed-in user");
  }
  // Another user's states may not be queried, although his editable document can be read singly,
  // because the collection also holds his readonly one.
  if (s.size() == 3 && s[0] == "users" && s[2] == "states" && s[1] == caller.userId) return {};
  return Denied("the collection " + query.collection.ToString() + " may not be queried");
}

Result<void> AccessRules::CheckWrite(const Identity& caller, const WriteOperation& write) {
  if (caller.kind == Identity::Kind::Service) return {};
  if (auto signedIn = CheckCaller(caller); !signedIn) return signedIn;
  std::string owner, name;
  // IsStateDocument has to come first, since it fills the `name` and `owner` tested after it.
  if (!IsStateDocument(write.path, &owner, &name) || name != "editable" || owner != caller.userId) {
    return Denied(write.path.ToString() + " may not be written by this user");
  }
  if (write.kind != WriteOperation::Kind::Update) return Denied("a user may only update fields of his editable document");
  // A single disallowed field or bad value refuses the whole write; an update with no fields
  // passes.
  for (const auto& [field, value] : write.fields) {
    if (field == "nickname") {
      if (value.type() != Value::Type::String) return Denied("nickname must be a text");
      // Counted in code points, not bytes: twenty two-byte letters take 40 bytes and still fit.
      if (ValueCodec::CodePointCount(value.asString()) > kMaxNicknameLength) {
        return Denied("nickname is longer than " + std::to_string(kMaxNicknameLength) + " characters");
      }
    } else if (field == "avatar") {
      // The type is tested before the value is read as an integer. With ten avatars, 9 passes and
      // 10 is refused.
      if (value.type() != Value::Type::Integer || value.asInteger() < 0 || value.asInteger() >= kAvatarCount) {
        return Denied("avatar must be an integer from 0 to " + std::to_string(kAvatarCount - 1));
      }
    } else {
      return Denied("the field " + field + " may not be written by this user");
    }
  }
  return {};
}

}  // namespace backend
