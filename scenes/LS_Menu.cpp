/*
 * Drives the main menu as a state machine: Update and Draw both switch on SubState, and a change
 * of view happens between a fade-out and a fade-in. The command window picks a command and, where
 * one is needed, the party window picks the hero. Items and skills go from a list to a target or
 * teleport view, with UsedItemId and UsedSkillId carrying the choice; a nonzero UsedItemId means
 * that the item pays and not the hero's SP. Switch, escape and teleport effects end the menu and
 * return to the map.
 */
#include "scenes/LS_Menu.h"

#include <algorithm>
#include <array>
#include <cinttypes>

#include "database/LD_Animation.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/PartyHero.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_Field.h"

namespace kestrel {

namespace {

constexpr double kFadeStep = 20;
// The map comes back after a teleport or an escape.
constexpr double kArrivalFadeStep = 2;
constexpr int32_t kQuitMusicFadeMs = 400;
constexpr uint8_t kMedicine = 6, kBook = 7, kSeed = 8, kSkillItem = 9, kSwitchItem = 10;
constexpr uint8_t kTeleportSkill = 1, kEscapeSkill = 2, kSwitchSkill = 3;
constexpr uint8_t kScopeUser = 2, kScopeOneAlly = 3, kScopeAllAllies = 4;
// Bounds the number of commands and the list positions restored from unsigned values.
constexpr int32_t kMaxMenuRows = 100000;

// The medicine, book and seed values of an item record.
bool WholeParty(const TLcfItemItem& item) { return item.Field31 != 0; }
int32_t HpPercent(const TLcfItemItem& item) { return item.Field32; }
int32_t HpAmount(const TLcfItemItem& item) { return item.Field33; }
int32_t SpPercent(const TLcfItemItem& item) { return item.Field34; }
int32_t SpAmount(const TLcfItemItem& item) { return item.Field35; }
bool FallenOnly(const TLcfItemItem& item) { return item.Field38 != 0; }
int32_t SwitchOfItem(const TLcfItemItem& item) { return item.Field55; }
std::array<int32_t, 6> SeedValues(const TLcfItemItem& item) {
  return {item.Field41, item.Field42, item.Field43, item.Field44, item.Field45, item.Field46};
}
// An item casts its skill by its type or, whatever its type, through the InvokesSkill flag. The
// item code therefore asks this before it looks at Type.
bool CastsSkill(const TLcfItemItem& item) { return item.Type == kSkillItem || item.InvokesSkill != 0; }
// Skill records.
int32_t SwitchOfSkill(const TLcfSkillItem& skill) { return skill.Field13; }
int32_t AnimationOfSkill(const TLcfSkillItem& skill) { return skill.Field14; }
bool Reverses(const TLcfSkillItem& skill) { return skill.Field20 != 0; }
bool UsableOnField(const TLcfSkillItem& skill) { return skill.Field18 != 0; }

// max × percent ÷ 100 + amount, in 64 bits, saturated.
int32_t PercentPlus(int32_t max, int32_t percent, int32_t amount) {
  // Multiplies before it divides: 50 percent of 75 plus 10 is 3750 / 100 = 37, plus 10 = 47. The
  // wide type keeps the product from overflowing.
  return Saturate32(TWide{max} * percent / 100 + amount);
}

// A snapshot that UseItemOnTarget takes before and after a seed; equal arrays mean that the seed
// changed nothing and is not used up.
std::array<int32_t, 6> Bonuses(const TLcfgPlayerItem& hero) {
  return {hero.MaxHpBonus, hero.MaxSpBonus, hero.AttackBonus, hero.DefenseBonus, hero.SpiritBonus, hero.AgilityBonus};
}

}  // namespace

// ---- the command window

TLcfMenuCommandWindow::TLcfMenuCommandWindow(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), save_(save) {}

int32_t TLcfMenuCommandWindow::CommandCount() const {
  const TLcfSystem& system = DataBase().LcfSystem;
  // The stored count and the length of the list can differ, so the smaller one holds and CodeAt is
  // not asked for a command past the list. A negative count gives 0.
  const int64_t held = std::min<int64_t>(system.MenuCommandCount, static_cast<int64_t>(system.MenuCommands.size()));
  return static_cast<int32_t>(std::clamp<int64_t>(held, 0, kMaxMenuRows));
}

void TLcfMenuCommandWindow::Setup() {
  Columns = 1;
  // One row more than the commands, for quitting. Eight commands make 9 rows and a height of 16 x
  // 9 + 32 = 176 pixels; a longer list stops at the screen's height.
  const int64_t rows = int64_t{CommandCount()} + 1;
  TLcfWindow::Setup(0, 0, 88, static_cast<int32_t>(std::min<int64_t>(16 * rows + 32, TLcfScene::kHeight)), false);
  ItemCount = static_cast<int32_t>(rows);
  Refresh();
}

int32_t TLcfMenuCommandWindow::CodeAt(int32_t row) const {
  // The quit row has no entry in the database list. Enabled refuses its -1, which is why
  // UpdateCommands asks QuitRow first.
  if (QuitRow(row)) return -1;
  return DataBase().LcfSystem.GetMenuCommand(row);
}

bool TLcfMenuCommandWindow::Enabled(int32_t code) const {
  const int32_t members = save_.LcfgPartyInfo->MemberCount;
  switch (code) {
    case mcItem:
    case mcSkill:
    case mcEquipment:
    case mcStatus:
    case mcRow: return members > 0;
    case mcSave: return save_.LcfgSystem->SaveAllowed != 0;
    // Changing the order takes at least two members.
    case mcOrder: return members >= 2;
    case mcWaitMode: return true;
    // A code the menu does not know is refused here and left blank by DrawItem, so its row can be
    // reached but only buzzes.
    default: return false;
  }
}

void TLcfMenuCommandWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  const int32_t code = CodeAt(index);
  if (code == -1) {
    DrawText(x, y, false, kNormalColor, terms.Term112);
    return;
  }
  const std::string* text = nullptr;
  switch (code) {
    case mcItem: text = &terms.Term106; break;
    case mcSkill: text = &terms.Term107; break;
    case mcEquipment: text = &terms.Term108; break;
    case mcSave: text = &terms.Term110; break;
    case mcStatus: text = &terms.Term118; break;
    case mcRow: text = &terms.Term119; break;
    case mcOrder: text = &terms.Term120; break;
    // The label depends on the present setting, so UpdateCommands redraws the window after it has
    // switched the mode.
    case mcWaitMode: text = save_.LcfgSystem->Chunk140Flag != 0 ? &terms.Term121 : &terms.Term122; break;
    default: return;
  }
  DrawText(x, y, false, Enabled(code) ? kNormalColor : kDisabledColor, *text);
}

