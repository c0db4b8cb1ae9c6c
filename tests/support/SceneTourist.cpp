#include "tests/support/SceneTourist.h"

#include <algorithm>
#include <deque>
#include <sstream>

#include "database/LD_Map.h"
#include "database/LD_MapTree.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/SaveData.h"
#include "platform/VirtualKeys.h"
#include "scenes/GameScenes.h"
#include "scenes/LS_Menu.h"
#include "scenes/LS_Name.h"
#include "scenes/LS_Title.h"

namespace kestrel::test {

namespace {

constexpr int kDecision = 'Z';
constexpr int kCancel = 'X';
constexpr int kRandomKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'Z', 'X', VK_RETURN, VK_ESCAPE, VK_SPACE, VK_SHIFT};

// The demo's maps, and the doors between them.
constexpr int32_t kMeadow = 1, kCave = 2, kVillage = 3, kHouse = 4;
struct TDoor {
  int32_t From, To, X, Y;
};
constexpr TDoor kDoors[] = {
    {kVillage, kMeadow, 10, 14}, {kMeadow, kVillage, 10, 14}, {kVillage, kHouse, 10, 4},
    {kHouse, kVillage, 10, 12},  {kCave, kMeadow, 22, 15},
};

// Per wait in the field without a goal: the odds of taking one.
constexpr int32_t kGoalOdds = 120;
// How long a goal may take, and how long the tourist stays on after speaking.
constexpr int64_t kGoalWaits = 2400;
constexpr int64_t kTalkWaits = 400;
// Decisions in a row on a message before a down key.
constexpr int32_t kPressesBeforeDown = 12;
// Presses of a goal's key before it is given up.
constexpr int32_t kKeyTries = 5;
// How long the menu is steered toward a command.
constexpr int64_t kMenuAimWaits = 300;
// How long the meadow is walked about.
constexpr int64_t kWanderWaits = 600;
// Waits in a scene (other than the field and the title) before cancel is pressed to leave it, and
// before F12 ends it.
constexpr int64_t kPatience = 1500;
constexpr int64_t kBattlePatience = 5000;
// Per wait in a battle of test play: the odds of pressing F9.
constexpr int32_t kBattleDebugOdds = 1500;

int KeyOfDirection(int32_t dx, int32_t dy) {
  if (dx > 0) return VK_RIGHT;
  if (dx < 0) return VK_LEFT;
  if (dy > 0) return VK_DOWN;
  return VK_UP;
}

uint8_t FacingOf(int32_t dx, int32_t dy) {
  if (dx > 0) return drRight;
  if (dx < 0) return drLeft;
  if (dy > 0) return drDown;
  return drUp;
}

}  // namespace

const std::vector<TTouristSight>& TSceneTourist::Sights() {
  static const std::vector<TTouristSight> sights{
      {"quartermaster", kVillage, 12, 7}, {"crystal", kVillage, 4, 6},  {"merchant", kVillage, 3, 11},
      {"item seller", kVillage, 7, 12},   {"scribe", kVillage, 16, 6},  {"guard", kMeadow, 6, 7},
      {"shade", kMeadow, 4, 4},           {"altar", kHouse, 8, 3},      {"innkeeper", kHouse, 12, 5},
      {"mira", kVillage, 6, 9},           {"chest", kVillage, 14, 8},
  };
  return sights;
}

TSceneTourist::TSceneTourist(TKestrelHarness& run, uint32_t seed) : run_(run), random_(seed) {
  Reachable = {ssField, ssMenu, ssTitle};
  // Each sight, the walk about the meadow, F9 and F12 once a round.
  for (size_t i = 0; i < Sights().size(); ++i) tour_.push_back({gkTalk, i, 0, 0});
  tour_.push_back({gkWander, 0, 0, 0});
  // The menu twice: once to the equipment list, once to the save command.
  tour_.push_back({gkKey, 0, kCancel, mcEquipment});
  tour_.push_back({gkKey, 0, kCancel, mcSave});
  tour_.push_back({gkKey, 0, VK_F9, 0});
  tour_.push_back({gkKey, 0, VK_F12, 0});
  Shuffle();
}

