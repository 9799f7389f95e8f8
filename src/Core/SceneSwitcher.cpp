/*
 * Asks the runtime's scene manager to load the scene held in sceneName.
 */
#include "Core/SceneSwitcher.h"

#include "engine/Runtime.h"

void SceneSwitcher::SwitchScene() { runtime().scenes().LoadScene(sceneName); }