// ---- the scene

TLcfMenuScene::TLcfMenuScene(TSceneServices& services)
    : TLcfScene(services),
      CommandWindow(services, *services.SaveData),
      GoldWindow(services, [this] { return Party().Gold; }),
      PartyWindow(services, *services.SaveData),
      TargetWindow(services, *services.SaveData),
      ItemWindow(services, *services.SaveData),
      SkillWindow(services, *services.SaveData),
      TeleportWindow(services, *services.SaveData),
      EquipWindow(services, *services.SaveData, *this),
      EndWindow(services),
      StatusViewWindow(services, *services.SaveData, *this),
      SortWindow(services, *services.SaveData) {}

TLcfMenuScene::~TLcfMenuScene() = default;

TLcfgPartyInfo& TLcfMenuScene::Party() const { return *Save().LcfgPartyInfo; }

bool TLcfMenuScene::Pressed(TInputButton button) const {
  return (services_.Game.GameInput.Trigger & ButtonBit(button)) != 0;
}

void TLcfMenuScene::Sound(const TLcfSound& sound) { services_.System.PlaySound(sound); }
void TLcfMenuScene::Decision() { Sound(services_.System.GetDecisionSound()); }
void TLcfMenuScene::Cancel() { Sound(services_.System.GetCancelSound()); }
void TLcfMenuScene::Buzzer() { Sound(services_.System.GetBuzzerSound()); }

// Hides the windows and goes back to the main view. The chosen item, skill, hero and list
// positions are not touched.
void TLcfMenuScene::Reset() {
  TLcfScene::Reset();
  Started = 0;
  SubState = msMain;
  for (TLcfWindow* window :
       std::initializer_list<TLcfWindow*>{&CommandWindow, &GoldWindow, &PartyWindow, &TargetWindow, &ItemWindow,
                                          &SkillWindow, &TeleportWindow, &EquipWindow, &EndWindow,
                                          &StatusViewWindow, &SortWindow}) {
    window->Hide();
  }
}

void TLcfMenuScene::Start() {
  Reset();
  Screen().Clear();
  Display().Present();
  SubState = msMain;
  // Set after Reset, which clears it.
  Started = 1;
  CommandWindow.Setup();
  GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
  PartyWindow.Setup();
  CommandWindow.SetActive(true);
  // Back from the save scene: the cursor is on the first row, and the save scene's flag is cleared.
  if (Save().Hooks.LastSaveSetup().FromMenu) CommandWindow.SetIndex(0);
  Save().Hooks.SetupSave(TSaveSetup{.SaveMode = true, .FromMenu = false});
  FadeIn(kFadeStep);
}

void TLcfMenuScene::FillBackground() {
  Screen().FillRect(Rect(0, 0, kWidth, kHeight), services_.System.SystemGraphic->GetBackgroundColor());
}

// First half of a change of view. The caller then sets SubState, sets its window up and calls
// FadeIn; until then the screen stays dark, so the half-built view is not seen.
void TLcfMenuScene::EnterSubMode() {
  FadeOut(kFadeStep);
  FillBackground();
  Display().Present();
}

void TLcfMenuScene::ToMain() {
  FadeOut(kFadeStep);
  SubState = msMain;
  TargetWindow.Hide();
  // Set up again because the view just left may have changed the heroes' values or their order.
  PartyWindow.Setup();
  FadeIn(kFadeStep);
}

void TLcfMenuScene::LeaveToMap(double step) {
  FadeOut(step);
  Screen().Clear();
  Display().Present();
  // Reset clears Started, so the next visit goes through Start again. The screen is left dark, and
  // showing the map is up to the field scene or to ShowMapAfterTeleport.
  Reset();
  services_.System.SceneState = ssField;
}

