/*
 * Ties the shared liveness token to the object's lifetime; holders of the token can still read it
 * after the object is gone.
 */
#include "engine/Object.h"

namespace engine {

Object::Object() : life_(std::make_shared<LifeToken>()) {}

Object::~Object() { life_->alive = false; }

}  // namespace engine
