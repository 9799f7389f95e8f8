/*
 * Answers key queries from the current runtime's keyboard, and false while no runtime exists.
 */
#include "engine/Input.h"

#include "engine/Runtime.h"

namespace engine {

bool Input::GetKeyDown(char key) { return Runtime::Exists() && Runtime::Current().keyboard().GetKeyDown(key); }

}  // namespace engine
