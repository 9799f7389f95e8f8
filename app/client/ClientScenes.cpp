#include "ClientScenes.h"

#include "GameStartup/GameStartup.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"

void ClientScenes::Register(engine::SceneManager& scenes) {
  scenes.Register(kStartupScene, [](engine::Scene& scene) {
    scene.CreateRoot("GameStartup").AddComponent<GameStartup>().authSceneName = kSignInScene;
  });
  // The sign-in screen is not built yet: its scene is an empty canvas.
  scenes.Register(kSignInScene, [](engine::Scene& scene) { scene.CreateRoot("Canvas").AddComponent<ui::Canvas>(); });
}
