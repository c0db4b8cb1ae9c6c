// Loads one database catalog (heroes, classes, skills, items, enemies, troops, terrain, attributes,
// conditions, battle animations, tile sets, battler animation sets) or the battle layout record
// from arbitrary bytes, asks every lookup of every item about IDs in and around its lists, then
// checks that what loaded saves, loads again, and after one round saves the same bytes.
//
// Input: [kind][limits][stored form]. limits 0: none; else the high nibble is the number of
// conditions and the low nibble the number of attributes that cap the saved lists.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "database/IdLists.h"
#include "database/LD_Animation.h"
#include "database/LD_Attrib.h"
#include "database/LD_Battle.h"
#include "database/LD_BattleMyCharacter.h"
#include "database/LD_ChipSet.h"
#include "database/LD_Ground.h"
#include "database/LD_Item.h"
#include "database/LD_Job.h"
#include "database/LD_MonGroup.h"
#include "database/LD_Monster.h"
#include "database/LD_Player.h"
#include "database/LD_Skill.h"
#include "database/LD_Status.h"

using namespace kestrel;

namespace {

// IDs and indexes to ask about: the edges of the int32 range and everything near a list.
std::vector<int32_t> Probes(int32_t count) {
  // A count of 3 adds 1 to 5 to the four edge values, so two IDs past the end are asked for. The
  // stop at 299 keeps a long list from slowing the run.
  std::vector<int32_t> ids{INT32_MIN, -1, 0, INT32_MAX};
  for (int32_t i = 1; i <= count + 2 && i < 300; ++i) ids.push_back(i);
  return ids;
}

// Each Probe stores its sum here. The volatile write keeps the compiler from removing lookups
// whose results are otherwise unused.
volatile int64_t sink;

void Probe(const TLcfPlayerItem& hero) {
  int64_t s = 0;
  // The longer list sets the range, so the shorter one is asked well past its end.
  for (int32_t id : Probes(std::max(hero.ConditionRankCount, hero.AttribRankCount))) {
    s += hero.GetConditionRank(id) + hero.GetAttribRank(id) + hero.GetBattleCommand(id) + hero.GetInitialEquip(id);
    // The remainder keeps the sign of the ID: -1 asks for parameter -1 and INT32_MIN for -2, so
    // indexes below zero are tried along with 0 to 6.
    s += hero.GetParam(id % 7, id) + hero.ExpForLevel(id);
  }
  sink = s;
}
void Probe(const TLcfJobItem& job) {
  int64_t s = 0;
  for (int32_t id : Probes(std::max(job.ConditionRankCount, job.AttribRankCount))) {
    s += job.GetConditionRank(id) + job.GetAttribRank(id) + job.GetBattleCommand(id) + job.GetParam(id % 7, id);
    s += job.ExpForLevel(id);
  }
  sink = s;
}
void Probe(const TLcfItemItem& item) {
  int64_t s = item.GetEquipSlot() + item.IsTwoHanded() + item.IsArmor();
  const int32_t most =
      std::max({item.HeroFlagCount, item.ClassFlagCount, item.ConditionFlagCount, item.AttribFlagCount});
  // With lists of 2 and 10 flags the IDs run to 12, far beyond the shorter one.
  for (int32_t id : Probes(most)) {
    s += item.IsUsableByHero(id) + item.IsUsableByJob(id) + item.GetConditionFlag(id) + item.GetAttribFlag(id);
  }
  sink = s;
}
void Probe(const TLcfSkillItem& skill) {
  int64_t s = skill.IsNormal();
  for (int32_t id : Probes(std::max(skill.ConditionFlagCount, skill.AttribFlagCount))) {
    s += skill.GetConditionFlag(id) + skill.GetAttribFlag(id);
  }
  sink = s;
}
void Probe(const TLcfMonsterItem& enemy) {
  int64_t s = 0;
  for (int32_t id : Probes(std::max(enemy.ConditionRankCount, enemy.AttribRankCount))) {
    s += enemy.GetConditionRank(id) + enemy.GetAttribRank(id);
  }
  sink = s;
}
void Probe(const TLcfMonGroupItem& troop) {
  int64_t s = 0;
  for (int32_t id : Probes(troop.TerrainFlagCount)) s += troop.GetTerrainFlag(id);
  for (int32_t i = 0; i < troop.Pages.Count(); ++i) s += troop.Pages.Items(i)->Lines.Count();
  sink = s;
}
void Probe(const TLcfAttribItem& attribute) {
  int64_t s = 0;
  for (int32_t rank : Probes(5)) s += attribute.GetRate(rank);
  sink = s;
}
void Probe(const TLcfChipSetItem& chips) {
  int64_t s = 0;
  // Most of these numbers come in pairs on either side of a boundary, such as 2999 and 3000 or
  // 5143 and 5144, so an index that is off by one shows up.
  for (int32_t tile : {INT32_MIN, -1000, -1, 0, 2999, 3000, 3999, 4000, 4999, 5000, 5143, 5144, 9999, 10000, 10143,
                       10144, 20000, 65535, INT32_MAX}) {
    s += chips.GetTerrain(tile) + chips.GetPassage(tile) + chips.GetUpperPassage(tile);
  }
  sink = s;
}
void Probe(const TLcfAnimationItem& animation) { sink = animation.FrameCount(); }
// Item types without a Probe of their own land here and are only loaded and saved. A plain
// overload wins over this template only when its type matches exactly. Keep new overloads above
// CheckCatalog, whose call must be able to see them.
template <class Item>
void Probe(const Item&) {}

// Returns the bytes that from wrote, not what to would write. Nothing is caught, so a saved form
// that cannot be loaded ends the run as a crash.
template <class Catalog>
std::vector<uint8_t> Resave(const Catalog& from, Catalog& to) {
  TMemoryStream bytes;
  from.SaveToStream(bytes);
  bytes.SetPosition(0);
  to.LoadFromStream(bytes);
  // Bytes left over mean that the writer and the reader disagree about the length of the stored
  // form.
  if (bytes.Remaining() != 0) std::abort();
  return bytes.Bytes();
}

template <class Catalog>
void CheckCatalog(std::span<const uint8_t> stored, const TIdListLimits* limits) {
  Catalog first, second, third;
  // Catalogs without this setter skip the block at compile time. Where it exists, all three
  // objects get the same limits before anything is loaded or saved, since saves under different
  // caps could not be compared.
  if constexpr (requires { first.SetIdListLimits(limits); }) {
    first.SetIdListLimits(limits);
    second.SetIdListLimits(limits);
    third.SetIdListLimits(limits);
  }
  TSpanStream input(stored);
  try {
    first.LoadFromStream(input);
  } catch (const EReadError&) {
    // A load that fails halfway must not leave the items read so far in the catalog.
    if (first.Count() != 0) std::abort();
    return;
  }
  for (int32_t i = 0; i < first.Count(); ++i) Probe(*first.Items(i));
  // The bytes of this first save are ignored, because saving may change what arbitrary input held,
  // for instance by capping a list. From the second save on, the form must stay the same.
  Resave(first, second);
  const std::vector<uint8_t> stable = Resave(second, third);
  TMemoryStream last;
  third.SaveToStream(last);
  if (last.Bytes() != stable) std::abort();
}

void CheckBattleLayout(std::span<const uint8_t> stored) {
  TLcfGround terrains;
  TLcfGroundItem* terrain = terrains.GetOrCreate(1);
  // Only first gets the terrain catalog, which is declared before it and so outlives it. The other
  // two are just loaded and saved and never asked for positions.
  TLcfBattle first(&terrains), second, third;
  TSpanStream input(stored);
  try {
    first.LoadFromStream(input);
  } catch (const EReadError&) {
    return;
  }
  // Its numbers shape a terrain too, so the positions meet stored extremes.
  terrain->Field46 = first.Field27;
  terrain->Field47 = first.Field28;
  terrain->Field48 = first.Field29;
  int64_t s = 0;
  for (int32_t condition = -1; condition <= 5; ++condition) {
    for (int32_t count = 0; count <= 9; ++count) {
      // The index runs from one below the first place to one past the last: a count of 3 asks for
      // -1 to 3, and a count of 0 for -1 and 0. Over all four loops that makes 1365 rounds.
      for (int32_t index = -1; index <= count; ++index) {
        for (int32_t t : {0, 1, 2}) {
          s += first.GetHeroX(condition, count % 3, first.Field6, index, count, t);
          s += first.GetHeroY(condition, count % 3, index, count, t);
          s += first.GetMonsterX(condition, count % 3, first.Field7, index, count, t);
          s += first.GetMonsterY(condition, count % 3, index, count, t);
          s += first.GetMonsterDirection(condition, index);
        }
      }
    }
  }
  sink = s;
  Resave(first, second);
  const std::vector<uint8_t> stable = Resave(second, third);
  TMemoryStream last;
  third.SaveToStream(last);
  if (last.Bytes() != stable) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The kind and the limits take a byte each; the stored form after them may be empty.
  if (size < 2) return 0;
  // A byte of 0x52 gives limits of 5 and 2.
  const TFixedIdListLimits limits(data[1] >> 4, data[1] & 15);
  // Zero means no limits at all, not two limits of zero. A single zero nibble, as in 0x50, does
  // set a limit of zero. The catalogs get a pointer to this local, which outlives them because
  // they exist only during the call below.
  const TIdListLimits* cap = data[1] ? &limits : nullptr;
  const std::span<const uint8_t> stored(data + 2, size - 2);
  // The divisor must equal the number of cases: a larger one would leave some inputs without any
  // check. Changing it also changes which kind existing inputs pick; a first byte of 25 now gives
  // case 12.
  switch (data[0] % 13) {
    case 0:
      CheckCatalog<TLcfPlayer>(stored, cap);
      break;
    case 1:
      CheckCatalog<TLcfSkill>(stored, cap);
      break;
    case 2:
      CheckCatalog<TLcfItem>(stored, cap);
      break;
    case 3:
      CheckCatalog<TLcfMonster>(stored, cap);
      break;
    case 4:
      CheckCatalog<TLcfMonGroup>(stored, cap);
      break;
    case 5:
      CheckCatalog<TLcfGround>(stored, cap);
      break;
    case 6:
      CheckCatalog<TLcfAttrib>(stored, cap);
      break;
    case 7:
      CheckCatalog<TLcfStatus>(stored, cap);
      break;
    case 8:
      CheckCatalog<TLcfAnimation>(stored, cap);
      break;
    case 9:
      CheckCatalog<TLcfChipSet>(stored, cap);
      break;
    case 10:
      CheckCatalog<TLcfJob>(stored, cap);
      break;
    case 11:
      CheckCatalog<TLcfAnimation2>(stored, cap);
      break;
    case 12:
      // The battle layout takes no limits, so the second byte has no effect for this kind.
      CheckBattleLayout(stored);
      break;
  }
  return 0;
}
