// The commands that change heroes (experience, level, stats, skills, equipment, HP, SP, conditions,
// class, battle commands, names, sprites, faces) and the system settings (music, sounds, graphic,
// transitions).
#include <algorithm>
#include <limits>

#include "database/DataBaseObj.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"

namespace kestrel {

namespace {

// ChangeEquipment's slot that empties every slot.
constexpr int32_t kAllSlots = 5;

// A slot counts as a weapon hand only when its item id is found in the database and that item is a
// weapon, so a slot whose id finds nothing answers false.
bool HoldsWeapon(const TLcfDataBase& db, const TLcfgPlayerItem& hero, int32_t slot) {
  const TLcfItemItem* item = db.LcfItem.Find(hero.GetEquipment(slot));
  return item && item->IsWeapon();
}

// Answers false for an id the database lacks, like HoldsWeapon. ChangeEquipment needs it because a
// two-handed weapon in slot 0 rules out a second weapon even while slot 1 reads empty.
bool HoldsTwoHanded(const TLcfDataBase& db, const TLcfgPlayerItem& hero, int32_t slot) {
  const TLcfItemItem* item = db.LcfItem.Find(hero.GetEquipment(slot));
  return item && item->IsTwoHanded();
}

}  // namespace

// ---- once per target hero

void TLcfgBaseScripter::CmdChangeExp(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // The amount is resolved once, before the loop, so every target hero gains or loses the same
  // number.
  const int32_t amount = ValueOf(line.GetParam(3), line.GetParam(4));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    // Parameter 2 picks the direction: 0 adds, 1 takes away, and any other value leaves the hero
    // untouched. The other add-or-remove commands below read it the same way.
    if (line.GetParam(2) == 0) {
      // Parameter 5 is passed on only when experience is gained; the losing branch has no use for
      // it.
      hero.SetExp(amount, line.GetParam(5) != 0);
    } else if (line.GetParam(2) == 1) {
      hero.LoseExp(amount);
    }
  });
}

// Built like CmdChangeExp, but counted in whole levels: parameters 3 and 4 give the number of
// levels, and the flag in parameter 5 again applies to gains alone.
void TLcfgBaseScripter::CmdChangeLevel(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t amount = ValueOf(line.GetParam(3), line.GetParam(4));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    if (line.GetParam(2) == 0) {
      hero.GainLevels(amount, line.GetParam(5) != 0);
    } else if (line.GetParam(2) == 1) {
      hero.LoseLevels(amount);
    }
  });
}

void TLcfgBaseScripter::CmdChangeStats(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t stat = line.GetParam(3);
  const int32_t amount = ValueOf(line.GetParam(4), line.GetParam(5));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    // A stat index outside 0 to kStatCount - 1 skips the hero, so neither bonus method is ever
    // called with one.
    if (stat < 0 || stat >= kStatCount) return;
    if (line.GetParam(2) == 0) {
      hero.ChangeStatBonus(stat, amount);
    } else if (line.GetParam(2) == 1) {
      hero.LowerStatBonus(stat, amount);
    }
  });
}

void TLcfgBaseScripter::CmdChangeSkills(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  // The skill id goes through ValueOf, so it is worked out from two parameters, unlike the
  // condition id in CmdChangeCondition, which is taken from the line directly.
  const int32_t skill = ValueOf(line.GetParam(3), line.GetParam(4));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    if (line.GetParam(2) == 0) {
      hero.LearnSkill(skill);
    } else if (line.GetParam(2) == 1) {
      hero.ForgetSkill(skill);
    }
  });
}

