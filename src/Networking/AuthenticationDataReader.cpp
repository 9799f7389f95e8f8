/*
 * Answers a sign-in in two steps: the token is verified first, and only the user id that comes out
 * of it selects the two stored records to read. Both steps continue on the main thread, and every
 * path ends in one call of `done`, with either a failure and its detail or the filled data. The
 * continuations hold what they need themselves, so the reader may be gone before the answer comes.
 */
#include "Networking/AuthenticationDataReader.h"

#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Backend.h"
#include "backend/Result.h"
#include "tasks/MainThread.h"
#include "tasks/WhenAll.h"

namespace {

AuthenticationDataReader::Outcome Failed(AuthenticationDataReader::Failure failure, std::string detail) {
  AuthenticationDataReader::Outcome outcome;
  outcome.failure = failure;
  outcome.detail = std::move(detail);
  return outcome;
}

}  // namespace

void AuthenticationDataReader::Read(const std::string& idToken, std::function<void(const Outcome&)> done) const {
  auto backend = backend_;
  if (!backend) {
    // Even this immediate failure goes through the main thread queue, so `done` is not called from
    // inside Read and callers see one order of events.
    tasks::RunOnMainThread([done = std::move(done)] { done(Failed(Failure::ReadFailed, "no backend")); });
    return;
  }
  backend->admin().VerifyIdToken(idToken).ContinueWithOnMainThread(
      [backend, done = std::move(done)](const tasks::Task<backend::TokenClaims>& verified) mutable {
        if (!verified.IsCompletedSuccessfully()) {
          const std::string error = verified.IsFaulted() ? verified.Error() : std::string("the verification was canceled");
          // Only an Unauthenticated fault is blamed on the token. A cancellation or any other
          // fault says nothing about it and is reported as ReadFailed.
          const bool badToken = verified.IsFaulted() && backend::HasErrorCode(error, backend::ErrorCode::Unauthenticated);
          done(Failed(badToken ? Failure::InvalidToken : Failure::ReadFailed, error));
          return;
        }
        ReadRecords(backend, verified.Result().userId, std::move(done));
      });
}

void AuthenticationDataReader::ReadRecords(const std::shared_ptr<backend::Backend>& backend, const std::string& userId,
                                           std::function<void(const Outcome&)> done) {
  const auto states = backend->documents().Collection("users").Doc(userId).Collection("states");
  // The order matters: the results are taken by index below, 0 for editable and 1 for readonly.
  const std::vector<tasks::Task<backend::Document>> reads{states.Doc("editable").Get(backend::ReadSource::Server),
                                                          states.Doc("readonly").Get(backend::ReadSource::Server)};
  tasks::WhenAll(reads).ContinueWithOnMainThread(
      [userId, done = std::move(done)](const tasks::Task<std::vector<backend::Document>>& read) {
        if (!read.IsCompletedSuccessfully()) {
          done(Failed(Failure::ReadFailed, read.IsFaulted() ? read.Error() : std::string("the read was canceled")));
          return;
        }
        const auto editable = read.Result()[0].ToRecord<UserEditableData>();
        const auto readonly = read.Result()[1].ToRecord<UserReadonlyData>();
        // One missing record is enough to fail, so an outcome never carries half-filled data.
        if (!editable || !readonly) {
          done(Failed(Failure::MissingRecords, "the stored records of user " + userId + " are missing"));
          return;
        }
        Outcome outcome;
        outcome.data.userId = userId;
        outcome.data.nickname = editable->nickname;
        outcome.data.avatarIndex = editable->avatar;
        outcome.data.initialBalance = readonly->balance;
        outcome.data.isBanned = readonly->isBanned;
        outcome.data.isChatBlocked = readonly->isChatBlocked;
        done(outcome);
      });
}
