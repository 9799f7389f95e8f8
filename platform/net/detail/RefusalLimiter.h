#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "net/TokenBucket.h"

namespace net {

// How many refused messages a connection may send: a burst, then a steady rate; and how often
// the log counts the ones it does not write out.
struct RefusalLimits {
  double burst = 20;
  double perSecond = 1;
  double reportInterval = 10;  // seconds
};

// The refused messages of one connection: a command for an object that is gone, not observed or
// not owned, a second handshake... Each is harmless and an honest client sends one now and then
// (the object went while its command travelled), so it is not dropped for one; but one line per
// message would let a peer fill the log. The first is logged in full, the later ones as a count
// at most once per report interval, and a connection that keeps sending them beyond its
// allowance (a token bucket) is to be dropped.
class RefusalLimiter {
 public:
  enum class Verdict { Keep, Drop };

  // Counts one refusal at `now` (seconds): `line` is its log line (at `level`), `who` names the
  // connection in the counts. Drop (logged) once the allowance is spent.
  Verdict Refuse(const std::string& who, const std::string& line, engine::LogLevel level, double now, const RefusalLimits& limits);
  // Logs the count not logged yet; for a connection that is closing.
  void Flush(const std::string& who);

  std::uint64_t total() const { return total_; }

 private:
  std::optional<TokenBucket> allowance_;
  std::uint64_t total_ = 0;
  std::uint64_t unreported_ = 0;
  double reportedAt_ = 0;
  std::string last_;
};

}  // namespace net
