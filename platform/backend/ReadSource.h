#pragma once

namespace backend {

// Where a one-shot read may be answered from. The embedded store keeps no local copy, so both
// read the store itself; Server promises it never comes from a copy, whatever the storage.
enum class ReadSource { Default, Server };

}  // namespace backend