// Works out the slot from the item when equipping, but takes it from the line when removing. Item
// id 0 stands for an empty slot throughout.
void TLcfgBaseScripter::ChangeEquipment(TLcfgPlayerItem& hero, const TLcfEventScriptLine& line) {
  const TLcfDataBase& db = save_.Services.DataBase;
  if (line.GetParam(2) == 0) {
    const int32_t itemId = ValueOf(line.GetParam(3), line.GetParam(4));
    const TLcfItemItem* item = db.LcfItem.Find(itemId);
    // An unknown item, or one whose slot is negative because it cannot be worn, ends the command
    // for this hero with the equipment unchanged.
    if (!item || item->GetEquipSlot() < 0) return;
    // The item's own slot is the default. For a hero with TwoWeapons who has a one-handed weapon
    // in slot 0 and nothing in slot 1, a further one-handed weapon moves from slot 0 to slot 1. If
    // slot 1 is already filled, the slot stays 0 and the new weapon goes there.
    int32_t slot = item->GetEquipSlot();
    // A second one-handed weapon goes into the free second hand.
    if (item->IsWeapon() && hero.TwoWeapons && HoldsWeapon(db, hero, 0) && hero.GetEquipment(1) == 0 &&
        !item->IsTwoHanded() && !HoldsTwoHanded(db, hero, 0)) {
      slot = 1;
    }
    hero.Equip(slot, itemId);
  } else if (line.GetParam(2) == 1) {
    const int32_t slot = line.GetParam(3);
    // kAllSlots must be tested before the range check below, since it is a request to empty
    // everything and not the index of a single slot.
    if (slot == kAllSlots) {
      for (int32_t s = 0; s < kEquipmentSlots; ++s) hero.Equip(s, 0);
    } else if (slot >= 0 && slot < kEquipmentSlots) {
      hero.Equip(slot, 0);
    }
  } else {
    // An unknown operation changes nothing, so it also skips the sprite refresh below.
    return;
  }
  // This runs after the change, so both hands are judged by what the hero holds now. Outside
  // battle there is no battle sprite to refresh.
  if (System().SceneState == ssBattle && (HoldsWeapon(db, hero, 0) || HoldsWeapon(db, hero, 1))) {
    Hooks().Battle().RefreshWeaponSprite(hero.ID);
  }
}

void TLcfgBaseScripter::CmdChangeEquipment(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) { ChangeEquipment(hero, line); });
}

// Healing and damage take separate paths. Parameter 5 is read only for damage, where it is handed
// to DamageQuiet as a flag.
void TLcfgBaseScripter::CmdChangeHp(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t amount = ValueOf(line.GetParam(3), line.GetParam(4));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    if (line.GetParam(2) == 0) {
      hero.Heal(amount);
    } else if (line.GetParam(2) == 1) {
      hero.DamageQuiet(amount, line.GetParam(5) != 0);
    }
  });
}

void TLcfgBaseScripter::CmdChangeSp(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t amount = ValueOf(line.GetParam(3), line.GetParam(4));
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    if (line.GetParam(2) == 0) {
      hero.GainSp(amount);
    } else if (line.GetParam(2) == 1) {
      hero.LoseSp(amount);
    }
  });
}

void TLcfgBaseScripter::CmdChangeCondition(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    if (line.GetParam(2) == 0) {
      hero.AddCondition(line.GetParam(3));
    } else if (line.GetParam(2) == 1) {
      hero.RemoveCondition(line.GetParam(3));
    }
  });
}

void TLcfgBaseScripter::CmdFullRecovery(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line, [](TLcfgPlayerItem& hero) { hero.FullRecovery(); });
}

