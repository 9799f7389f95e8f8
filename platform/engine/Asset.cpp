/*
 * Unloading only marks the asset destroyed: its entry stays, so pointers remain valid while
 * lookups skip it.
 */
#include "engine/Asset.h"

namespace engine {

void Resources::Unload(Asset& asset) { asset.MarkDestroyed(); }

}  // namespace engine
