/*
 * Turns a server id and its record into a short state text. The checks run from the outside in:
 * the id, the record, its conversion, then its status, where only Active also depends on the lease
 * at `now`.
 */
#include "TableHost.h"

#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/ServerLease.h"
#include "backend/Document.h"

std::string TableHost::State(const std::string& serverId, const backend::Document* server, std::chrono::system_clock::time_point now) {
  if (serverId.empty()) return "no server";
  if (server == nullptr || !server->exists()) return "no record";
  const auto record = server->ToRecord<GameServerData>();
  if (!record) return "unknown";
  switch (record->Status) {
    case GameServerStatus::Active: return ServerLease::IsLive(*record, now) ? "up" : "lease ran out";
    case GameServerStatus::Initiating: return "starting";
    case GameServerStatus::Terminated: return "stopped";
    case GameServerStatus::Failed: return "failed";
  }
  return "unknown";
}