void TLcfMenuScene::Update() {
  // The first frame only opens the menu; buttons are read from the next one on.
  if (!Started) {
    Start();
    return;
  }
  switch (SubState) {
    case msMain: UpdateMain(); break;
    case msItems: UpdateItems(); break;
    case msItemTarget: UpdateItemTarget(); break;
    case msSkills: UpdateSkills(); break;
    case msSkillTarget: UpdateSkillTarget(); break;
    case msTeleport: UpdateTeleport(); break;
    case msEquipment: UpdateEquipment(); break;
    case msQuit: UpdateQuit(); break;
    case msStatus: UpdateStatus(); break;
    case msOrder: UpdateOrder(); break;
    default: SubState = msMain; break;
  }
}

void TLcfMenuScene::Draw() {
  if (!Started) return;
  FillBackground();
  switch (SubState) {
    case msItems: ItemWindow.Draw(); break;
    case msItemTarget:
    case msSkillTarget: TargetWindow.Draw(); break;
    case msSkills: SkillWindow.Draw(); break;
    case msTeleport: TeleportWindow.Draw(); break;
    case msEquipment: EquipWindow.Draw(); break;
    case msQuit: EndWindow.Draw(); break;
    case msStatus:
      StatusViewWindow.Draw();
      GoldWindow.Draw();
      break;
    case msOrder: SortWindow.Draw(); break;
    default:
      CommandWindow.Draw();
      GoldWindow.Draw();
      PartyWindow.Draw();
      break;
  }
}

// ---- main

void TLcfMenuScene::UpdateMain() {
  CommandWindow.Update();
  PartyWindow.Update();
  GoldWindow.Update();
  // The command window is tested first: UpdatePartyChoice makes it active again and only hides the
  // cursor of the party window.
  if (CommandWindow.Active) {
    UpdateCommands();
  } else if (PartyWindow.Active) {
    UpdatePartyChoice();
  }
}

void TLcfMenuScene::UpdateCommands() {
  if (Pressed(ibCancel)) {
    Cancel();
    LeaveToMap();
    return;
  }
  if (!Pressed(ibDecision)) return;
  const int32_t row = CommandWindow.Index;
  // Comes before the Enabled test, which would refuse the quit row.
  if (CommandWindow.QuitRow(row)) {
    Decision();
    EnterSubMode();
    SubState = msQuit;
    EndWindow.Setup();
    FadeIn(kFadeStep);
    return;
  }
  const int32_t code = CommandWindow.CodeAt(row);
  if (!CommandWindow.Enabled(code)) {
    Buzzer();
    return;
  }
  Decision();
  switch (code) {
    case mcItem: EnterItems(false); break;
    case mcSave:
      // LeaveToMap sets the scene to the map, so the save scene must be written after it. Start
      // reads FromMenu when the player comes back and puts the cursor on the first row.
      LeaveToMap();
      Save().Hooks.SetupSave(TSaveSetup{.SaveMode = true, .FromMenu = true});
      services_.System.SceneState = ssSaveFile;
      break;
    case mcOrder:
      EnterSubMode();
      SubState = msOrder;
      SortWindow.Start();
      FadeIn(kFadeStep);
      break;
    case mcWaitMode: {
      uint8_t& wait = Save().LcfgSystem->Chunk140Flag;
      // A nonzero flag of any value goes to 0, so the setting is strictly 0 or 1 after the first
      // change.
      wait = wait != 0 ? 0 : 1;
      CommandWindow.Refresh();
      CommandWindow.DrawCell(CommandWindow.Index, true);
      break;
    }
    default:
      // The enabled commands left over need a hero. command_ remembers which one it was while the
      // party window takes the input.
      command_ = code;
      CommandWindow.SetActive(false);
      PartyWindow.SetIndex(0);
      PartyWindow.SetActive(true);
      break;
  }
}

void TLcfMenuScene::UpdatePartyChoice() {
  if (Pressed(ibDecision)) {
    TLcfgPlayerItem* hero = PartyWindow.HeroAt(PartyWindow.Index);
    // Only the skill command asks for a hero who can act; equipment, status and row also accept
    // one who cannot.
    if (!hero || (command_ == mcSkill && !hero->CanAct())) {
      Buzzer();
      return;
    }
    Decision();
    partyHeroId_ = hero->ID;
    PartyWindow.SetCursorVisible(false);
    // Handed back before the chosen view opens, so that ToMain later finds the command window in
    // charge.
    CommandWindow.SetActive(true);
    switch (command_) {
      case mcSkill: EnterSkills(hero->ID, false); break;
      case mcEquipment:
        EnterSubMode();
        SubState = msEquipment;
        EquipWindow.Setup(hero->ID);
        FadeIn(kFadeStep);
        break;
      case mcStatus:
        EnterSubMode();
        SubState = msStatus;
        StatusViewWindow.Setup(hero->ID);
        GoldWindow.SetupAndRefresh(0, 208, 124, 32, false);
        FadeIn(kFadeStep);
        break;
      case mcRow:
        ChangeRow(*hero);
        PartyWindow.Refresh();
        break;
      case mcOrder:
        EnterSubMode();
        SubState = msOrder;
        SortWindow.Start();
        FadeIn(kFadeStep);
        break;
      default: break;
    }
  } else if (Pressed(ibCancel)) {
    Cancel();
    PartyWindow.SetCursorVisible(false);
    CommandWindow.SetActive(true);
  }
}

