#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/ResourcePath.h"

namespace backend {

// A document path inside a request's target: each segment percent-encoded (every byte but
// letters, digits and "-._~"), joined by '/'.
class UrlPath {
 public:
  static std::string Encode(const ResourcePath& path);
  // Nothing for bad escapes; the decoded path still has to be checked for validity.
  static std::optional<ResourcePath> Decode(std::string_view target);
};

}  // namespace backend