void TSceneTourist::Press(int key, int64_t held, int64_t pause) {
  run_.Press(wait_, key, held);
  idleUntil_ = wait_ + held + pause;
}

void TSceneTourist::AtWait(int64_t wait) {
  wait_ = wait;
  TFormLcfGameMain* game = run_.Game;
  if (!game || !game->LcfgSystem || !game->SaveData) return;
  const int32_t scene = game->LcfgSystem->SceneState;
  const bool known = scene >= 0 && scene < kSceneCount;
  if (scene != lastScene_) {
    lastScene_ = scene;
    sceneSince_ = wait;
    if (known) ++Visits[static_cast<size_t>(scene)];
  }
  if (known) ++Frames[static_cast<size_t>(scene)];
  if (game->IsTestPlay) Reachable.insert(ssDebug);
  if (scene == ssField) NoteMap();
  if (wait < idleUntil_) return;
  if (scene == ssTitle) {
    Title();
  } else if (scene == ssField) {
    Field();
  } else {
    InScene(scene);
  }
}

void TSceneTourist::NoteMap() {
  TFormLcfGameMain& game = *run_.Game;
  const int32_t mapId = game.SaveData->LcfgParty->MapId;
  if (!game.CurrentMap || mapsSeen_.count(mapId)) return;
  mapsSeen_.insert(mapId);
  if (const TLcfMapTreeItem* entry = game.MapTree->Find(mapId); entry && entry->Encounters.Count() > 0) {
    Reachable.insert(ssBattle);
  }
  const TLcfMap& map = *game.CurrentMap;
  for (int32_t e = 0; e < map.Events.Count(); ++e) {
    const TLcfEventItem& event = *map.Events.Items(e);
    for (int32_t p = 0; p < event.Pages.Count(); ++p) {
      const TLcfEventScriptList& lines = event.Pages.Items(p)->Lines;
      for (int32_t l = 0; l < lines.Count(); ++l) {
        switch (lines.Lines(l)->Code) {
          case ecStartBattle: Reachable.insert(ssBattle); break;
          case ecOpenShop: Reachable.insert(ssShop); break;
          case ecEnterHeroName: Reachable.insert(ssName); break;
          case ecOpenSaveMenu: Reachable.insert(ssSaveFile); break;
          case ecGameOver: Reachable.insert(ssGameOver); break;
          default: break;
        }
      }
    }
  }
}

void TSceneTourist::Title() {
  EndGoal();
  menuAim_ = 0;
  auto* title = dynamic_cast<TLcfTitleScene*>(run_.Game->SceneOf(ssTitle));
  if (!title) return;
  // New game twice as often as continue; never shutdown.
  const int32_t target = title->ContinueAvailable && random_.Random(3) == 0 ? 1 : 0;
  const int32_t index = title->CommandWindow.Index;
  if (index > target) {
    Press(VK_UP, 1, 3);
  } else if (index < target) {
    Press(VK_DOWN, 1, 3);
  } else {
    Press(random_.Random(2) == 0 ? kDecision : VK_RETURN, 1 + random_.Random(3), 2 + random_.Random(20));
  }
}

void TSceneTourist::RandomKey(bool decisive) {
  if (random_.Random(4) != 0) return;
  if (decisive && random_.Random(2) == 0) {
    Press(kDecision, 1 + random_.Random(4), 0);
    return;
  }
  const int key = kRandomKeys[random_.Random(static_cast<int32_t>(std::size(kRandomKeys)))];
  const int64_t held = 1 + random_.Random(30);
  run_.Press(wait_, key, held);
  randomUntil_ = std::max(randomUntil_, wait_ + held + 1);
}

