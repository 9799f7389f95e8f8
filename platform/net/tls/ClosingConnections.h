#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "net/tls/TlsClock.h"
#include "net/tls/TlsConnection.h"

namespace net {

// Connections that send their last messages and close in an orderly way after their transport
// has let go of them; one that takes longer than its deadline is cut.
class ClosingConnections {
 public:
  ClosingConnections() = default;
  ClosingConnections(const ClosingConnections&) = delete;
  ClosingConnections& operator=(const ClosingConnections&) = delete;
  // A transport that goes away cuts what is still closing.
  ~ClosingConnections();

  // Begins the orderly close of `connection`.
  void Add(std::shared_ptr<TlsConnection> connection, TlsClock::TimePoint deadline);
  // Forgets the closed ones and cuts the ones past their deadline.
  void Expire(TlsClock::TimePoint now);
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<TlsClock::TimePoint, std::shared_ptr<TlsConnection>>> entries_;
};

}  // namespace net
