#pragma once

#include <optional>
#include <string>

#include "backend/Result.h"

namespace backend {

// The sign-in of one client profile, kept across restarts: a file in the profile directory
// with the session's id and secret (the store keeps only the secret's hash). Written
// atomically and readable by its owner only.
class SessionFile {
 public:
  struct Contents {
    std::string sessionId;
    std::string secret;  // base64
  };

  explicit SessionFile(std::string profileDirectory) : directory_(std::move(profileDirectory)) {}

  bool enabled() const { return !directory_.empty(); }
  std::optional<Contents> Read() const;
  Result<void> Write(const Contents& contents) const;
  void Remove() const;

 private:
  std::string Path() const;
  std::string directory_;
};

}  // namespace backend