bool TSceneTourist::AimInMenu() {
  auto* menu = dynamic_cast<TLcfMenuScene*>(run_.Game->SceneOf(ssMenu));
  if (!menu || menuAim_ == 0 || wait_ > menuAimUntil_) return false;
  if (menu->SubState == TLcfMenuScene::msMain && menu->CommandWindow.Active) {
    int32_t row = -1;
    for (int32_t r = 0; r < menu->CommandWindow.CommandCount() && row < 0; ++r) {
      if (menu->CommandWindow.CodeAt(r) == menuAim_) row = r;
    }
    const int32_t index = menu->CommandWindow.Index;
    if (row < 0) {
      menuAim_ = 0;
      return false;
    }
    Press(index < row ? VK_DOWN : index > row ? VK_UP : kDecision, 1, 4);
    return true;
  }
  // The hero to equip, then the first slot's list.
  if (menu->SubState == TLcfMenuScene::msMain ||
      (menu->SubState == TLcfMenuScene::msEquipment && !menu->EquipWindow.Previewing())) {
    Press(kDecision, 1, 6);
    return true;
  }
  menuAim_ = 0;
  return false;
}

void TSceneTourist::InScene(int32_t scene) {
  // A key's scene, or what the talk led to, ends the goal; a battle met on the way only holds it up.
  if (goal_ == gkKey || talkedUntil_ > 0) {
    EndGoal();
  } else if (goal_ != gkNone) {
    ++goalUntil_;
  }
  if (scene != ssMenu) menuAim_ = 0;
  if (scene == ssMenu && AimInMenu()) return;
  const int64_t stay = wait_ - sceneSince_;
  const int64_t patience = scene == ssBattle ? kBattlePatience : kPatience;
  if (scene == ssBattle && run_.Game->IsTestPlay && random_.Random(kBattleDebugOdds) == 0) {
    // The debug scene over the battle.
    Press(VK_F9, 2, 10);
  } else if (stay > 2 * patience) {
    ++Escapes[static_cast<size_t>(scene)];
    Press(VK_F12, 2, 40);
    // Once for a stay.
    sceneSince_ = wait_;
  } else if (stay > patience && random_.Random(10) == 0) {
    // Name entry finishes on its end cell; the others leave on cancel.
    auto* name = dynamic_cast<TLcfNameScene*>(run_.Game->SceneOf(ssName));
    if (scene == ssName && name) {
      const TLcfNameInputWindow& board = name->NameInput;
      Press(board.Row != kNameLabelRow           ? VK_DOWN
            : board.Column < kNameDoneColumn ? VK_RIGHT
            : board.Column > kNameDoneColumn ? VK_LEFT
                                             : kDecision,
            1, 4);
    } else {
      Press(random_.Random(2) == 0 ? kCancel : VK_ESCAPE, 1 + random_.Random(3), 10);
    }
  } else {
    // Battles and names end sooner, and shops trade more, with decision pressed more often.
    RandomKey(scene == ssBattle || scene == ssName || scene == ssShop);
  }
}

void TSceneTourist::EndGoal() {
  goal_ = gkNone;
  talkedUntil_ = 0;
}

void TSceneTourist::Shuffle() {
  for (size_t i = tour_.size(); i > 1; --i) std::swap(tour_[i - 1], tour_[random_.Random(static_cast<int32_t>(i))]);
}

void TSceneTourist::PickGoal() {
  if (nextGoal_ == tour_.size()) {
    nextGoal_ = 0;
    Shuffle();
  }
  const TTourGoal& next = tour_[nextGoal_++];
  goal_ = next.Kind;
  sight_ = next.Sight;
  key_ = next.Key;
  tries_ = 0;
  menuAim_ = next.MenuCode;
  menuAimUntil_ = wait_ + kMenuAimWaits;
  wanderX_ = wanderY_ = -1;
  ++Taken[goal_ == gkTalk     ? Sights()[sight_].Name
          : goal_ == gkWander ? "wander the meadow"
          : key_ == VK_F9     ? "debug (F9)"
          : key_ == VK_F12    ? "title (F12)"
          : menuAim_ == mcSave ? "menu, save"
                              : "menu, equipment"];
  goalUntil_ = wait_ + (goal_ == gkWander ? kWanderWaits : kGoalWaits);
  talkedUntil_ = 0;
  stillSince_ = wait_;
}

