// The commands that change switches, variables, the timers, gold, items and the party's members.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "database/DataBaseObj.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"
#include "platform/Exception.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// Changes the game's stored state from script lines and then refreshes the event pages wherever
// switches, variables, timers, items or members may have changed. The switch and variable commands
// first turn the line into a range of ids with TargetsOf and then walk it; for variables,
// VariableOperand fetches the operand and Operate combines it with the old value. Amounts for
// timers, gold, items and heroes go through ValueOf, which takes either a literal or a variable.
// In battle, a party change also has to repair the command order and the status display.
constexpr const char* kNoSuchMonsterText = "Event script referenced a monster that does not exist.";
// Held as 64 bits so that Operate can clamp its wide result against it before narrowing.
constexpr int64_t kMaxVariableValue = 9999999;
// Entries of the battle's command order.
constexpr int32_t kCommandOrderSize = 4;

// The ids a switch or variable command changes, ascending: p0 0 the id p1, 1 the range p1..p2 (held
// to the ids the system keeps), 2 the id in variable p1.
struct TTargetRange {
  // The defaults form an empty range, so an unknown mode makes the loops run zero times.
  int32_t First = 1;
  int32_t Last = 0;
};

TTargetRange TargetsOf(const TLcfEventScriptLine& line, const TLcfgSystem& system, int32_t maxId) {
  const int32_t p1 = line.GetParam(1);
  switch (line.GetParam(0)) {
    case 0:
      return {p1, p1};
    case 1:
      // Bounds of -2 and 4 give 1..4; bounds of 5 and 3 give an empty range, as they are not
      // swapped.
      return {std::max(p1, 1), std::min(line.GetParam(2), maxId)};
    case 2: {
      // The id is read once, before the loop changes anything, so a command that overwrites
      // variable p1 still keeps its target.
      const int32_t id = system.GetVariable(p1);
      return {id, id};
    }
    default:
      return {};
  }
}

// The keypad direction of a facing 0-3 (up 8, right 6, down 2, left 4).
int32_t KeypadDirection(int32_t facing) {
  static constexpr std::array<int32_t, 4> kKeypad{8, 6, 2, 4};
  // A facing outside 0-3 gives 0, which is no keypad direction.
  return facing >= 0 && facing < 4 ? kKeypad[static_cast<size_t>(facing)] : 0;
}

int64_t HeroValue(const TLcfgPlayerItem& hero, int32_t which) {
  switch (which) {
    case 0:
      return hero.GetLevel();
    case 1:
      return hero.GetExp();
    case 2:
      return hero.GetHp();
    case 3:
      return hero.GetSp();
    case 4:
      return hero.GetMaxHp();
    case 5:
      return hero.GetMaxSp();
    case 6:
      return hero.GetAttack();
    case 7:
      return hero.GetDefense();
    case 8:
      return hero.GetSpirit();
    case 9:
      return hero.GetAgility();
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      // 10 to 14 are equipment slots 0 to 4, so 12 asks for slot 2.
      return hero.GetEquipment(which - 10);
    default:
      return 0;
  }
}

int64_t CharacterValue(const TLcfgCharacter* character, int32_t which) {
  // A reference that finds no character counts as 0 instead of failing.
  if (!character) return 0;
  switch (which) {
    case 0:
      return character->MapId;
    case 1:
      return character->X();
    case 2:
      return character->Y();
    case 3:
      return KeypadDirection(character->Facing);
    case 4:
      return character->GetScreenX();
    case 5:
      return character->GetScreenY();
    default:
      return 0;
  }
}

// The numbering is not that of HeroValue: 0 is HP here but the level there.
int64_t EnemyValue(const TLcfgUnitItem& enemy, int32_t which) {
  switch (which) {
    case 0:
      return enemy.Hp;
    case 1:
      return enemy.Sp;
    case 2:
      return enemy.GetMaxHp();
    case 3:
      return enemy.GetMaxSp();
    case 4:
      return enemy.GetAttack();
    case 5:
      return enemy.GetDefense();
    case 6:
      return enemy.GetSpirit();
    case 7:
      return enemy.GetAgility();
    default:
      return 0;
  }
}

