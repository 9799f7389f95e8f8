// The release client's developer tools: none (see DevToolsScene.cpp for a development build).
#include "DevToolsScene.h"

bool DevToolsScene::Available() { return false; }

void DevToolsScene::Register(engine::SceneManager&, const ClientScenes::Settings&) {}