// Takes a share of defense and of spirit off the base damage, then applies the variance. With base
// 100, defense 80 at 50 and spirit 40 at 40, the shares are 50 * 80 / 400 = 10 and 40 * 40 / 800 =
// 2, leaving 88. Each division drops its own remainder. The sums use TWide so that large
// parameters do not overflow int32_t on the way.
int32_t TLcfgBaseScripter::DamageOf(const TLcfgPlayerItem& hero, const TLcfEventScriptLine& line) {
  constexpr TWide kMax = std::numeric_limits<int32_t>::max();
  TWide damage = TWide{line.GetParam(2)} - TWide{line.GetParam(3)} * hero.GetDefense() / 400 -
                 TWide{line.GetParam(4)} * hero.GetSpirit() / 800;
  // Strong defenses can push the result below zero; it is raised to 0 before the variance is
  // worked out from it.
  damage = std::clamp<TWide>(damage, 0, kMax);
  if (line.GetParam(5) > 0) {
    // Each point of variance is a tenth of the damage: 88 with variance 2 gives 176 / 10 = 17. The
    // lower limit of 1 lets even a damage of 0 vary, and the upper limit keeps spread + 1 within
    // int32_t.
    const TWide spread = std::clamp<TWide>(damage * line.GetParam(5) / 10, 1, kMax - 1);
    // Subtracting half the spread centers the draw on the damage. For a spread of 17, a draw from
    // 0 to 17 less 8 shifts 88 to somewhere between 80 and 97.
    damage += RandomBelow(save_.Services.Random, spread + 1) - spread / 2;
  }
  // A variance wider than the damage would make it heal.
  return static_cast<int32_t>(std::clamp<TWide>(damage, 0, kMax));
}

void TLcfgBaseScripter::CmdDealDamage(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    // Computed inside the loop because defense and spirit differ by hero and the variance is drawn
    // anew for each.
    const int32_t damage = DamageOf(hero, line);
    // Stores the computed damage before it is applied, not the HP really lost. With several
    // targets each one overwrites the variable, so the last hero's damage remains.
    if (line.GetParam(6) != 0) System().SetVariable(line.GetParam(7), damage);
    hero.Damage(damage, true);
  });
}

void TLcfgBaseScripter::CmdChangeClass(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line, [&](TLcfgPlayerItem& hero) {
    hero.ChangeClass(line.GetParam(2), line.GetParam(3) != 0, line.GetParam(4) != 0, line.GetParam(5),
                     line.GetParam(6));
  });
}

void TLcfgBaseScripter::CmdChangeBattleCommands(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  ForEachTargetHero(line,
                    [&](TLcfgPlayerItem& hero) { hero.ChangeBattleCommands(line.GetParam(2), line.GetParam(3) != 0); });
}

// ---- one hero

void TLcfgBaseScripter::CmdSetCommandRepeat(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t heroId = line.GetParam(0);
  const TLcfgPlayer& heroes = *save_.LcfgPlayer;
  // Hero ids start at 1. An id outside the list is dropped here, before GetHero is asked for it.
  if (heroId < 1 || heroId > heroes.Count()) return;
  TLcfgPlayerItem& hero = *heroes.GetHero(heroId);
  hero.RepeatCommand = line.GetParam(1);
  hero.RepeatCount = line.GetParam(2);
}

void TLcfgBaseScripter::CmdSetHeroName(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgPlayer->GetHero(line.GetParam(0))->SetName(line.Text);
}

void TLcfgBaseScripter::CmdSetHeroTitle(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgPlayer->GetHero(line.GetParam(0))->SetTitle(line.Text);
}

void TLcfgBaseScripter::CmdSetHeroSprite(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  save_.LcfgPlayer->GetHero(line.GetParam(0))->SetCharSet(line.Text, line.GetParam(1), line.GetParam(2) != 0);
  // The party's sprite is refreshed whichever hero was changed, so this command need not find out
  // whether that hero is the one shown on the map.
  save_.LcfgParty->RefreshSprite();
}

void TLcfgBaseScripter::CmdSetHeroFace(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  const int32_t heroId = line.GetParam(0);
  save_.LcfgPlayer->GetHero(heroId)->SetFace(line.Text, line.GetParam(1));
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  // The face is stored with the hero, but the party info loads faces by member position. Only
  // positions holding this hero are reloaded; a hero outside the party needs no load.
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    if (party.GetMemberId(i) == heroId) party.LoadFace(i);
  }
}

void TLcfgBaseScripter::CmdSetVehicleSprite(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgShip* vehicle = nullptr;
  switch (line.GetParam(0)) {
    case 0:
      vehicle = save_.LcfgBoat.get();
      break;
    case 1:
      vehicle = save_.LcfgShip.get();
      break;
    case 2:
      vehicle = save_.LcfgAirship.get();
      break;
    default:
      return;
  }
  // The vehicle may not exist, in which case the command does nothing.
  if (!vehicle) return;
  vehicle->SetSprite(line.Text, line.GetParam(1));
  vehicle->RefreshSprite();
}

