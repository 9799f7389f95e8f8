#pragma once

#include <optional>

#include "backend/Identity.h"
#include "backend/QuerySpec.h"
#include "backend/Result.h"
#include "backend/StorageRecords.h"

namespace backend {

// What a caller may read and write. The service may do everything. A signed-in user may read
// every document of `tables`, `servers` and `global`, any user's `users/{id}/states/editable`,
// his own `users/{id}/states/readonly`, and the `matches` that list him in `players`; he may
// only update his own `states/editable`, and only its `nickname` (a text of at most
// kMaxNicknameLength characters, the profile input's limit) and `avatar` (an integer that
// numbers one of the kAvatarCount avatars), since other players' screens show both. Nobody else
// may do anything.
class AccessRules {
 public:
  static constexpr std::size_t kMaxNicknameLength = 20;
  // The number of avatars the client offers (app/content paints as many).
  static constexpr int kAvatarCount = 10;

  // `document` is the stored document, when there is one (the match rule reads it).
  static Result<void> CheckRead(const Identity& caller, const ResourcePath& path, const Map* document);
  // Judged on the query's shape, before it runs: every document it could return must be
  // readable (a query of matches must ask for the caller's own).
  static Result<void> CheckQuery(const Identity& caller, const QuerySpec& query);
  static Result<void> CheckWrite(const Identity& caller, const WriteOperation& write);
};

}  // namespace backend
