#pragma once
// The nine scenes by id: how the game object makes each one that is built so far.
#include <array>
#include <functional>
#include <memory>

#include "scenes/LS_Base.h"

namespace kestrel {

using TSceneFactory = std::function<std::unique_ptr<TLcfScene>(TSceneServices&)>;
// Indexed by TSceneState; an empty entry is a scene that does not exist.
using TSceneFactories = std::array<TSceneFactory, kSceneCount>;

// The scenes of the game.
const TSceneFactories& GameSceneFactories();

// "field", "menu", "battle", "shop", "name", "save", "title", "game over", "debug"; "" outside 0-8.
const char* SceneName(int32_t id);

}  // namespace kestrel
