#include "TableHost.h"

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Document.h"

std::string TableHost::State(const std::string& serverId, const backend::Document* server, std::chrono::system_clock::time_point) {
  if (serverId.empty()) return "no server";
  if (server == nullptr || !server->exists()) return "no record";
  const auto record = server->ToRecord<GameServerData>();
  switch (record->Status) {
    case GameServerStatus::Active: return "up";
    case GameServerStatus::Initiating: return "starting";
    case GameServerStatus::Terminated: return "stopped";
    case GameServerStatus::Failed: return "failed";
  }
  return "unknown";
}