// The value of a variable after an operation 0-5 (set, add, subtract, multiply, divide, remainder)
// with the operand; any other operation keeps it. Held to -9999999..9999999.
int32_t Operate(int32_t op, int64_t value, int64_t operand) {
  // Dividing by zero acts as dividing by one: 7 / 0 keeps 7, and the remainder becomes 0.
  if (op > 3 && operand == 0) operand = 1;
  switch (op) {
    case 0:
      value = operand;
      break;
    case 1:
      value += operand;
      break;
    case 2:
      value -= operand;
      break;
    case 3:
      // 9999999 times itself is 99999980000001, which fits 64 bits and is then clamped to 9999999.
      value *= operand;
      break;
    case 4:
      // Division drops the fraction towards zero, so -7 / 2 is -3; the remainder below takes the
      // sign of the value, so -7 % 2 is -1.
      value /= operand;
      break;
    case 5:
      value %= operand;
      break;
    default:
      break;
  }
  return static_cast<int32_t>(std::clamp(value, -kMaxVariableValue, kMaxVariableValue));
}

}  // namespace

// Resolves the kind and value pairs in script lines: kind 0 is the value itself, kind 1 the
// variable with that id, and other kinds give 0.
int32_t TLcfgBaseScripter::ValueOf(int32_t kind, int32_t value) const {
  switch (kind) {
    case 0:
      return value;
    case 1:
      return System().GetVariable(value);
    default:
      return 0;
  }
}

// ---- switches and variables

void TLcfgBaseScripter::CmdControlSwitches(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  const TTargetRange targets = TargetsOf(line, system, TLcfgSystem::kMaxSwitchId);
  const int32_t op = line.GetParam(3);
  if (op >= 0 && op <= 2) {
    // The counter is 64 bits wide so that it can step past a Last equal to the largest int32 and
    // end the loop.
    for (int64_t id = targets.First; id <= targets.Last; ++id) {
      const int32_t target = static_cast<int32_t>(id);
      // Operation 0 turns on, 1 turns off and 2 flips; the flip relies on switches being stored as
      // 0 or 1.
      system.SetSwitch(target, op == 2 ? static_cast<uint8_t>(system.GetSwitch(target) ^ 1) : op == 0 ? 1 : 0);
    }
  }
  // Refreshed once after the loop, so the pages are chosen with all the switches in their final
  // state.
  save_.Links().RefreshEventPages();
}

int64_t TLcfgBaseScripter::VariableOperand(const TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  const TLcfgSystem& system = System();
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const int32_t p5 = line.GetParam(5);
  const int32_t p6 = line.GetParam(6);
  switch (line.GetParam(4)) {
    case 0:
      return p5;
    case 1:
      return system.GetVariable(p5);
    case 2:
      // Two steps: with p5 at 3 and variable 3 holding 8, the result is the value of variable 8.
      return system.GetVariable(system.GetVariable(p5));
    case 3: {
      // The bounds may come in either order: 10 and 4 give a low of 4 and a range of 7. The sums
      // are 64 bits wide because the full int32 span has 4294967296 values.
      const int64_t low = std::min(p5, p6);
      const int64_t range = int64_t{std::max(p5, p6)} - low + 1;
      return low + RandomWide(save_.Services.Random, range);
    }
    case 4:
      return p6 == 0 ? party.ItemCount(p5) : p6 == 1 ? party.EquippedCount(p5) : 0;
    case 5:
      return HeroValue(*save_.LcfgPlayer->GetHero(p5), p6);
    case 6:
      return CharacterValue(ResolveCharacter(p5, frame), p6);
    case 7:
      switch (p5) {
        case 0:
          return party.Gold;
        case 1:
          return party.GetTimer1Seconds();
        case 2:
          return party.MemberCount;
        case 3:
          return system.SaveCount;
        case 4:
          return party.BattleCount;
        case 5:
          return party.VictoryCount;
        case 6:
          return party.DefeatCount;
        case 7:
          return party.EscapeCount;
        case 8:
          return CantorGetMidiTick();
        case 9:
          return party.GetTimer2Seconds();
        default:
          return 0;
      }
    case 8: {
      const TLcfgUnitItem* enemy = Hooks().EnemyAt(p5);
      // A missing enemy stops the script with an exception, unlike a missing character, which
      // counts as 0. It is thrown before the first target is written.
      if (!enemy) throw Exception(kNoSuchMonsterText);
      return EnemyValue(*enemy, p6);
    }
    default:
      return 0;
  }
}

void TLcfgBaseScripter::CmdControlVariables(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  const TTargetRange targets = TargetsOf(line, system, TLcfgSystem::kMaxVariableId);
  const int32_t op = line.GetParam(3);
  for (int64_t id = targets.First; id <= targets.Last; ++id) {
    const int32_t target = static_cast<int32_t>(id);
    // Afresh for every target: a random operand differs per variable.
    const int64_t operand = VariableOperand(frame, line);
    // Targets are written one by one, so an operand variable inside the range changes on the way:
    // adding variable 1 to variables 1..3, holding 2, 0 and 0, gives 4, 4 and 4.
    system.SetVariable(target, Operate(op, system.GetVariable(target), operand));
  }
  save_.Links().RefreshEventPages();
}