bool TSceneTourist::DoorToward(int32_t mapId, int32_t& x, int32_t& y) const {
  const int32_t here = run_.Game->SaveData->LcfgParty->MapId;
  // Every way goes through the meadow and the village; the house and the cave hang off them.
  int32_t next = mapId;
  if (here == kCave || here == kHouse) {
    next = here == kCave ? kMeadow : kVillage;
  } else if (here == kMeadow) {
    next = mapId == kCave ? kCave : kVillage;
  } else if (here == kVillage) {
    next = mapId == kHouse ? kHouse : kMeadow;
  }
  for (const TDoor& door : kDoors) {
    if (door.From == here && door.To == next) {
      x = door.X;
      y = door.Y;
      return true;
    }
  }
  return false;
}

int TSceneTourist::StepToward(const std::vector<std::pair<int32_t, int32_t>>& goals, bool& there) {
  TLcfgSaveData& save = *run_.Game->SaveData;
  const TLcfgParty& party = *save.LcfgParty;
  const TLcfgMap& map = *save.LcfgMap;
  const int32_t width = map.GetWidth(), height = map.GetHeight();
  there = false;
  if (width <= 0 || height <= 0 || !map.IsInside(party.X(), party.Y())) return 0;
  auto at = [&](int32_t x, int32_t y) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  };
  std::vector<bool> goal(static_cast<size_t>(width * height), false);
  for (const auto& [x, y] : goals) {
    if (map.IsInside(x, y)) goal[at(x, y)] = true;
  }
  if (goal[at(party.X(), party.Y())]) {
    there = true;
    return 0;
  }
  // Breadth first from the party; first[] keeps the first step that led to each square.
  std::vector<int> first(static_cast<size_t>(width * height), -1);
  std::deque<std::pair<int32_t, int32_t>> open{{party.X(), party.Y()}};
  first[at(party.X(), party.Y())] = 0;
  constexpr int32_t kDx[] = {0, 1, 0, -1}, kDy[] = {-1, 0, 1, 0};
  constexpr TPassageSide kSide[] = {TPassageSide::Up, TPassageSide::Right, TPassageSide::Down, TPassageSide::Left};
  constexpr TPassageSide kBack[] = {TPassageSide::Down, TPassageSide::Left, TPassageSide::Up, TPassageSide::Right};
  while (!open.empty()) {
    const auto [x, y] = open.front();
    open.pop_front();
    for (int d = 0; d < 4; ++d) {
      const int32_t nx = x + kDx[d], ny = y + kDy[d];
      if (!map.IsInside(nx, ny) || first[at(nx, ny)] >= 0) continue;
      if (!map.CanStep(x, y, party.ID, kSide[d]) || !map.CanStep(nx, ny, party.ID, kBack[d])) continue;
      const int step = first[at(x, y)] == 0 ? KeyOfDirection(kDx[d], kDy[d]) : first[at(x, y)];
      first[at(nx, ny)] = step;
      if (goal[at(nx, ny)]) return step;
      open.emplace_back(nx, ny);
    }
  }
  return 0;
}

