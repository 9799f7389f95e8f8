#pragma once

#include <string>

// The process's limit on open descriptors. Every connection holds one, and the usual soft limit
// (1,024) would let a few hundred idle connections keep everybody else out, so the server raises
// it to the hard limit at start.
class DescriptorLimit {
 public:
  // Raises the soft limit to the hard one; returns the log line saying what the limit now is.
  static std::string RaiseToHardLimit();
};
