#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/ResourcePath.h"
#include "backend/Result.h"
#include "backend/Value.h"

namespace backend {

// A document as the storage holds it. `version` grows with every write of the document
// (it is the store's write sequence at that write), so a changed document has a new version.
struct StoredDocument {
  ResourcePath path;
  Map fields;
  std::uint64_t version = 0;
};

// One write of an atomic commit.
struct WriteOperation {
  enum class Kind {
    Set,        // replace the document, creating it when missing
    Update,     // change the given fields only; fails with NotFound when the document is missing
    Increment,  // add integers to fields (a missing field counts as 0); NotFound when missing
    Delete,     // remove the document; nothing when it is missing
    Create,     // make the document; the whole commit fails (FailedPrecondition) when it exists
  };
  Kind kind = Kind::Set;
  ResourcePath path;
  Map fields;                                  // Set, Update and Create
  std::map<std::string, std::int64_t> deltas;  // Increment
  // Increment: the whole commit fails (FailedPrecondition) when an incremented field would end
  // below this value, so a debit never overdraws.
  std::optional<std::int64_t> minimumAfter = std::nullopt;
};

// Marks a commit that its caller may send again when the answer was lost: the storage records
// `key` in the same transaction as the writes (or as the refusal they met), so a repeat applies
// nothing and gets the first answer. Records made before `forgetBeforeMicros` are removed, a
// few at each marked commit, so the records stay bounded without a sweep of their own.
struct CommitMark {
  static constexpr int kForgottenPerCommit = 2;

  std::string key;
  std::int64_t nowMicros = 0;
  std::int64_t forgetBeforeMicros = 0;

  // A refusal the writes met in the store's content (a failed precondition, a missing
  // document, a bad write) is an answer and is recorded; a fault of the storage itself left
  // nothing applied and nothing recorded, so the caller may send the commit again.
  static bool Recorded(const Error& failure) { return failure.code != ErrorCode::Unavailable && failure.code != ErrorCode::Internal; }
  // A recorded answer as stored: an empty code for done, else the refusal's code text and detail.
  static Result<void> AnswerOf(const std::string& refusalCode, const std::string& refusalDetail) {
    if (refusalCode.empty()) return {};
    return Error{ErrorCodeOfText(refusalCode).value_or(ErrorCode::FailedPrecondition), refusalDetail};
  }
};

struct AccountRecord {
  std::string userId;
  std::string email;         // normalised
  std::string passwordHash;  // Argon2id, in libsodium's string form
  std::int64_t createdMicros = 0;
};

struct SessionRecord {
  std::string sessionId;
  std::string userId;
  std::vector<unsigned char> secretHash;
  std::int64_t createdMicros = 0;
};

struct SigningKey {
  std::string keyId;
  std::vector<unsigned char> publicKey;
  std::vector<unsigned char> secretKey;
};

}  // namespace backend
