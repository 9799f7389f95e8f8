/*
 * Appends entries in list order after any copied from the base table; the first holder of a wire
 * id keeps it.
 */
#include "net/RemoteCallTable.h"

#include <string>

#include "engine/Log.h"

namespace net {

void RemoteCallTable::Add(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) {
    if (const Entry* taken = Find(entry.wireId)) {
      engine::Log::Error("Call " + std::string(entry.name) + " has the wire id of " + std::string(taken->name) + "; it is not registered");
      continue;
    }
    entries_.push_back(entry);
  }
}

}  // namespace net