// Row 0 is the front, and the last hero there may not leave it. With two in front, the first one
// chosen goes back; choosing the other then changes nothing. A hero in the back row can come
// forward at any time.
void TLcfMenuScene::ChangeRow(TLcfgPlayerItem& hero) {
  int32_t front = 0;
  for (int32_t i = 0; i < PartyWindow.ItemCount; ++i) {
    const TLcfgPlayerItem* member = PartyWindow.HeroAt(i);
    if (member && member->Row == 0) ++front;
  }
  const int32_t row = front > 1 ? (hero.Row == 0 ? 1 : 0) : 0;
  hero.Row = row;
  hero.BattleRow = row;
}

// ---- items

void TLcfMenuScene::EnterItems(bool restore) {
  EnterSubMode();
  SubState = msItems;
  ItemWindow.Setup(0);
  if (restore) {
    // Restores the place in the list, which may be shorter now that items have been used up. The
    // list has two items to a row: 7 items end in row (7 - 1) / 2 = 3, the highest top row
    // allowed. An empty list gives 0. Setup must come first, since it renews ItemCount.
    const auto top = static_cast<int32_t>(std::min<uint32_t>(ItemTopRow, kMaxMenuRows));
    ItemWindow.SetTopRow(std::min(top, std::max(0, (ItemWindow.ItemCount - 1) / 2)));
    ItemWindow.SetIndex(static_cast<int32_t>(std::min<uint32_t>(ItemCursor, kMaxMenuRows)));
    ItemWindow.DrawCell(ItemWindow.Index, true);
  }
  FadeIn(kFadeStep);
}

const TLcfItemItem* TLcfMenuScene::UsedItem() const {
  // Id 0 stands for no item. The id is unsigned, so one beyond the int32 range is refused before
  // the cast.
  return UsedItemId != 0 && UsedItemId <= 0x7FFFFFFF ? services_.Game.DataBase.LcfItem.Find(static_cast<int32_t>(UsedItemId))
                                                     : nullptr;
}

const TLcfSkillItem* TLcfMenuScene::UsedSkill() const {
  return UsedSkillId > 0 ? services_.Game.DataBase.LcfSkill.Find(UsedSkillId) : nullptr;
}

void TLcfMenuScene::UpdateItems() {
  ItemWindow.Update();
  if (Pressed(ibCancel)) {
    Cancel();
    ItemWindow.Hide();
    ToMain();
    return;
  }
  if (!Pressed(ibDecision)) return;
  const TLcfDataBase& db = services_.Game.DataBase;
  const int32_t itemId = ItemWindow.CurrentItemId();
  const TLcfItemItem* item = ItemWindow.CanSelect(itemId) ? db.LcfItem.Find(itemId) : nullptr;
  // An item casting a skill the database lacks is not usable (the lookup would raise).
  const TLcfSkillItem* skill = item && CastsSkill(*item) ? db.LcfSkill.Find(item->SkillID) : nullptr;
  if (!item || (CastsSkill(*item) && !skill) || !Party().ItemUsable(itemId)) {
    Buzzer();
    return;
  }
  // Set before the branches below, because the skill code reads it to learn that an item pays.
  UsedItemId = static_cast<uint32_t>(itemId);
  Decision();
  if (CastsSkill(*item)) {
    UsedSkillId = item->SkillID;
    // A normal skill needs a target first; the others act on the party or the map and start at
    // once.
    if (skill->IsNormal()) {
      EnterItemTarget();
    } else {
      UseFieldSkill();
    }
    return;
  }
  switch (item->Type) {
    case kMedicine:
    case kBook:
    case kSeed: EnterItemTarget(); break;
    case kSwitchItem:
      Party().UseItem(itemId);
      Save().LcfgSystem->SetSwitch(SwitchOfItem(*item), 1);
      // Comes after the switch is set and before the menu closes, so that the events already match
      // the new switch when the map appears.
      Save().Links().RefreshEventPages();
      LeaveToMap();
      break;
    default: break;
  }
}

void TLcfMenuScene::EnterItemTarget() {
  // Kept for EnterItems, which restores them on cancel. The floor of 0 matters because the fields
  // are unsigned: -1 would turn into 4294967295.
  ItemTopRow = static_cast<uint32_t>(std::max(0, ItemWindow.TopRow));
  ItemCursor = static_cast<uint32_t>(std::max(0, ItemWindow.Index));
  EnterSubMode();
  SubState = msItemTarget;
  ItemWindow.Hide();
  TargetWindow.Setup();
  const TLcfItemItem* item = UsedItem();
  const TLcfSkillItem* skill = item && CastsSkill(*item) ? UsedSkill() : nullptr;
  if (skill) {
    PlaceTargetCursor(*skill, true);
  } else if (item && item->Type == kMedicine && WholeParty(*item)) {
    TargetWindow.CoverAll();
  } else {
    TargetWindow.SetActive(true);
  }
  DrawItemHeader();
  FadeIn(kFadeStep);
}

