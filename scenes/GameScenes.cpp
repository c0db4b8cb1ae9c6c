/*
 * Ties each scene id to the function that builds the scene and to a short text name. The table of
 * makers is filled on the first call and handed out by reference; the entry for an id, called with
 * the services, returns a new scene that the caller owns.
 */
#include "scenes/GameScenes.h"

#include "scenes/LS_Battle.h"
#include "scenes/LS_Debug.h"
#include "scenes/LS_Field.h"
#include "scenes/LS_GameOver.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_Name.h"
#include "scenes/LS_SaveFile.h"
#include "scenes/LS_Shop.h"
#include "scenes/LS_Title.h"

namespace kestrel {

namespace {

template <class Scene>
std::unique_ptr<TLcfScene> Make(TSceneServices& services) {
  return std::make_unique<Scene>(services);
}

}  // namespace

const TSceneFactories& GameSceneFactories() {
  // Each scene's entry is added with it.
  static const TSceneFactories factories = [] {
    // Value-initialised, so an id without a line below keeps an empty std::function, which throws
    // when called.
    TSceneFactories made{};
    made[ssField] = Make<TLcfFieldScene>;
    made[ssBattle] = Make<TLcfBattleScene>;
    made[ssMenu] = Make<TLcfMenuScene>;
    made[ssShop] = Make<TLcfShopScene>;
    made[ssName] = Make<TLcfNameScene>;
    made[ssSaveFile] = Make<TLcfSaveFileScene>;
    made[ssTitle] = Make<TLcfTitleScene>;
    made[ssGameOver] = Make<TLcfGameOverScene>;
    made[ssDebug] = Make<TLcfDebugScene>;
    return made;
  }();
  return factories;
}

const char* SceneName(int32_t id) {
  static const char* const names[kSceneCount] = {"field", "menu",  "battle",    "shop", "name",
                                                  "save",  "title", "game over", "debug"};
  return id >= 0 && id < kSceneCount ? names[id] : "";
}

}  // namespace kestrel