// ---- timers, gold and items

void TLcfgBaseScripter::CmdControlTimer(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const int32_t timer = line.GetParam(5);
  switch (line.GetParam(0)) {
    case 0:
      party.SetTimer(timer, ValueOf(line.GetParam(1), line.GetParam(2)));
      break;
    case 1:
      party.StartTimer(timer, line.GetParam(3) != 0, line.GetParam(4) != 0);
      break;
    case 2:
      party.StopTimer(timer);
      break;
    default:
      break;
  }
  save_.Links().RefreshEventPages();
}

void TLcfgBaseScripter::CmdChangeGold(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const int32_t amount = ValueOf(line.GetParam(1), line.GetParam(2));
  if (line.GetParam(0) == 0) {
    party.GainGold(amount);
  } else if (line.GetParam(0) == 1) {
    party.LoseGold(amount);
  }
}

void TLcfgBaseScripter::CmdChangeItems(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  // The item and the count are separate pairs, so either can come from a variable: p1 at 1 and p2
  // at 7 take the item id from variable 7.
  const int32_t item = ValueOf(line.GetParam(1), line.GetParam(2));
  const int32_t count = ValueOf(line.GetParam(3), line.GetParam(4));
  if (line.GetParam(0) == 0) {
    party.AddItem(item, count);
  } else if (line.GetParam(0) == 1) {
    party.RemoveItem(item, count);
  }
  save_.Links().RefreshEventPages();
}

// ---- the party

void TLcfgBaseScripter::CmdChangeParty(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  IBattleScene& battle = Hooks().Battle();
  const bool inBattle = System().SceneState == ssBattle;

  // The heroes waiting for a command, by hero id, before the party changes.
  std::array<int32_t, kCommandOrderSize> waiting{};
  // The battle stores positions in the party, which shift when someone leaves, so they are turned
  // into hero ids here. Empty entries, below 0, become 0.
  for (int32_t i = 0; i < kCommandOrderSize; ++i) {
    const int32_t index = battle.GetCommandOrder(i);
    waiting[static_cast<size_t>(i)] = index >= 0 ? party.GetMemberId(index) : 0;
  }
  // Compared after the change to see whether someone really left; the command order is rebuilt
  // only then.
  const int32_t membersBefore = party.MemberCount;

  const int32_t hero = ValueOf(line.GetParam(1), line.GetParam(2));
  if (line.GetParam(0) == 0) {
    // A hero the database lacks would join and fail later wherever the party is read.
    if (save_.LcfgPlayer->Find(hero)) {
      party.AddMember(hero);
      // Done only when a hero was handed to the party in battle, after AddMember, so that the
      // battlers are placed with the new member counted.
      if (inBattle) save_.LcfgPlayer->ReplaceBattlers();
    }
  } else if (line.GetParam(0) == 1) {
    party.RemoveMember(hero);
  }

  save_.Links().RefreshPartySprite();
  save_.Links().RefreshEventPages();
  if (System().SceneState == ssField) Hooks().CheckGameOver();

  if (!inBattle) return;
  if (party.MemberCount < membersBefore) {
    // The heroes still in the party keep their order at the front; the freed entries empty.
    int32_t next = 0;
    // Heroes 1, 2, 3 with the order 2, 0, -1, -1 are remembered as 3, 1, 0, 0. When hero 1 leaves
    // and the members are 2, 3, hero 3 is found at position 1 and hero 1 nowhere, so the order
    // becomes 1, -1, -1, -1.
    for (const int32_t heroId : waiting) {
      if (heroId <= 0) continue;
      for (int32_t index = 0; index < party.MemberCount; ++index) {
        if (party.GetMemberId(index) == heroId) {
          battle.SetCommandOrder(next++, index);
          break;
        }
      }
    }
    while (next < kCommandOrderSize) battle.SetCommandOrder(next++, -1);
  }
  battle.HideStatusWindow();
  battle.SetupStatusLayout();
  // With Field7 at 0 the battle goes back to the actor command phase with the cursor and command
  // window hidden; otherwise the phase stays and only the cursor returns to the first entry.
  if (save_.Services.DataBase.LcfBattle.Field7 == 0) {
    battle.SetPhase(bpActorCommand);
    battle.SetStatusCursorVisible(false);
    battle.HideCommandWindow();
  } else {
    battle.SetStatusCursorIndex(0);
  }
}

}  // namespace kestrel
