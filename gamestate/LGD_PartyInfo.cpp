/*
 * Keeps what the party owns and has done: members with their faces, items, gold, two timers and
 * the battle and step counters. Members are stored as hero ids, and the heroes themselves are
 * fetched through the save's links whenever a face, an average or a usability check needs them.
 * Items lie in three parallel lists, ids, counts and uses, sorted by id; every lookup is a binary
 * search, so adding, removing and loading must keep the order and the equal lengths. Loading first
 * reads the chunks, then brings members, items, gold and timers into range before faces and the
 * party's sprite are refreshed.
 */
#include "gamestate/LGD_PartyInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "graphics/MaterialSheet.h"

namespace kestrel {

namespace {

// Counting down from 120 to 119 leaves a remainder of 59, and the whole seconds drop from 2 to 1.
// This remainder therefore marks each change of the second.
constexpr int32_t kTimerRefreshSecond = 59;

// Callers compute in 64 bits and bound the result here, so sums of two 32-bit values cannot
// overflow first. The limits themselves must fit 32 bits.
int32_t Clamp64(int64_t value, int64_t low, int64_t high) { return static_cast<int32_t>(std::clamp(value, low, high)); }

void CountUp(int32_t& counter) {
  // Stops at the largest value, as one step more would overflow.
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// Item types (database item chunk 3).
constexpr uint8_t kMedicine = 6, kBook = 7, kSeed = 8, kSkillItem = 9, kSwitchItem = 10;
// Skill types (database skill chunk 8).
constexpr uint8_t kTeleportSkill = 1, kEscapeSkill = 2, kSwitchSkill = 3;

}  // namespace

TLcfgPartyInfo::TLcfgPartyInfo(TLcfgSaveData& save) : save_(save) {
  for (TLumenSheet& sheet : FaceSheets) {
    sheet.SetSize(kFaceSize, kFaceSize);
    sheet.Transparent = true;
  }
  // This already adds the starting members, and loading their faces asks the save's links for the
  // heroes.
  TLcfgPartyInfo::Initialize();
}

const TCatalogFields& TLcfgPartyInfo::Fields() const {
  using P = TLcfgPartyInfo;
  // Each count stands before the blocks it measures. The three item blocks share one count, so
  // their lists must have the same length.
  static const TCatalogFields fields{
      field::IntAlways<&P::MemberCount>(1),
      field::Block<&P::Members, &P::MemberCount>(2),
      field::IntAlways<&P::ItemEntryCount>(11),
      field::Block<&P::ItemIds, &P::ItemEntryCount>(12),
      field::Block<&P::ItemCounts, &P::ItemEntryCount>(13),
      field::Block<&P::ItemUses, &P::ItemEntryCount>(14),
      field::Int<&P::Gold>(21),
      field::Int<&P::Timer1Frames>(23),
      field::Byte<&P::Timer1Running>(24),
      field::Byte<&P::Timer1Visible>(25),
      field::Byte<&P::Timer1InBattle>(26),
      field::Int<&P::Timer2Frames>(27),
      field::Byte<&P::Timer2Running>(28),
      field::Byte<&P::Timer2Visible>(29),
      field::Byte<&P::Timer2InBattle>(30),
      field::Int<&P::BattleCount>(32),
      field::Int<&P::DefeatCount>(33),
      field::Int<&P::EscapeCount>(34),
      field::Int<&P::VictoryCount>(35),
      field::Int<&P::TurnCount>(41),
      field::Int<&P::StepCount>(42),
  };
  return fields;
}

void TLcfgPartyInfo::Initialize() {
  TCatalogBaseItem::Initialize();
  for (int32_t i = 0; i < kMaxMembers; ++i) LoadFace(i);
  const TLcfDataBase& database = save_.Services.DataBase;
  const TLcfSystem& system = database.LcfSystem;
  for (int32_t i = 0; i < system.PartyCount; ++i) {
    const int32_t hero = system.GetPartyMember(i);
    // Heroes past the end of the database are left out here; AddMember itself refuses duplicates,
    // ids of 0 or less and anyone beyond the last place.
    if (hero <= database.LcfPlayer.Count()) AddMember(hero);
  }
}

void TLcfgPartyInfo::LoadFromStream(TStream& stream) {
  TCatalogBaseItem::LoadFromStream(stream);

  // Members: heroes the database has, each once, at most four.
  std::vector<uint16_t> members;
  // The limit applies to the heroes accepted, not to those read, so a fifth stored hero moves up
  // when an earlier entry is dropped: 3, 3, 1, 2, 4 becomes 3, 1, 2, 4.
  for (int32_t i = 0; i < MemberCount && static_cast<int32_t>(members.size()) < kMaxMembers; ++i) {
    const uint16_t hero = Members[static_cast<size_t>(i)];
    if (save_.Services.DataBase.LcfPlayer.Find(hero) && std::find(members.begin(), members.end(), hero) == members.end()) {
      members.push_back(hero);
    }
  }
  Members = std::move(members);
  MemberCount = static_cast<int32_t>(Members.size());

  // Items: sorted by id, each once, counts 1-99; entries of item 0 or without a piece are dropped.
  std::map<uint16_t, std::pair<int32_t, uint8_t>> items;
  for (int32_t i = 0; i < ItemEntryCount; ++i) {
    const uint16_t id = ItemIds[static_cast<size_t>(i)];
    const int32_t count = ItemCounts[static_cast<size_t>(i)];
    if (id == 0 || count <= 0) continue;
    // Entries with the same id merge: the counts add up to the limit, so 60 and 60 give 99, and
    // the uses of the first entry stay. The map hands the ids back in rising order, as IndexOfItem
    // needs.
    auto [it, added] = items.try_emplace(id, 0, ItemUses[static_cast<size_t>(i)]);
    it->second.first = std::min(kMaxItemCount, it->second.first + count);
  }
  ItemIds.clear();
  ItemCounts.clear();
  ItemUses.clear();
  for (const auto& [id, entry] : items) {
    ItemIds.push_back(id);
    ItemCounts.push_back(static_cast<uint8_t>(entry.first));
    ItemUses.push_back(entry.second);
  }
  ItemEntryCount = static_cast<int32_t>(ItemIds.size());

  Gold = std::clamp(Gold, 0, kMaxGold);
  Timer1Frames = std::clamp(Timer1Frames, 0, kMaxTimerFrames);
  Timer2Frames = std::clamp(Timer2Frames, 0, kMaxTimerFrames);

  // Follows the clean-up above, since faces and the party's sprite are taken from the final member
  // list.
  for (int32_t i = 0; i < kMaxMembers; ++i) LoadFace(i);
  save_.Links().RefreshPartySprite();
}

// ---- members

int32_t TLcfgPartyInfo::GetMemberId(int32_t i) const {
  // Both the count and the list's length are checked, and 0 stands for no member.
  if (i < 0 || i >= MemberCount || i >= static_cast<int32_t>(Members.size())) return 0;
  return Members[static_cast<size_t>(i)];
}

IPartyHero* TLcfgPartyInfo::GetMember(int32_t i) const {
  const int32_t id = GetMemberId(i);
  // May be nullptr even for a filled place when the links find no such hero, so callers check each
  // result.
  return id > 0 ? save_.Links().FindHero(id) : nullptr;
}

TLumenSheet* TLcfgPartyInfo::GetFaceSheet(int32_t i) {
  if (i < 0 || i >= kMaxMembers) return nullptr;
  return &FaceSheets[static_cast<size_t>(i)];
}

void TLcfgPartyInfo::DrawFace(int32_t i, int32_t x, int32_t y) {
  TLumenSheet* sheet = GetFaceSheet(i);
  if (!sheet) return;
  save_.Services.GameDraw.Board.Draw(x, y, *sheet, TRect{0, 0, kFaceSize, kFaceSize});
}

void TLcfgPartyInfo::LoadFace(int32_t i) {
  TLumenSheet* sheet = GetFaceSheet(i);
  if (!sheet) return;
  sheet->SetSize(kFaceSize, kFaceSize);
  // Cleared first, so an empty place or a face picture that is not found shows nothing instead of
  // the last face.
  sheet->Clear();
  const IPartyHero* hero = GetMember(i);
  if (!hero) return;
  const int64_t index = hero->GetFaceIndex();
  // A cell before or past the picture reads nothing; the offsets stay far inside 32 bits.
  auto offset = [](int64_t cell) {
    return Clamp64(cell * kFaceSize, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  };
  // Faces stand four to a row: index 6 is column 2, row 1, each multiplied by kFaceSize.
  LoadMaterialSheetIfFound(*sheet, "FaceSet", hero->GetFaceName(), TPoint{offset(index % 4), offset(index / 4)});
}

void TLcfgPartyInfo::AddMember(int32_t heroId) {
  // Ids are stored in 16 bits, so a larger one is refused rather than cut down to some other hero.
  if (MemberCount >= kMaxMembers || IsMember(heroId) || heroId <= 0 || heroId > 0xFFFF) return;
  // Drops anything beyond the counted members, so the new hero lands exactly at place MemberCount.
  Members.resize(static_cast<size_t>(MemberCount));
  Members.push_back(static_cast<uint16_t>(heroId));
  ++MemberCount;
  LoadFace(MemberCount - 1);
}

void TLcfgPartyInfo::RemoveMember(int32_t heroId) {
  const auto end = Members.begin() + std::min<ptrdiff_t>(MemberCount, static_cast<ptrdiff_t>(Members.size()));
  const auto it = std::find(Members.begin(), end, heroId);
  if (it == end) return;
  const int32_t place = static_cast<int32_t>(it - Members.begin());
  Members.erase(it);
  --MemberCount;
  // Everyone behind the gap moves up one place, so their faces are loaded again. Removing the
  // second of four reloads places 1 to 3, and the last one ends up blank.
  for (int32_t i = place; i < kMaxMembers; ++i) LoadFace(i);
}

bool TLcfgPartyInfo::IsMember(int32_t heroId) const {
  for (int32_t i = 0; i < MemberCount; ++i) {
    if (GetMemberId(i) == heroId) return true;
  }
  return false;
}

// ---- items

int32_t TLcfgPartyInfo::IndexOfItem(int32_t itemId) const {
  const auto end = ItemIds.begin() + std::min<ptrdiff_t>(ItemEntryCount, static_cast<ptrdiff_t>(ItemIds.size()));
  // Finds the first id not below itemId; that is the item only if it is equal, otherwise the
  // answer is -1. This works only while the ids are sorted.
  const auto it = std::lower_bound(ItemIds.begin(), end, itemId, [](uint16_t a, int32_t b) { return a < b; });
  return it != end && *it == itemId ? static_cast<int32_t>(it - ItemIds.begin()) : -1;
}

int32_t TLcfgPartyInfo::ItemIdAt(int32_t i) const {
  return i >= 0 && i < ItemEntryCount ? ItemIds[static_cast<size_t>(i)] : 0;
}

int32_t TLcfgPartyInfo::ItemCountAt(int32_t i) const {
  return i >= 0 && i < ItemEntryCount ? ItemCounts[static_cast<size_t>(i)] : 0;
}

void TLcfgPartyInfo::AddItem(int32_t itemId, int32_t n) {
  if (itemId <= 0 || itemId > 0xFFFF || n <= 0) return;
  const int32_t index = IndexOfItem(itemId);
  if (index >= 0) {
    uint8_t& count = ItemCounts[static_cast<size_t>(index)];
    // What goes beyond the limit is lost, and the uses already counted on this item stay.
    count = static_cast<uint8_t>(Clamp64(int64_t{count} + n, 0, kMaxItemCount));
    return;
  }
  // The place that keeps the ids sorted: adding 5 to 3 and 7 gives place 1.
  const auto at = std::upper_bound(ItemIds.begin(), ItemIds.end(), itemId, [](int32_t a, uint16_t b) { return a < b; });
  // Worked out before the insertion, which makes the iterator invalid; the other two lists need
  // the same place.
  const size_t place = static_cast<size_t>(at - ItemIds.begin());
  ItemIds.insert(at, static_cast<uint16_t>(itemId));
  ItemCounts.insert(ItemCounts.begin() + static_cast<ptrdiff_t>(place), static_cast<uint8_t>(std::min(n, kMaxItemCount)));
  ItemUses.insert(ItemUses.begin() + static_cast<ptrdiff_t>(place), 0);
  ++ItemEntryCount;
}

void TLcfgPartyInfo::RemoveEntry(int32_t index) {
  // The index must be a valid one. All three lists lose the same entry, or counts and uses would
  // belong to other items.
  ItemIds.erase(ItemIds.begin() + index);
  ItemCounts.erase(ItemCounts.begin() + index);
  ItemUses.erase(ItemUses.begin() + index);
  --ItemEntryCount;
}

void TLcfgPartyInfo::RemoveItem(int32_t itemId, int32_t n) {
  const int32_t index = IndexOfItem(itemId);
  if (n <= 0 || index < 0) return;
  uint8_t& count = ItemCounts[static_cast<size_t>(index)];
  count = static_cast<uint8_t>(std::max<int64_t>(0, int64_t{count} - n));
  // Whatever was counted on the piece in use is forgotten, so the next piece starts with no uses.
  ItemUses[static_cast<size_t>(index)] = 0;
  // An entry without a piece does not stay in the lists. The reference count is no longer valid
  // after this call.
  if (count == 0) RemoveEntry(index);
}

void TLcfgPartyInfo::UseItem(int32_t itemId) {
  const TLcfItemItem& item = *save_.Services.DataBase.LcfItem.GetByID(itemId);
  // Items without a number of uses, and those that invoke a skill, are not used up here.
  if (item.Uses <= 0 || item.InvokesSkill != 0) return;
  const int32_t index = IndexOfItem(itemId);
  if (index < 0) return;
  uint8_t& uses = ItemUses[static_cast<size_t>(index)];
  if (uses < 255) ++uses;
  // With Uses at 3, the first two calls only count to 1 and 2; the third takes one piece away, and
  // RemoveItem sets the uses back to 0.
  if (uses >= item.Uses) RemoveItem(itemId, 1);
}

int32_t TLcfgPartyInfo::ItemCount(int32_t itemId) const {
  const int32_t index = IndexOfItem(itemId);
  return index >= 0 ? ItemCounts[static_cast<size_t>(index)] : 0;
}

int32_t TLcfgPartyInfo::EquippedCount(int32_t itemId) const {
  int32_t count = 0;
  for (int32_t i = 0; i < MemberCount; ++i) {
    const IPartyHero* hero = GetMember(i);
    if (!hero) continue;
    for (int32_t slot = 0; slot < kEquipmentSlots; ++slot) {
      // Counts slots and not heroes, so one hero wearing the item twice adds 2.
      if (hero->GetEquipment(slot) == itemId) ++count;
    }
  }
  return count;
}

bool TLcfgPartyInfo::HasItem(int32_t itemId) const { return ItemCount(itemId) > 0 || EquippedCount(itemId) > 0; }

bool TLcfgPartyInfo::ItemUsable(int32_t itemId) const {
  if (itemId == 0) return false;
  const TLcfDataBase& database = save_.Services.DataBase;
  const TLcfItemItem& item = *database.LcfItem.GetByID(itemId);
  switch (save_.LcfgSystem->SceneState) {
    case ssMenu: {
      // An item that invokes a skill of scope 2 to 4 is usable in the menu whatever its type. With
      // another scope it is judged by its type below.
      if (item.InvokesSkill != 0 && database.LcfSkill.GetByID(item.SkillID)->Scope >= 2 &&
          database.LcfSkill.GetByID(item.SkillID)->Scope <= 4) {
        return true;
      }
      if (item.Type == kMedicine || item.Type == kBook || item.Type == kSeed) return true;
      if (item.Type == kSwitchItem) return item.Field57 != 0;
      if (item.Type == kSkillItem) return SkillItemUsableOnMap(item);
      return false;
    }
    case ssBattle: {
      // In battle the scope is not looked at: any item that invokes a skill will do.
      if (item.InvokesSkill != 0) return true;
      if (item.Type == kMedicine) return item.Field37 == 0;
      if (item.Type == kSwitchItem) return item.Field58 != 0;
      if (item.Type == kSkillItem) {
        const TLcfSkillItem& skill = *database.LcfSkill.GetByID(item.SkillID);
        // A switch skill needs its battle flag, Field19; on the map SkillItemUsableOnMap reads
        // Field18 instead.
        return skill.IsNormal() || (skill.Type == kSwitchSkill && skill.Field19 != 0);
      }
      return false;
    }
    default:
      return false;
  }
}

bool TLcfgPartyInfo::FieldSkillUsable(const TLcfSkillItem& skill) const {
  const TLcfgSystem& system = *save_.LcfgSystem;
  const IGameLinks& links = save_.Links();
  // Neither teleport nor escape works while the party is flying, even where the system allows
  // them.
  const bool flying = save_.LcfgParty->Flying != 0;
  switch (skill.Type) {
    case kTeleportSkill:
      return system.TeleportAllowed && links.TeleportTargetCount() > 1 && !flying;
    case kEscapeSkill:
      return system.EscapeAllowed && links.EscapeMapId() > 0 && !flying;
    default:
      return false;
  }
}

bool TLcfgPartyInfo::SkillItemUsableOnMap(const TLcfItemItem& item) const {
  const TLcfDataBase& database = save_.Services.DataBase;
  const TLcfSkillItem& skill = *database.LcfSkill.GetByID(item.SkillID);
  switch (skill.Type) {
    case kTeleportSkill:
    case kEscapeSkill:
      return FieldSkillUsable(skill);
    case kSwitchSkill:
      return skill.Field18 != 0;
    default:
      break;
  }
  // Past this point the skill is neither teleport, escape nor switch. It must have a scope of 2 or
  // more, someone able to use the item, and something to restore or cure.
  if (skill.Scope <= 1) return false;
  bool someoneCanUse = false;
  // One member who may use the item and can act is enough, so the search ends at the first.
  for (int32_t i = 0; i < MemberCount && !someoneCanUse; ++i) {
    const IPartyHero* hero = GetMember(i);
    someoneCanUse = hero && HeroMayUseItem(item, database.LcfSystem, hero->GetHeroId(), hero->GetClassId()) &&
                    hero->CanAct();
  }
  if (!someoneCanUse) return false;
  // Looks only at flags within both the stored count and the list's real length.
  const bool curesCondition =
      std::any_of(skill.ConditionFlags.begin(),
                  skill.ConditionFlags.begin() + std::min<ptrdiff_t>(skill.ConditionFlagCount,
                                                                     static_cast<ptrdiff_t>(skill.ConditionFlags.size())),
                  [](uint8_t flag) { return flag != 0; });
  return skill.AffectHp != 0 || skill.AffectSp != 0 || curesCondition;
}

// ---- gold and timers

void TLcfgPartyInfo::GainGold(int32_t n) { Gold = Clamp64(int64_t{Gold} + n, 0, kMaxGold); }

// A loss greater than the gold at hand ends at 0: 50 less 80 leaves nothing. A negative n adds
// gold, up to the limit.
void TLcfgPartyInfo::LoseGold(int32_t n) { Gold = Clamp64(int64_t{Gold} - n, 0, kMaxGold); }

// The extra 59 frames let the first second last its full time. Ten seconds give 659 frames, and
// UpdateTimers stops the timer at 59, after 600 frames. Any which other than 0 means the second
// timer.
void TLcfgPartyInfo::SetTimer(int32_t which, int32_t seconds) {
  (which == 0 ? Timer1Frames : Timer2Frames) = Clamp64(int64_t{seconds} * 60 + 59, 0, kMaxTimerFrames);
}

void TLcfgPartyInfo::StartTimer(int32_t which, bool visible, bool inBattle) {
  if (which == 0) {
    Timer1Running = 1;
    Timer1Visible = visible;
    Timer1InBattle = inBattle;
  } else {
    Timer2Running = 1;
    Timer2Visible = visible;
    Timer2InBattle = inBattle;
  }
}

void TLcfgPartyInfo::StopTimer(int32_t which) {
  if (which == 0) {
    // The frames left are not touched, so a timer started again goes on from where it stopped.
    Timer1Running = Timer1Visible = Timer1InBattle = 0;
  } else {
    Timer2Running = Timer2Visible = Timer2InBattle = 0;
  }
}

void TLcfgPartyInfo::UpdateTimers() {
  for (int32_t which = 0; which < 2; ++which) {
    const bool running = (which == 0 ? Timer1Running : Timer2Running) != 0;
    int32_t& frames = which == 0 ? Timer1Frames : Timer2Frames;
    if (!running || frames <= 0) continue;
    --frames;
    // Comes before the stop below, so when the last second runs out the refresh is asked for while
    // the timer still counts as running.
    if (frames % 60 == kTimerRefreshSecond) save_.Links().RefreshEventPages();
    // The end is reached once less than a whole second is left, at 59 frames and not at 0.
    if (frames / 60 == 0) StopTimer(which);
  }
}

// ---- counters

void TLcfgPartyInfo::CountBattle() { CountUp(BattleCount); }
void TLcfgPartyInfo::CountVictory() { CountUp(VictoryCount); }
void TLcfgPartyInfo::CountDefeat() { CountUp(DefeatCount); }
void TLcfgPartyInfo::CountEscape() { CountUp(EscapeCount); }
void TLcfgPartyInfo::CountTurn() { CountUp(TurnCount); }
void TLcfgPartyInfo::CountStep() { CountUp(StepCount); }

bool TLcfgPartyInfo::IsTurn(int32_t interval, int32_t base) const {
  const int64_t turn = TurnCount;
  // Without an interval only the turn equal to base counts, which also avoids a division by 0.
  // Otherwise it is base and every interval after it: interval 3 with base 2 gives turns 2, 5 and
  // 8.
  if (interval == 0) return turn == base;
  return turn >= base && turn % interval == int64_t{base} % interval;
}

// ---- party averages

int32_t TLcfgPartyInfo::AverageOf(int32_t (IPartyHero::*stat)() const) const {
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < MemberCount; ++i) {
    // Places without a hero count neither in the sum nor in the number divided by.
    if (const IPartyHero* hero = GetMember(i)) {
      sum += (hero->*stat)();
      ++count;
    }
  }
  const int64_t average = count > 0 ? sum / count : 0;
  // An average of 0, also that of an empty party, becomes 1. Fractions are cut off, so levels 5
  // and 8 give 6.
  return average != 0 ? static_cast<int32_t>(average) : 1;
}

int32_t TLcfgPartyInfo::AverageAgility() const { return AverageOf(&IPartyHero::GetAgility); }

int32_t TLcfgPartyInfo::AverageLevel() const { return AverageOf(&IPartyHero::GetLevel); }

int32_t TLcfgPartyInfo::ExhaustionPercent() const {
  double hp = 0, maxHp = 0, sp = 0, maxSp = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < MemberCount; ++i) {
    if (const IPartyHero* hero = GetMember(i)) {
      hp += hero->GetHp();
      maxHp += hero->GetMaxHp();
      sp += hero->GetSp();
      maxSp += hero->GetMaxSp();
      ++count;
    }
  }
  // Without any hero the party counts as not exhausted at all.
  if (count == 0) return 0;
  // Works on the party's totals, with HP weighing twice as much as SP. Half the HP and full SP
  // give (1 + 1) * 100 / 3 = 66.7, cut to 66, so the exhaustion is 34. The lower limit of 1 avoids
  // a division by 0 for a party with no maximum SP; its SP part is then 0.
  const double rest = (hp / std::max(1.0, maxHp) * 2 + sp / std::max(1.0, maxSp)) * 100 / 3;
  return static_cast<int32_t>(std::clamp(100.0 - std::trunc(rest), -1e9, 1e9));
}

}  // namespace kestrel