// A skill for all allies covers the whole party, and one for the user fixes the cursor on that
// hero's row. Otherwise, also when no user is found, the cursor moves freely. The cursor does not
// decide who is affected by the first two kinds: UseSkillOnTarget goes by Scope.
void TLcfMenuScene::PlaceTargetCursor(const TLcfSkillItem& skill, bool throughItem) {
  if (skill.Scope == kScopeAllAllies) {
    TargetWindow.CoverAll();
    return;
  }
  if (skill.Scope == kScopeUser) {
    const TLcfgPlayerItem* user = nullptr;
    if (throughItem) {
      if (const TLcfItemItem* item = UsedItem()) user = StrongestUser(*item);
    } else {
      user = ChosenHero();
    }
    const TLcfgPartyInfo& party = Party();
    for (int32_t i = 0; user && i < party.MemberCount; ++i) {
      if (party.GetMemberId(i) == user->ID) {
        TargetWindow.FixOn(i);
        return;
      }
    }
  }
  TargetWindow.SetActive(true);
}

void TLcfMenuScene::DrawItemHeader() {
  const TLcfItemItem* item = UsedItem();
  TLcfWindow& name = TargetWindow.NameHeader;
  TLcfWindow& count = TargetWindow.CountHeader;
  name.Refresh();
  count.Refresh();
  name.DrawText(8, 8, true, TLcfWindow::kNormalColor, item ? item->Name : std::string());
  count.DrawText(8, 8, true, TLcfWindow::kSystemColor, services_.Game.DataBase.LcfVocabulary.Term92);
  // The item comes from the database and not from the party's stock, so after the last one is used
  // the header keeps its name and shows 0, and a further try buzzes.
  count.DrawText(116, 8, true, TLcfWindow::kNormalColor,
                 MenuNumber("%2" PRId64, item ? Party().ItemCount(item->ID) : 0));
}

void TLcfMenuScene::UpdateItemTarget() {
  TargetWindow.Update();
  if (Pressed(ibDecision)) {
    UseItemOnTarget();
  } else if (Pressed(ibCancel)) {
    Cancel();
    EnterItems(true);
  }
}

bool TLcfMenuScene::MayUseItem(const TLcfItemItem& item, const TLcfgPlayerItem& hero) const {
  return HeroMayUseItem(item, services_.Game.DataBase.LcfSystem, hero.ID, hero.GetClassId());
}

// The user of a skill cast by an item: the member of the highest level among those who may use the
// item and can act. On equal levels the earlier member stays, since only a higher level replaces
// it. Null when nobody qualifies, and the use then fails with a buzzer.
TLcfgPlayerItem* TLcfMenuScene::StrongestUser(const TLcfItemItem& item) const {
  TLcfgPlayerItem* best = nullptr;
  for (int32_t i = 0; i < Party().MemberCount; ++i) {
    TLcfgPlayerItem* hero = Save().LcfgPlayer->Find(Party().GetMemberId(i));
    if (!hero || !MayUseItem(item, *hero) || !hero->CanAct()) continue;
    if (!best || hero->Level > best->Level) best = hero;
  }
  return best;
}

TLcfgPlayerItem* TLcfMenuScene::ChosenHero() const {
  // Membership is checked at each call, so a hero who is no longer in the party is not used.
  return Party().IsMember(partyHeroId_) ? Save().LcfgPlayer->Find(partyHeroId_) : nullptr;
}

void TLcfMenuScene::UseItemOnTarget() {
  const TLcfItemItem* item = UsedItem();
  if (!item || Party().ItemCount(item->ID) <= 0) {
    Buzzer();
    return;
  }
  // Skill items have their own payment and header update in UseSkillOnTarget, so nothing below may
  // run for them.
  if (CastsSkill(*item)) {
    UseSkillOnTarget();
    return;
  }
  TLcfgPlayerItem* target = TargetWindow.HeroAt(TargetWindow.Index);
  bool changed = false;
  switch (item->Type) {
    case kMedicine:
      if (WholeParty(*item)) {
        // ApplyMedicine stands to the left of the ||, so each member is treated even after an
        // earlier one has changed.
        for (int32_t i = 0; i < TargetWindow.ItemCount; ++i) {
          if (TLcfgPlayerItem* member = TargetWindow.HeroAt(i)) changed = ApplyMedicine(*item, *member) || changed;
        }
      } else if (target) {
        changed = ApplyMedicine(*item, *target);
      }
      break;
    case kBook:
      // A skill the database lacks teaches nothing.
      if (target && MayUseItem(*item, *target) && target->Hp > 0 && !target->HasSkill(item->SkillID) &&
          services_.Game.DataBase.LcfSkill.Find(item->SkillID)) {
        changed = target->LearnSkill(item->SkillID);
      }
      break;
    case kSeed:
      if (target && MayUseItem(*item, *target) && target->Hp > 0) {
        const std::array<int32_t, 6> before = Bonuses(*target);
        const std::array<int32_t, 6> values = SeedValues(*item);
        for (int32_t stat = 0; stat < 6; ++stat) target->ChangeStatBonus(stat, values[static_cast<size_t>(stat)]);
        changed = Bonuses(*target) != before;
      }
      break;
    default: break;
  }
  // An item without effect is not used up, and the view stays open for another target.
  if (!changed) {
    Buzzer();
    return;
  }
  Sound(services_.System.GetItemUseSound());
  Party().UseItem(item->ID);
  DrawItemHeader();
  TargetWindow.Refresh();
  TargetWindow.DrawCell(TargetWindow.Index, true);
}