void TSceneTourist::Field() {
  TLcfgSaveData& save = *run_.Game->SaveData;
  const TLcfgParty& party = *save.LcfgParty;
  if (goal_ == gkNone) {
    // A goal starts once the random keys are all up again.
    // The meadow's encounters come every few steps: off it soon.
    const int32_t odds = party.MapId == kMeadow ? kGoalOdds / 4 : kGoalOdds;
    if (!goalPending_ && random_.Random(odds) == 0) goalPending_ = true;
    if (!goalPending_) {
      RandomKey(false);
    } else if (wait_ > randomUntil_) {
      goalPending_ = false;
      PickGoal();
    }
    return;
  }
  if (wait_ > goalUntil_ || (talkedUntil_ > 0 && wait_ > talkedUntil_)) {
    EndGoal();
    return;
  }
  // Messages, choices and vehicles: the decision key moves them on; down after a run of decisions
  // that changed nothing, to another choice (one refused, as a bed the party cannot pay for, would
  // hold it for ever).
  const bool message = save.Hooks.Message().IsVisible();
  if (talkedUntil_ > 0 || message || save.LcfgScripter->IsRunning() || party.Boarded) {
    messagePresses_ = message ? messagePresses_ + 1 : 0;
    if (messagePresses_ > kPressesBeforeDown) messagePresses_ = 0;
    Press(messagePresses_ == kPressesBeforeDown ? VK_DOWN : kDecision, 1, 4 + random_.Random(8));
    return;
  }
  if (goal_ == gkKey) {
    // Pressed until its scene comes (which ends the goal), a few times at most.
    if (tries_++ == kKeyTries) {
      EndGoal();
    } else {
      Press(key_, 2, 12);
    }
    return;
  }
  // Stuck behind someone: a few steps aside.
  if (party.X() != lastX_ || party.Y() != lastY_ || party.MapId != lastMap_) {
    lastX_ = party.X();
    lastY_ = party.Y();
    lastMap_ = party.MapId;
    stillSince_ = wait_;
  } else if (wait_ - stillSince_ > 45) {
    stillSince_ = wait_;
    Press(kRandomKeys[random_.Random(4)], 4 + random_.Random(20), 0);
    return;
  }

  std::vector<std::pair<int32_t, int32_t>> squares;
  const TTouristSight* sight = goal_ == gkTalk ? &Sights()[sight_] : nullptr;
  const int32_t mapId = sight ? sight->MapId : kMeadow;
  bool door = false;
  if (party.MapId != mapId) {
    int32_t x = 0, y = 0;
    if (!DoorToward(mapId, x, y)) {
      EndGoal();
      return;
    }
    squares.emplace_back(x, y);
    door = true;
  } else if (sight) {
    squares = {{sight->X, sight->Y - 1}, {sight->X + 1, sight->Y}, {sight->X, sight->Y + 1}, {sight->X - 1, sight->Y}};
  } else {
    const TLcfgMap& map = *save.LcfgMap;
    if (wanderX_ < 0 || (party.X() == wanderX_ && party.Y() == wanderY_)) {
      wanderX_ = random_.Random(std::max(1, map.GetWidth()));
      wanderY_ = random_.Random(std::max(1, map.GetHeight()));
    }
    squares.emplace_back(wanderX_, wanderY_);
  }
  bool there = false;
  const int key = StepToward(squares, there);
  if (sight && !door && party.X() == sight->X && party.Y() == sight->Y) {
    // Nobody stands there (yet).
    EndGoal();
  } else if (there && sight && !door) {
    const int32_t dx = sight->X - party.X(), dy = sight->Y - party.Y();
    if (party.Facing != FacingOf(dx, dy)) {
      Press(KeyOfDirection(dx, dy), 1, 3);
    } else {
      ++Reached[sight->Name];
      talkedUntil_ = wait_ + kTalkWaits;
      Press(kDecision, 1, 6);
    }
  } else if (key != 0) {
    // Held from wait to wait, so the party keeps walking.
    run_.Press(wait_, key, 1);
  } else if (!there) {
    // No way by the tiles: somewhere else on the meadow, or give up on the sight.
    if (sight) {
      EndGoal();
    } else {
      wanderX_ = -1;
    }
  }
}

std::string TSceneTourist::Report() const {
  std::ostringstream out;
  for (int32_t scene = 0; scene < kSceneCount; ++scene) {
    out << SceneName(scene) << ": " << Frames[static_cast<size_t>(scene)] << " frames, "
        << Visits[static_cast<size_t>(scene)] << " visits";
    if (Escapes[static_cast<size_t>(scene)] > 0) out << ", left by F12 " << Escapes[static_cast<size_t>(scene)];
    out << (Reachable.count(scene) ? "" : " (no way in seen)") << "\n";
  }
  for (const auto& [name, times] : Taken) {
    out << "goal " << name << ": taken " << times;
    if (const auto reached = Reached.find(name); reached != Reached.end()) out << ", reached " << reached->second;
    out << "\n";
  }
  return out.str();
}

}  // namespace kestrel::test
