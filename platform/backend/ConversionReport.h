#pragma once

#include <string>
#include <vector>

namespace backend {

// What a record conversion could not fill: fields absent from the document, and fields whose
// stored value did not fit the record's type. Both keep the record's default value.
struct ConversionReport {
  std::vector<std::string> missing;
  std::vector<std::string> mistyped;
};

}  // namespace backend
