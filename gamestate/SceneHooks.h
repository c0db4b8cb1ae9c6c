#pragma once
// What the game state asks of objects built above it (the battle scene) or later (the enemy troop).
// The owner of the live state holds a TSceneHooks; whoever implements a hook plugs itself in, and an
// empty hook gives the neutral answer.
#include <cstdint>

namespace kestrel {

class TLcfgUnitItem;

// The enemies of the current troop, by 0-based troop index.
class IEnemyRoster {
public:
  virtual ~IEnemyRoster() = default;
  virtual int32_t EnemyCount() const = 0;
  // nullptr outside 0..EnemyCount - 1.
  virtual TLcfgUnitItem* EnemyAt(int32_t index) const = 0;
};

// The battle scene as the battlers see it.
class IBattleScene {
public:
  virtual ~IBattleScene() = default;
  // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer.
  virtual int32_t BattleCondition() const = 0;
};

struct TSceneHooks {
  IBattleScene* BattleScene = nullptr;
  IEnemyRoster* Enemies = nullptr;

  // 0 without a battle scene.
  int32_t BattleCondition() const { return BattleScene ? BattleScene->BattleCondition() : 0; }
  // No enemies without a troop.
  int32_t EnemyCount() const { return Enemies ? Enemies->EnemyCount() : 0; }
  TLcfgUnitItem* EnemyAt(int32_t index) const { return Enemies ? Enemies->EnemyAt(index) : nullptr; }
};

}  // namespace kestrel
