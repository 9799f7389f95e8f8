/*
 * Lifts the soft limit on open descriptors to the hard one and words the outcome as a log line,
 * failures included, so the caller can log it and carry on.
 */
#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Text(rlim_t value) { return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value); }

}  // namespace

std::string DescriptorLimit::RaiseToHardLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("Cannot read the descriptor limit: ") + std::strerror(errno);
  if (limit.rlim_cur == limit.rlim_max) return "Descriptor limit " + Text(limit.rlim_cur);
  const rlim_t before = limit.rlim_cur;
  // Only the soft value changes; the hard limit goes back as it was read.
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return "Cannot raise the descriptor limit from " + Text(before) + " to " + Text(limit.rlim_max) + ": " + std::strerror(errno);
  }
  return "Descriptor limit raised from " + Text(before) + " to " + Text(limit.rlim_max);
}
