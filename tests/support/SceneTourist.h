#pragma once
// A seeded player for the headless harness that goes sightseeing through the demo game. In the field
// it mostly presses random keys, and now and then takes a goal: walk to someone (across maps, through
// their doors) and press the action key in front of them, wander the meadow, open the menu and steer
// it to the equipment list or the save command, press F9 for the debug scene or F12 for the title.
// In the other scenes it presses random keys and leaves by cancel (name entry by its end cell), then
// F12, when a scene holds it too long; on the title it never picks shutdown. Everything follows from
// the seed and the game's own state, so a run repeats frame for frame.
//
//   TSceneTourist tourist(run, 20261213);
//   run.OnWait = [&](int64_t wait) { tourist.AtWait(wait); };
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gamestate/LGD_System.h"
#include "platform/Random.h"
#include "tests/support/KestrelHarness.h"

namespace kestrel::test {

// Someone (or somewhere) on a map of the demo.
struct TTouristSight {
  std::string Name;
  int32_t MapId = 0;
  int32_t X = 0;
  int32_t Y = 0;
};

class TSceneTourist {
public:
  TSceneTourist(TKestrelHarness& run, uint32_t seed);

  // Call from the harness's OnWait: notes the scene and presses this wait's keys.
  void AtWait(int64_t wait);

  // The people of the demo worth a visit.
  static const std::vector<TTouristSight>& Sights();

  // Frames spent in each scene, and the times each was entered.
  std::array<int64_t, kSceneCount> Frames{};
  std::array<int64_t, kSceneCount> Visits{};
  // Stays that cancel did not end, so that F12 did.
  std::array<int64_t, kSceneCount> Escapes{};
  // Goals taken and goals reached (the action key pressed in front of the sight), by name.
  std::map<std::string, int64_t> Taken;
  std::map<std::string, int64_t> Reached;
  // Scenes the game can reach: the ones always open, and those whose way in turned up on the maps
  // the party has been on (an event command that starts them, encounters for the battle).
  std::set<int32_t> Reachable;

  // The maps the party has stood on.
  const std::set<int32_t>& MapsSeen() const { return mapsSeen_; }

  // A line per scene (frames, visits) and per goal (taken, reached).
  std::string Report() const;

private:
  enum TGoalKind { gkNone, gkTalk, gkWander, gkKey };
  struct TTourGoal {
    TGoalKind Kind;
    size_t Sight;
    int Key;
    // The menu command it steers to, once the key opened the menu (0: none).
    int32_t MenuCode;
  };

  void NoteMap();
  void Title();
  void Field();
  void InScene(int32_t scene);
  // Steers the menu toward its aim's command (for the equipment, on to the first slot's list);
  // false once there or when the aim is gone.
  bool AimInMenu();
  // decisive: decision for half of the keys.
  void RandomKey(bool decisive);
  void PickGoal();
  void Shuffle();
  // The first step from the party's square toward one of the squares in goals (breadth first, by
  // the tiles' passage; people are not seen): a direction key, or 0 when there or no way.
  int StepToward(const std::vector<std::pair<int32_t, int32_t>>& goals, bool& there);
  // The square that leads from the party's map toward mapId, as the demo's doors join the maps.
  bool DoorToward(int32_t mapId, int32_t& x, int32_t& y) const;
  void Press(int key, int64_t held, int64_t pause);
  void EndGoal();

  TKestrelHarness& run_;
  SeededRandom random_;
  int64_t wait_ = 0;
  int64_t idleUntil_ = 0;
  // The last random key is up by then.
  int64_t randomUntil_ = 0;
  bool goalPending_ = false;
  int32_t lastScene_ = -1;
  int64_t sceneSince_ = 0;
  std::set<int32_t> mapsSeen_;

  TGoalKind goal_ = gkNone;
  size_t sight_ = 0;
  int key_ = 0;
  int32_t tries_ = 0;
  int32_t messagePresses_ = 0;
  int32_t menuAim_ = 0;
  int64_t menuAimUntil_ = 0;
  int64_t goalUntil_ = 0;
  // After the action key: keep pressing decision through the messages until then.
  int64_t talkedUntil_ = 0;
  int32_t wanderX_ = -1, wanderY_ = -1;
  int32_t lastX_ = -1, lastY_ = -1, lastMap_ = -1;
  int64_t stillSince_ = 0;
  // Every goal once a round, each round in a new seeded order.
  std::vector<TTourGoal> tour_;
  size_t nextGoal_ = 0;
};

}  // namespace kestrel::test