// Returns whether anything changed, which decides if the item is used up. HP and SP come first,
// then the conditions, then the healing that a revived target still has to get.
bool TLcfMenuScene::ApplyMedicine(const TLcfItemItem& item, TLcfgPlayerItem& target) {
  if (!MayUseItem(item, target)) return false;
  if (FallenOnly(item) && target.Hp != 0) return false;
  // Noted before the conditions are removed, since removing one can bring the target back to life.
  const bool wasDead = target.Hp == 0;
  bool changed = false;
  const int32_t hp = PercentPlus(target.GetMaxHp(), HpPercent(item), HpAmount(item));
  if ((HpPercent(item) > 0 || HpAmount(item) > 0) && hp > 0) changed = target.Heal(hp) > 0 || changed;
  const int32_t sp = PercentPlus(target.GetMaxSp(), SpPercent(item), SpAmount(item));
  if ((SpPercent(item) > 0 || SpAmount(item) > 0) && sp > 0) changed = target.GainSp(sp) > 0 || changed;
  const int32_t conditions = services_.Game.DataBase.LcfStatus.Count();
  for (int32_t i = 0; i < conditions; ++i) {
    const int32_t id = services_.Game.DataBase.LcfStatus.Items(i)->ID;
    if (!item.GetConditionFlag(id) || target.GetCondition(id) == 0) continue;
    target.RemoveCondition(id);
    // Counts as a change only if the condition reads as gone afterwards.
    changed = changed || target.GetCondition(id) == 0;
  }
  // The first Heal was made while the target was still at 0 HP. Once removing a condition has
  // revived it, it is healed again by one point less than the medicine gives: 47 gives 46, and 1
  // gives nothing more.
  if (wasDead && target.Hp > 0) {
    const int32_t revival = std::max(0, Saturate32(TWide{hp} - 1));
    if (revival > 0) target.Heal(revival);
  }
  return changed;
}

// ---- skills

void TLcfMenuScene::EnterSkills(int32_t heroId, bool restore) {
  EnterSubMode();
  SubState = msSkills;
  SkillWindow.Setup(heroId, 0);
  if (restore) {
    // Same limits as in EnterItems; the hero's list must be set up before its last row is known.
    const auto top = static_cast<int32_t>(std::min<uint32_t>(SkillTopRow, kMaxMenuRows));
    SkillWindow.SetTopRow(std::min(top, std::max(0, (SkillWindow.ItemCount - 1) / 2)));
    SkillWindow.SetIndex(static_cast<int32_t>(std::min<uint32_t>(SkillCursor, kMaxMenuRows)));
    SkillWindow.DrawCell(SkillWindow.Index, true);
  }
  FadeIn(kFadeStep);
}

void TLcfMenuScene::UpdateSkills() {
  SkillWindow.Update();
  if (Pressed(ibCancel)) {
    Cancel();
    SkillWindow.Hide();
    ToMain();
    return;
  }
  if (!Pressed(ibDecision)) return;
  const TLcfSkillItem* skill = SkillWindow.CurrentSkill();
  const TLcfgPlayerItem* hero = ChosenHero();
  // The list also shows skills that cannot be used now; choosing one of them only buzzes.
  if (!skill || !hero || !hero->CanUseSkill(skill->ID)) {
    Buzzer();
    return;
  }
  // Clears what an earlier item left behind, or the skill would be paid with that item.
  UsedItemId = 0;
  UsedSkillId = skill->ID;
  Decision();
  UseFieldSkill();
}

// Starts a skill chosen in the skill list or cast by an item. Switch, escape and teleport skills
// are checked here once more, since an item does not pass through the hero's own skill check; the
// rest go on to choose a target.
void TLcfMenuScene::UseFieldSkill() {
  const TLcfSkillItem* skill = UsedSkill();
  if (!skill) {
    Buzzer();
    return;
  }
  // What the usability check asks of the field skills, also for a skill cast by an item.
  const bool usable = skill->Type == kSwitchSkill ? UsableOnField(*skill) : Party().FieldSkillUsable(*skill);
  if (!skill->IsNormal() && !usable) {
    Buzzer();
    return;
  }
  switch (skill->Type) {
    case kTeleportSkill:
      // Cancelling the teleport view returns to the list the skill came from, so both positions
      // may be needed. The item list's position is taken only while that window is visible, which
      // keeps the stored one otherwise.
      SkillTopRow = static_cast<uint32_t>(std::max(0, SkillWindow.TopRow));
      SkillCursor = static_cast<uint32_t>(std::max(0, SkillWindow.Index));
      if (ItemWindow.IsVisible()) {
        ItemTopRow = static_cast<uint32_t>(std::max(0, ItemWindow.TopRow));
        ItemCursor = static_cast<uint32_t>(std::max(0, ItemWindow.Index));
      }
      EnterSubMode();
      SkillWindow.Hide();
      ItemWindow.Hide();
      SubState = msTeleport;
      TeleportWindow.Setup();
      FadeIn(kFadeStep);
      break;
    case kEscapeSkill:
      PaySkill(true);
      // The party is moved after the fade-out, so the jump itself is not seen, and the events of
      // the new place run before the map fades in.
      LeaveToMapSlow();
      if (TLcfgTeleportItem* escape = Save().LcfgTeleport->GetEscapePoint()) escape->TeleportParty();
      ShowMapAfterTeleport();
      break;
    case kSwitchSkill:
      PaySkill(true);
      Save().LcfgSystem->SetSwitch(SwitchOfSkill(*skill), 1);
      Save().Links().RefreshEventPages();
      LeaveToMap();
      break;
    default:
      EnterSkillTarget();
      break;
  }
}

