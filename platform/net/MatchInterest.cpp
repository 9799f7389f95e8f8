/*
 * Stores an object's match id, then reports the change to its NetworkObject, if present.
 */
#include "net/MatchInterest.h"

#include "net/NetworkObject.h"

namespace net {

void MatchInterest::SetMatchId(const Guid& matchId) {
  matchId_ = matchId;
  if (NetworkObject* identity = GetComponent<NetworkObject>()) identity->OnMatchIdChanged(matchId);
}

}  // namespace net
