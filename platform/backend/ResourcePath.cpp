/*
 * Builds paths segment by segment and keeps the first error inside the path. Parse() goes through
 * Child(), so both apply the rules of SegmentError(), and later steps carry an error along instead
 * of replacing it.
 */
#include "backend/ResourcePath.h"

#include "backend/ValueCodec.h"

namespace backend {

std::optional<std::string> ResourcePath::SegmentError(const std::string& segment) {
  if (segment.empty()) return "a path segment is empty";
  if (segment.find('/') != std::string::npos) return "the path segment '" + segment + "' contains '/'";
  if (segment.find('\0') != std::string::npos) return "a path segment contains a NUL character";
  if (segment == "." || segment == "..") return "the path segment '" + segment + "' is reserved";
  // The limit counts bytes, not characters: 800 two-byte letters make 1600 bytes and are refused.
  if (segment.size() > kMaxSegmentBytes) return "a path segment is longer than 1500 bytes";
  if (!ValueCodec::IsValidUtf8(segment)) return "a path segment is not UTF-8";
  return std::nullopt;
}

ResourcePath ResourcePath::Parse(const std::string& slashPath) {
  ResourcePath path;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = slashPath.find('/', start);
    // Empty pieces reach Child() too, so "" and "a/" both give an invalid path; the root comes
    // from Root(), not from parsing an empty text.
    path = path.Child(slashPath.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

ResourcePath ResourcePath::Child(const std::string& segment) const {
  ResourcePath child = *this;
  // Nothing is appended after an error: "a//b" stays at "a".
  if (child.error_) return child;
  if (auto problem = SegmentError(segment)) {
    child.error_ = MakeError(ErrorCode::InvalidArgument, *problem);
    return child;
  }
  child.segments_.push_back(segment);
  return child;
}

const std::string& ResourcePath::id() const {
  // Static because a reference is returned, which must outlive the call.
  static const std::string empty;
  return segments_.empty() ? empty : segments_.back();
}

ResourcePath ResourcePath::Parent() const {
  // The copy keeps the error, so the parent of an invalid path is invalid too; the root's parent
  // is the root.
  ResourcePath parent = *this;
  if (!parent.segments_.empty()) parent.segments_.pop_back();
  return parent;
}

std::string ResourcePath::ToString() const {
  std::string text;
  for (const auto& segment : segments_) {
    if (!text.empty()) text += '/';
    text += segment;
  }
  return text;
}

}  // namespace backend