void TLcfMenuScene::EnterSkillTarget() {
  SkillTopRow = static_cast<uint32_t>(std::max(0, SkillWindow.TopRow));
  SkillCursor = static_cast<uint32_t>(std::max(0, SkillWindow.Index));
  EnterSubMode();
  SubState = msSkillTarget;
  SkillWindow.Hide();
  TargetWindow.Setup();
  if (const TLcfSkillItem* skill = UsedSkill()) PlaceTargetCursor(*skill, false);
  DrawSkillHeader();
  FadeIn(kFadeStep);
}

void TLcfMenuScene::DrawSkillHeader() {
  const TLcfSkillItem* skill = UsedSkill();
  const TLcfgPlayerItem* hero = ChosenHero();
  TLcfWindow& name = TargetWindow.NameHeader;
  TLcfWindow& cost = TargetWindow.CountHeader;
  name.Refresh();
  cost.Refresh();
  name.DrawText(8, 8, true, TLcfWindow::kNormalColor, skill ? skill->Name : std::string());
  cost.DrawText(8, 8, true, TLcfWindow::kSystemColor, services_.Game.DataBase.LcfVocabulary.Term131);
  // What is charged, by the cost rule of the usability check.
  if (skill && hero) cost.DrawText(110, 8, true, TLcfWindow::kNormalColor, MenuNumber("%3" PRId64, hero->GetSkillSpCost(*skill)));
}

void TLcfMenuScene::UpdateSkillTarget() {
  TargetWindow.Update();
  if (Pressed(ibDecision)) {
    UseSkillOnTarget();
  } else if (Pressed(ibCancel)) {
    Cancel();
    EnterSkills(partyHeroId_, true);
  }
}

// Charges for a skill that acts without a target: one piece of the item that cast it or, without
// an item, the hero's SP. Skills with a target are charged in UseSkillOnTarget, once they have had
// an effect.
void TLcfMenuScene::PaySkill(bool withSound) {
  const TLcfSkillItem* skill = UsedSkill();
  if (!skill) return;
  if (withSound) Sound(skill->Sound);
  if (UsedItemId != 0) {
    Party().UseItem(static_cast<int32_t>(UsedItemId));
  } else if (TLcfgPlayerItem* hero = ChosenHero()) {
    hero->LoseSp(hero->GetSkillSpCost(*skill));
  }
}

void TLcfMenuScene::UseSkillOnTarget() {
  const TLcfSkillItem* skill = UsedSkill();
  const bool throughItem = UsedItemId != 0;
  TLcfgPlayerItem* user = nullptr;
  if (throughItem) {
    const TLcfItemItem* item = UsedItem();
    // The stock is checked on each use, because the view stays open after the last item is gone.
    // Without a user nothing changes and the buzzer sounds.
    if (item && Party().ItemCount(item->ID) > 0) user = StrongestUser(*item);
  } else {
    user = ChosenHero();
    // Asked again on each use: after a few casts in the same view the SP may no longer be enough.
    if (user && skill && !user->CanUseSkill(skill->ID)) {
      Buzzer();
      return;
    }
  }
  bool changed = false;
  if (user && skill) {
    switch (skill->Scope) {
      // Acts on the user wherever the cursor stands.
      case kScopeUser: changed = ApplyMenuSkill(*skill, *user, *user); break;
      case kScopeOneAlly:
        if (TLcfgPlayerItem* target = TargetWindow.HeroAt(TargetWindow.Index)) {
          changed = ApplyMenuSkill(*skill, *user, *target);
        }
        break;
      case kScopeAllAllies:
        for (int32_t i = 0; i < TargetWindow.ItemCount; ++i) {
          if (TLcfgPlayerItem* member = TargetWindow.HeroAt(i)) changed = ApplyMenuSkill(*skill, *user, *member) || changed;
        }
        break;
      default: break;
    }
  }
  // Also catches a missing user or skill, so the code below can use both pointers without a test.
  if (!changed) {
    Buzzer();
    return;
  }
  // The menu does not play the animation itself, only its first sound: timings named "(OFF)" are
  // passed over and the loop ends at the first other one.
  if (const TLcfAnimationItem* animation = services_.Game.DataBase.LcfAnimation.Find(AnimationOfSkill(*skill))) {
    for (int32_t i = 0; i < animation->Timings.Count(); ++i) {
      const TLcfSound& sound = animation->Timings.Items(i)->Sound;
      if (sound.Name != "(OFF)") {
        Sound(sound);
        break;
      }
    }
  }
  if (throughItem) {
    Party().UseItem(static_cast<int32_t>(UsedItemId));
    DrawItemHeader();
  } else {
    user->LoseSp(user->GetSkillSpCost(*skill));
    DrawSkillHeader();
  }
  TargetWindow.Refresh();
  TargetWindow.DrawCell(TargetWindow.Index, true);
}

