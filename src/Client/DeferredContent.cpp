/*
 * Marks itself built before instantiating, so being enabled again cannot build twice; an empty
 * template leaves it unbuilt.
 */
#include "Client/DeferredContent.h"

void DeferredContent::OnEnable() {
  if (built_ || !content) return;
  built_ = true;
  engine::Instantiate(content, &gameObject());
  if (onBuilt) onBuilt();
}
