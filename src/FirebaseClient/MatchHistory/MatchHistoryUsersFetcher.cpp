/*
 * Loads players' editable records in two stages: one document read for each id, joined into a
 * single task, then a conversion on the main thread. Position is the only link between an id and
 * its result, so the order has to survive both stages.
 */
#include "FirebaseClient/MatchHistory/MatchHistoryUsersFetcher.h"

#include "tasks/WhenAll.h"

tasks::Task<std::vector<backend::Document>> MatchHistoryUsersFetcher::ReadEditableDocuments(const backend::Documents& db,
                                                                                            const std::vector<std::string>& userIds) {
  std::vector<tasks::Task<backend::Document>> reads;
  reads.reserve(userIds.size());
  const backend::CollectionRef users = db.Collection(usersCollection);
  // Duplicates are not removed: an id listed twice is read twice and fills both positions.
  for (const std::string& id : userIds) reads.push_back(users.Doc(id).Collection(statesCollection).Doc(editableDocument).Get());
  return tasks::WhenAll(reads);
}

tasks::Task<std::vector<std::optional<UserEditableData>>> MatchHistoryUsersFetcher::FetchUsersForHistory(const backend::Documents& db,
                                                                                                         const MatchHistory& matchHistory) {
  return ReadEditableDocuments(db, matchHistory.players).ContinueWithOnMainThread([](const tasks::Task<std::vector<backend::Document>>& read) {
    std::vector<std::optional<UserEditableData>> users;
    // A failed read faults the returned task (Result throws inside the continuation).
    for (const backend::Document& document : read.Result()) users.push_back(document.ToRecord<UserEditableData>());
    return users;
  });
}