bool TLcfMenuScene::ApplyMenuSkill(const TLcfSkillItem& skill, TLcfgPlayerItem& user, TLcfgPlayerItem& target) {
  // Computed once, before anything is healed, so HP, SP and revival all work from the same number.
  const int32_t effect = user.ComputeSkillEffect(skill.ID, target);
  const bool wasDead = target.Hp == 0;
  bool changed = false;
  if (skill.AffectHp != 0 && effect > 0) changed = target.Heal(effect) > 0 || changed;
  if (skill.AffectSp != 0 && effect > 0) changed = target.GainSp(effect) > 0 || changed;
  bool revived = false;
  const TLcfStatus& conditions = services_.Game.DataBase.LcfStatus;
  for (int32_t i = 0; i < conditions.Count(); ++i) {
    const int32_t id = conditions.Items(i)->ID;
    if (!skill.GetConditionFlag(id)) continue;
    // A normal skill removes the conditions it names; a reversing one inflicts those that the
    // target does not have yet.
    if (!Reverses(skill)) {
      if (target.GetCondition(id) == 0) continue;
      target.RemoveCondition(id);
      changed = changed || target.GetCondition(id) == 0;
      // The revived flag lets this healing happen once, even when the skill removes several
      // conditions.
      if (wasDead && !revived && target.Hp > 0) {
        revived = true;
        // For a skill that affects HP the effect is a number of points: 60 gives 59. For any other
        // it is a percentage of the maximum: 30 with 200 max HP gives 6000 / 100 - 1 = 59. A
        // result below zero becomes 0.
        const TWide heal = skill.AffectHp != 0 ? TWide{effect} - 1 : TWide{effect} * target.GetMaxHp() / 100 - 1;
        const int32_t amount = Saturate32(std::max<TWide>(0, heal));
        if (amount > 0) target.Heal(amount);
      }
    } else if (target.GetCondition(id) == 0) {
      target.AddCondition(id);
      changed = true;
    }
  }
  return changed;
}

// ---- teleport, equipment, quit, status, order

void TLcfMenuScene::TeleportTo(int32_t index) {
  if (TLcfgTeleportItem* target = Save().LcfgTeleport->GetItem(index)) target->TeleportParty();
}

void TLcfMenuScene::ShowMapAfterTeleport() {
  // When the hook is empty or holds another kind of scene, nothing is shown here. Otherwise the
  // events run once before the fade, so that they already stand as they should when the map
  // becomes visible.
  if (auto* field = dynamic_cast<TLcfFieldScene*>(Save().Hooks.FieldScene)) {
    field->RefreshEvents();
    field->FadeIn(kArrivalFadeStep);
  }
}

void TLcfMenuScene::UpdateTeleport() {
  TeleportWindow.Update();
  if (Pressed(ibDecision)) {
    const TLcfSkillItem* skill = UsedSkill();
    // The window counts its rows from 0 and GetItem from 1, so the top row is item 1.
    const int32_t index = TeleportWindow.Index + 1;
    if (!skill || TeleportWindow.ItemCount <= 0 || !Save().LcfgTeleport->GetItem(index)) {
      Buzzer();
      return;
    }
    // Played here, which is why PaySkill is told to stay silent.
    Sound(skill->Sound);
    PaySkill(false);
    LeaveToMapSlow();
    TeleportTo(index);
    ShowMapAfterTeleport();
  } else if (Pressed(ibCancel)) {
    Cancel();
    TeleportWindow.Hide();
    if (UsedItemId != 0) {
      EnterItems(true);
    } else {
      EnterSkills(partyHeroId_, true);
    }
  }
}

void TLcfMenuScene::UpdateEquipment() {
  EquipWindow.Update();
  // The equipment window handles its own buttons and hides itself when it is done; being hidden is
  // the sign to go back.
  if (!EquipWindow.IsVisible()) ToMain();
}

void TLcfMenuScene::UpdateQuit() {
  EndWindow.Update();
  if (Pressed(ibDecision)) {
    Decision();
    if (EndWindow.Index == 0) {
      services_.System.FadeOutMusic(kQuitMusicFadeMs);
      LeaveToMapSlow();
      // Raises the reset request and does not return, so the lines below serve only the other
      // answer.
      Display().Reset();
    }
    EndWindow.Hide();
    ToMain();
  } else if (Pressed(ibCancel)) {
    Cancel();
    EndWindow.Hide();
    ToMain();
  }
}

void TLcfMenuScene::UpdateStatus() {
  StatusViewWindow.Update();
  GoldWindow.Update();
  if (Pressed(ibCancel)) {
    Cancel();
    StatusViewWindow.Hide();
    // The status view made this window 124 pixels wide; it gets its 88 back before the main view
    // is drawn.
    GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
    ToMain();
  }
}

void TLcfMenuScene::UpdateOrder() {
  SortWindow.Update();
  // No button is read here: the sort window reports its end through Done, and the main view then
  // shows the party anew.
  if (SortWindow.Done) {
    PartyWindow.Hide();
    SortWindow.Hide();
    ToMain();
  }
}

}  // namespace kestrel
