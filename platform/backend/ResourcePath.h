#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/Result.h"

namespace backend {

// The path of a collection (odd number of segments: "users/u1/states") or a document (even:
// "users/u1/states/editable"). A path built from a bad segment stays usable as a value and
// carries its error, so every operation on it fails instead of throwing.
class ResourcePath {
 public:
  static constexpr std::size_t kMaxSegmentBytes = 1500;

  ResourcePath() = default;
  static ResourcePath Root() { return ResourcePath(); }
  // A segment is valid when it is not empty, holds no '/' and no NUL, is not "." or "..", is
  // UTF-8 and has at most kMaxSegmentBytes bytes.
  static std::optional<std::string> SegmentError(const std::string& segment);
  // Splits "a/b/c" at '/'; an empty segment (as in "a//b") makes the path invalid.
  static ResourcePath Parse(const std::string& slashPath);

  ResourcePath Child(const std::string& segment) const;

  bool valid() const { return !error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }
  const std::vector<std::string>& segments() const { return segments_; }
  bool isDocument() const { return !segments_.empty() && segments_.size() % 2 == 0; }
  bool isCollection() const { return segments_.size() % 2 == 1; }
  // The last segment: a document's id or a collection's id.
  const std::string& id() const;
  // The document's collection, or the collection's parent document (the root for a top one).
  ResourcePath Parent() const;
  std::string ToString() const;

  friend bool operator==(const ResourcePath& a, const ResourcePath& b) { return a.segments_ == b.segments_ && a.valid() == b.valid(); }

 private:
  std::vector<std::string> segments_;
  std::optional<Error> error_;
};

}  // namespace backend
