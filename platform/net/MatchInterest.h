#pragma once

#include "engine/Component.h"
#include "net/Guid.h"

namespace net {

// Match interest of a networked object: a connection observes the objects whose match id is
// the match id of its player object. A change on a spawned object takes effect at once.
class MatchInterest final : public engine::Component {
 public:
  const Guid& matchId() const { return matchId_; }
  void SetMatchId(const Guid& matchId);

 private:
  Guid matchId_;
};

}  // namespace net
