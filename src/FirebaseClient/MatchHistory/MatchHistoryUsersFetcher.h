#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Document.h"
#include "backend/Documents.h"
#include "tasks/Task.h"

// Reads the players' user records that a match's history shows (nickname and avatar).
class MatchHistoryUsersFetcher {
 public:
  static constexpr const char* usersCollection = "users";
  static constexpr const char* statesCollection = "states";
  static constexpr const char* editableDocument = "editable";

  MatchHistoryUsersFetcher() = delete;

  // Begins one read (default source) of users/{id}/states/editable per id, in order; completes
  // with the documents in that order, or fails when one read fails (an id that is not a single
  // path segment fails its read).
  static tasks::Task<std::vector<backend::Document>> ReadEditableDocuments(const backend::Documents& db, const std::vector<std::string>& userIds);
  // The editable records of the match's players in the order of players; nothing for a
  // player whose document does not exist.
  static tasks::Task<std::vector<std::optional<UserEditableData>>> FetchUsersForHistory(const backend::Documents& db,
                                                                                         const MatchHistory& matchHistory);
};
