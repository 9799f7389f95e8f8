#include "net/tls/ClosingConnections.h"

namespace net {

ClosingConnections::~ClosingConnections() {
  for (const auto& entry : entries_) entry.second->Abort();
}

void ClosingConnections::Add(std::shared_ptr<TlsConnection> connection, TlsClock::TimePoint deadline) {
  connection->Detach();
  connection->Close();
  if (!connection->finished()) entries_.emplace_back(deadline, std::move(connection));
}

void ClosingConnections::Expire(TlsClock::TimePoint now) {
  std::erase_if(entries_, [now](const auto& entry) {
    if (entry.second->finished()) return true;
    if (entry.first > now) return false;
    entry.second->Abort();
    return true;
  });
}

}  // namespace net
