#include "scenes/GameScenes.h"

namespace kestrel {

const TSceneFactories& GameSceneFactories() {
  // No scene is built yet; each one's entry is added with it.
  static const TSceneFactories factories{};
  return factories;
}

const char* SceneName(int32_t id) {
  static const char* const names[kSceneCount] = {"field", "menu",  "battle",    "shop", "name",
                                                  "save",  "title", "game over", "debug"};
  return id >= 0 && id < kSceneCount ? names[id] : "";
}

}  // namespace kestrel