// ---- system settings

void TLcfgBaseScripter::CmdSetSystemMusic(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  using TSetter = void (TLcfgSystem::*)(const TLcfMusic&);
  // The position in this table is the slot number in the event line, so slot 2 sets the inn music.
  // Reordering entries would redirect existing scripts to other settings.
  static constexpr TSetter kSetters[] = {
      &TLcfgSystem::SetBattleMusic, &TLcfgSystem::SetVictoryMusic, &TLcfgSystem::SetInnMusic,
      &TLcfgSystem::SetBoatMusic,   &TLcfgSystem::SetShipMusic,    &TLcfgSystem::SetAirshipMusic,
      &TLcfgSystem::SetGameOverMusic,
  };
  const int32_t slot = line.GetParam(0);
  // The slot comes from the script and indexes the table, so it must be checked first.
  if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSetters))) return;
  TLcfMusic music;
  music.Name = line.Text;
  music.FadeIn = line.GetParam(1);
  music.Volume = line.GetParam(2);
  music.Tempo = line.GetParam(3);
  music.Balance = line.GetParam(4);
  (System().*kSetters[slot])(music);
}

void TLcfgBaseScripter::CmdSetSystemSound(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  using TSetter = void (TLcfgSystem::*)(const TLcfSound&);
  // Indexed by the line's slot number as in CmdSetSystemMusic: slot 7, for example, sets the enemy
  // damage sound. A sound has no fade-in, so its volume is already in parameter 1.
  static constexpr TSetter kSetters[] = {
      &TLcfgSystem::SetCursorSound,      &TLcfgSystem::SetDecisionSound,    &TLcfgSystem::SetCancelSound,
      &TLcfgSystem::SetBuzzerSound,      &TLcfgSystem::SetBattleStartSound, &TLcfgSystem::SetEscapeSound,
      &TLcfgSystem::SetEnemyAttackSound, &TLcfgSystem::SetEnemyDamageSound, &TLcfgSystem::SetAllyDamageSound,
      &TLcfgSystem::SetEvasionSound,     &TLcfgSystem::SetEnemyDefeatSound, &TLcfgSystem::SetItemUseSound,
  };
  const int32_t slot = line.GetParam(0);
  if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSetters))) return;
  TLcfSound sound;
  sound.Name = line.Text;
  sound.Volume = line.GetParam(1);
  sound.Tempo = line.GetParam(2);
  sound.Balance = line.GetParam(3);
  (System().*kSetters[slot])(sound);
}

void TLcfgBaseScripter::CmdSetSystemGraphic(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  System().SetSystemGraphic(line.Text, line.GetParam(0), line.GetParam(1));
}

void TLcfgBaseScripter::CmdSetScreenTransition(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  using TSetter = void (TLcfgSystem::*)(TTransitionType);
  // Erase and show setters alternate for teleport, battle start and battle end, so even numbers
  // erase and odd ones show: 3 is the show transition at battle start.
  static constexpr TSetter kSetters[] = {
      &TLcfgSystem::SetTeleportEraseTransition,    &TLcfgSystem::SetTeleportShowTransition,
      &TLcfgSystem::SetBattleStartEraseTransition, &TLcfgSystem::SetBattleStartShowTransition,
      &TLcfgSystem::SetBattleEndEraseTransition,   &TLcfgSystem::SetBattleEndShowTransition,
  };
  const int32_t which = line.GetParam(0);
  const int32_t transition = line.GetParam(1);
  if (which < 0 || which >= static_cast<int32_t>(std::size(kSetters))) return;
  // A number that names no transition would be stored and drawn later.
  if (transition < ttFade || transition > ttNone) return;
  (System().*kSetters[which])(static_cast<TTransitionType>(transition));
}

}  // namespace kestrel
