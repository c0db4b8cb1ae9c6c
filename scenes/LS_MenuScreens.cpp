/*
 * Runs the menu's equipment and status screens, each an owner window with part windows that read
 * the shown hero through the owner's HeroId. HeroId must therefore be set before a part is set up
 * or refreshed. On the equipment screen the focus passes between the slot list and the item list.
 * While the item list has it, gear is tried on for the stats column, and the snapshot in
 * SavedEquipment is put back on both ways out. Left and right swap the hero in both screens behind
 * a fade of the scene.
 */
#include "scenes/LS_MenuScreens.h"

#include <algorithm>
#include <cinttypes>

#include "database/LD_Job.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "scenes/LS_MenuWindows.h"

namespace kestrel {

namespace {

constexpr double kFadeStep = 20;
constexpr int32_t kRaisedColor = 2;
constexpr int32_t kLoweredColor = 3;

// Picks the colour by comparison with the old value: 50 against 42 gives kRaisedColor, 42 against
// 50 kLoweredColor, and equal values the normal colour.
int32_t CompareColor(int32_t now, int32_t before) {
  if (now > before) return kRaisedColor;
  if (now < before) return kLoweredColor;
  return TLcfWindow::kNormalColor;
}

// An id of 0 or below counts as no item, and an id the database doesn't hold gives an empty name
// too, so callers can draw the result unchecked.
std::string ItemName(const TLcfDataBase& dataBase, int32_t itemId) {
  const TLcfItemItem* item = itemId > 0 ? dataBase.LcfItem.Find(itemId) : nullptr;
  return item ? item->Name : std::string();
}

}  // namespace

// Slot 1 takes the same word as slot 0 when the hero has TwoWeapons set. Any slot outside 0 to 3
// falls to the last word. The result refers into the database's vocabulary and isn't a copy.
const std::string& EquipSlotWord(const TLcfDataBase& dataBase, const TLcfgPlayerItem& hero, int32_t slot) {
  const TLcfVocabulary& terms = dataBase.LcfVocabulary;
  switch (slot) {
    case 0: return terms.Term136;
    case 1: return hero.TwoWeapons != 0 ? terms.Term136 : terms.Term137;
    case 2: return terms.Term138;
    case 3: return terms.Term139;
    default: return terms.Term140;
  }
}

// Walks the party in member order and wraps at both ends. A hero who isn't in the party, or an
// empty party, gives heroId back unchanged.
int32_t NextMemberId(const TLcfgSaveData& save, int32_t heroId, int32_t step) {
  const TLcfgPartyInfo& party = *save.LcfgPartyInfo;
  const int32_t count = party.MemberCount;
  for (int32_t i = 0; i < count; ++i) {
    // In C++ the remainder of a negative number is negative, hence the added count: with 3
    // members, i = 0 and step = -1, -1 % 3 is -1, plus 3 is 2, the last member.
    if (party.GetMemberId(i) == heroId) return party.GetMemberId(((i + step) % count + count) % count);
  }
  return heroId;
}

// ---- stats part

TLcfEquipSubWindow1::TLcfEquipSubWindow1(TSceneServices& services, TLcfEquipWindow& owner)
    : TLcfWindow(services), owner_(owner) {}

void TLcfEquipSubWindow1::Setup() {
  TLcfWindow::Setup(0, 32, 124, 96, false);
  Refresh();
}

// Takes the stats as they are now into Before, the base that DrawPreview compares with. Call it
// only while the hero wears the real equipment, otherwise the trial gear becomes the base and the
// colours lose their meaning.
void TLcfEquipSubWindow1::Refresh() {
  TLcfWindow::Refresh();
  const TLcfgPlayerItem& hero = owner_.Hero();
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  DrawText(8, 8, true, kNormalColor, hero.GetName());
  const std::string* words[] = {&terms.Term132, &terms.Term133, &terms.Term134, &terms.Term135};
  Before = CurrentStats(hero);
  const int32_t values[] = {Before.Attack, Before.Defense, Before.Spirit, Before.Agility};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t y = 24 + 16 * i;
    DrawText(8, y, true, kSystemColor, *words[i]);
    DrawText(56, y, true, kNormalColor, MenuNumber("%4" PRId64, values[i]));
    DrawText(80, y, true, kSystemColor, "->");
  }
  // The right-hand column is drawn only while the item list has the focus; when the slots have it,
  // the arrows stand alone.
  if (owner_.Active) DrawPreview();
}

// Draws the hero's stats of this moment, so the caller must have put the trial gear on already.
// Before is left alone here.
void TLcfEquipSubWindow1::DrawPreview() {
  const TRect area = Rect(98, 24, Width, 24 + 16 * 4);
  // This runs again at each move of the cursor without a full Refresh, so the old numbers are
  // cleared before the new ones are drawn.
  ContentsSheet.FillRect(area, 0);
  FrameSheet.Draw(area.Left, area.Top, area, BackSheet);
  const TEquipStats now = CurrentStats(owner_.Hero());
  const int32_t values[] = {now.Attack, now.Defense, now.Spirit, now.Agility};
  const int32_t before[] = {Before.Attack, Before.Defense, Before.Spirit, Before.Agility};
  for (int32_t i = 0; i < 4; ++i) {
    DrawText(92, 24 + 16 * i, true, CompareColor(values[i], before[i]), MenuNumber("%4" PRId64, values[i]));
  }
}

// ---- slots part

TLcfEquipSubWindow2::TLcfEquipSubWindow2(TSceneServices& services, TLcfEquipWindow& owner)
    : TLcfWindow(services), owner_(owner) {}

void TLcfEquipSubWindow2::Setup() {
  Columns = 1;
  TLcfWindow::Setup(124, 32, 196, 96, false);
  ItemCount = kEquipmentSlots;
  // The cursor starts on the owner's CurrentSlot, so the owner must set that before calling this.
  Index = std::clamp(owner_.CurrentSlot, 0, kEquipmentSlots - 1);
  SetActive(true);
  Refresh();
}

void TLcfEquipSubWindow2::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfgPlayerItem& hero = owner_.Hero();
  DrawText(x, y, false, kSystemColor, EquipSlotWord(DataBase(), hero, index));
  DrawText(x + 60, y, false, kNormalColor, ItemName(DataBase(), hero.GetEquipment(index)));
}

// ---- the equipment screen

TLcfEquipWindow::TLcfEquipWindow(TSceneServices& services, TLcfgSaveData& save, TLcfScene& scene)
    : TLcfWindow(services), Help(services), Stats(services, *this), Slots(services, *this), save_(save), scene_(scene) {}

TLcfEquipWindow::~TLcfEquipWindow() = default;

// There is no null check: HeroId must name an existing hero before anything here draws or updates.
TLcfgPlayerItem& TLcfEquipWindow::Hero() const { return *save_.LcfgPlayer->GetHero(HeroId); }

bool TLcfEquipWindow::Pressed(TInputButton button) const { return (Input().Trigger & ButtonBit(button)) != 0; }

bool TLcfEquipWindow::Fixed() const { return Hero().LockEquipment != 0; }

// HeroId and CurrentSlot are set before the parts, because Stats and Slots read them while they
// set themselves up.
void TLcfEquipWindow::Setup(int32_t heroId) {
  LastPreviewRow = -1;
  HeroId = heroId;
  Columns = 2;
  CurrentSlot = 0;
  Help.Setup(0, 0, 320, 32, false);
  Stats.Setup();
  Slots.Setup();
  TLcfWindow::Setup(0, 128, 320, 112, false);
  Refresh();
  UpdateHelp();
}

// Rebuilds the list for CurrentSlot with the cursor back at the top. A hero with fixed equipment
// gets an empty list.
void TLcfEquipWindow::Refresh() {
  Index = 0;
  TopRow = 0;
  ItemCount = Fixed() ? 0 : Hero().CountEquipChoices(CurrentSlot);
  TLcfWindow::Refresh();
}

// Gives 0, meaning no item, when the list is empty or the cursor lies outside it.
int32_t TLcfEquipWindow::CurrentChoice() const {
  return Index >= 0 && Index < ItemCount ? Hero().GetEquipChoice(CurrentSlot, Index) : 0;
}

void TLcfEquipWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const int32_t itemId = Hero().GetEquipChoice(CurrentSlot, index);
  // An entry without an item keeps its cell but shows nothing in it.
  if (itemId <= 0) return;
  DrawText(x, y, false, kNormalColor, ItemName(DataBase(), itemId));
  DrawText(x + 120, y, false, kNormalColor,
           MenuNumber(": %2" PRId64, save_.LcfgPartyInfo->ItemCount(itemId)));
}

// Describes the worn item while the slots have the focus, and the item under the list cursor
// otherwise. The text is emptied when there is no item.
void TLcfEquipWindow::UpdateHelp() {
  const int32_t itemId = Slots.Active ? Hero().GetEquipment(CurrentSlot) : CurrentChoice();
  const TLcfItemItem* item = itemId > 0 ? DataBase().LcfItem.Find(itemId) : nullptr;
  Help.SetText(item ? item->Description : std::string());
}

// Call this after the hero's equipment is final: Stats.Refresh takes its new base from it. The
// item list goes back to row 0, so a choice still needed must be read beforehand.
void TLcfEquipWindow::RefreshAll() {
  Slots.Refresh();
  Slots.DrawCell(Slots.Index, true);
  Stats.Refresh();
  Refresh();
  UpdateHelp();
}

void TLcfEquipWindow::ShowPreview() {
  // The preview object has to stay in scope until Stats.DrawPreview has run, as that reads the
  // stats from the hero himself.
  TEquipPreview preview(Hero());
  preview.Show(CurrentSlot, CurrentChoice());
  // Remembering the row lets UpdateList redraw only when the cursor has moved, not in every frame.
  LastPreviewRow = Index;
  Stats.DrawPreview();
}

// The parts and the list move their cursors first, so the key handling below sees this frame's
// Index. Only one of the two handlers runs per frame, so the press that opens the item list can't
// also choose an item in it.
void TLcfEquipWindow::Update() {
  Help.Update();
  Stats.Update();
  Slots.Update();
  TLcfWindow::Update();
  if (!IsVisible()) return;
  if (Slots.Active) {
    UpdateSlots();
  } else if (Active) {
    UpdateList();
  }
  // Cancel in UpdateSlots may just have hidden the screen, so visibility is tested a second time.
  if (IsVisible()) UpdateHelp();
}

void TLcfEquipWindow::UpdateSlots() {
  TLcfgSystem& system = System();
  // The item list follows the slot cursor before the keys are read, so a decision in the same
  // frame works on the slot now selected.
  if (Slots.Index != CurrentSlot) {
    CurrentSlot = Slots.Index;
    Refresh();
  }
  if (Pressed(ibDecision)) {
    TLcfgPlayerItem& hero = Hero();
    const TLcfItemItem* worn = DataBase().LcfItem.Find(hero.GetEquipment(CurrentSlot));
    // The buzzer sounds for a hero with fixed equipment, for a worn item whose Field29 is set, and
    // for a hero whose EquipmentLocked holds. An empty slot leaves worn null, which doesn't block
    // the change.
    if (Fixed() || (worn && worn->Field29 != 0) || hero.EquipmentLocked()) {
      system.PlaySound(system.GetBuzzerSound());
      return;
    }
    system.PlaySound(system.GetDecisionSound());
    // The snapshot must be taken before the first ShowPreview, since both exits of UpdateList
    // restore from it.
    SavedEquipment = hero.Equipment;
    LastPreviewRow = -1;
    Slots.SetActive(false);
    SetActive(true);
    Stats.Refresh();
    ShowPreview();
  } else if (Pressed(ibCancel)) {
    system.PlaySound(system.GetCancelSound());
    Hide();
  } else if ((Pressed(ibLeft) || Pressed(ibRight)) && save_.LcfgPartyInfo->MemberCount >= 2) {
    // The fade runs frames that latch the input anew: the key is read before it.
    const int32_t step = Pressed(ibRight) ? 1 : -1;
    system.PlaySound(system.GetCursorSound());
    scene_.FadeOut(kFadeStep);
    // The hero changes while the screen is faded out, so the redraw isn't seen. CurrentSlot is
    // kept, so the next hero opens on the same slot.
    HeroId = NextMemberId(save_, HeroId, step);
    RefreshAll();
    scene_.FadeIn(kFadeStep);
  }
}

void TLcfEquipWindow::UpdateList() {
  TLcfgSystem& system = System();
  if (Pressed(ibDecision)) {
    system.PlaySound(system.GetDecisionSound());
    // Read before RefreshAll, which sets Index to 0 and would turn any choice into the first row.
    const int32_t choice = CurrentChoice();
    SetActive(false);
    SetCursorVisible(false);
    Slots.SetActive(true);
    LastPreviewRow = -1;
    // The real equipment goes back on first, so that Equip starts from it and not from the gear
    // being tried on.
    Hero().Equipment = SavedEquipment;
    Hero().Equip(CurrentSlot, choice);
    RefreshAll();
  } else if (Pressed(ibCancel)) {
    system.PlaySound(system.GetCancelSound());
    SetActive(false);
    SetCursorVisible(false);
    Slots.SetActive(true);
    LastPreviewRow = -1;
    // Cancelling drops the trial gear; RefreshAll then draws from the restored equipment.
    Hero().Equipment = SavedEquipment;
    RefreshAll();
  } else if (Index != LastPreviewRow) {
    ShowPreview();
  }
}

void TLcfEquipWindow::Draw() {
  Help.Draw();
  Stats.Draw();
  Slots.Draw();
  TLcfWindow::Draw();
}

void TLcfEquipWindow::Hide() {
  LastPreviewRow = -1;
  Help.Hide();
  Stats.Hide();
  Slots.Hide();
  TLcfWindow::Hide();
}

// ---- status screen

TLcfStatusViewHpWindow::TLcfStatusViewHpWindow(TSceneServices& services, TLcfStatusViewWindow& owner)
    : TLcfWindow(services), owner_(owner) {}

// The values are drawn once, here; a change of hero shows only because the owner calls Setup
// again.
void TLcfStatusViewHpWindow::Setup() {
  TLcfWindow::Setup(124, 0, 196, 64, false);
  const TLcfgPlayerItem& hero = owner_.Hero();
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  DrawText(8, 8, true, kSystemColor, terms.Term124);
  DrawText(8, 24, true, kSystemColor, terms.Term125);
  DrawText(8, 40, true, kSystemColor, terms.Term127);
  DrawText(74, 8, true, hero.GetHpColor(), MenuNumber("%4" PRId64, hero.Hp));
  DrawText(74, 24, true, hero.GetSpColor(), MenuNumber("%4" PRId64, hero.Sp));
  DrawText(98, 8, true, kNormalColor, MenuNumber("/%7" PRId64, hero.GetMaxHp()));
  DrawText(98, 24, true, kNormalColor, MenuNumber("/%7" PRId64, hero.GetMaxSp()));
  // At the highest reachable level there is no next value, so dashes of the same 15 characters
  // stand in. Otherwise both numbers are padded to 7: 120 of 300 gives "    120/    300".
  const std::string exp = hero.Level >= hero.GetMaxReachableLevel()
                              ? std::string("-------/-------")
                              : MenuNumber("%7" PRId64, hero.GetExp()) + MenuNumber("/%7" PRId64, hero.GetNextLevelExp());
  DrawText(56, 40, true, kNormalColor, exp);
}

TLcfStatusViewAbirityWindow::TLcfStatusViewAbirityWindow(TSceneServices& services, TLcfStatusViewWindow& owner)
    : TLcfWindow(services), owner_(owner) {}

void TLcfStatusViewAbirityWindow::Setup() {
  TLcfWindow::Setup(124, 64, 196, 80, false);
  const TLcfgPlayerItem& hero = owner_.Hero();
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  const std::string* words[] = {&terms.Term132, &terms.Term133, &terms.Term134, &terms.Term135};
  // The qualified call takes TLcfgUnitItem's own GetAgility, whatever the player class defines
  // under that name. Dropping the qualifier could change the number shown.
  const int32_t values[] = {hero.GetAttack(), hero.GetDefense(), hero.GetSpirit(), hero.TLcfgUnitItem::GetAgility()};
  for (int32_t i = 0; i < 4; ++i) {
    DrawText(8, 8 + 16 * i, true, kSystemColor, *words[i]);
    DrawText(74, 8 + 16 * i, true, kNormalColor, MenuNumber("%4" PRId64, values[i]));
  }
}

TLcfStatusViewEquipWindow::TLcfStatusViewEquipWindow(TSceneServices& services, TLcfStatusViewWindow& owner)
    : TLcfWindow(services), owner_(owner) {}

void TLcfStatusViewEquipWindow::Setup() {
  TLcfWindow::Setup(124, 144, 196, 96, false);
  const TLcfgPlayerItem& hero = owner_.Hero();
  for (int32_t i = 0; i < kEquipmentSlots; ++i) {
    // Shares its slot words with the equipment screen, so a hero with TwoWeapons gets the same
    // label in the first two rows here as well.
    DrawText(8, 8 + 16 * i, true, kSystemColor, EquipSlotWord(DataBase(), hero, i));
    DrawText(68, 8 + 16 * i, true, kNormalColor, ItemName(DataBase(), hero.GetEquipment(i)));
  }
}

TLcfStatusViewWindow::TLcfStatusViewWindow(TSceneServices& services, TLcfgSaveData& save, TLcfScene& scene)
    : TLcfWindow(services), HpPart(services, *this), AbilityPart(services, *this), EquipPart(services, *this),
      save_(save), scene_(scene) {}

TLcfgPlayerItem& TLcfStatusViewWindow::Hero() const { return *save_.LcfgPlayer->GetHero(HeroId); }

// Also serves to switch heroes, as Update calls it again with the next member's id. HeroId comes
// first because the three parts draw from it at once.
void TLcfStatusViewWindow::Setup(int32_t heroId) {
  HeroId = heroId;
  HpPart.Setup();
  AbilityPart.Setup();
  EquipPart.Setup();
  TLcfWindow::Setup(0, 0, 124, 208, false);
  DrawMain();
}

void TLcfStatusViewWindow::DrawMain() {
  const TLcfgPlayerItem& hero = Hero();
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  DrawText(92, 8, true, kNormalColor, hero.Row != 0 ? "Fond" : "Avant");
  DrawText(8, 56, true, kSystemColor, "Nom");
  DrawText(44, 72, true, kNormalColor, hero.GetName());
  DrawText(8, 88, true, kSystemColor, "Classe");
  // A hero without a class keeps the heading with nothing below it, and a class id missing from
  // the database draws an empty name.
  if (hero.GetClassId() > 0) {
    const TLcfJobItem* job = DataBase().LcfJob.Find(hero.GetClassId());
    DrawText(44, 104, true, kNormalColor, job ? job->Name : std::string());
  }
  DrawText(8, 120, true, kSystemColor, "Grade");
  DrawText(44, 136, true, kNormalColor, hero.GetTitle());
  DrawText(8, 152, true, kSystemColor, "Statut");
  DrawText(44, 168, true, hero.GetConditionColor(), hero.GetConditionName());
  DrawText(8, 184, true, kSystemColor, terms.Term123);
  DrawText(74, 184, true, kNormalColor, MenuNumber("%2" PRId64, hero.Level));
}

void TLcfStatusViewWindow::Update() {
  TLcfWindow::Update();
  HpPart.Update();
  AbilityPart.Update();
  EquipPart.Update();
  const uint32_t pressed = Input().Trigger;
  // Both keys are read before the fade, which runs frames that latch new input. If both are down,
  // right wins.
  const bool left = (pressed & ButtonBit(ibLeft)) != 0;
  const bool right = (pressed & ButtonBit(ibRight)) != 0;
  if ((left || right) && save_.LcfgPartyInfo->MemberCount >= 2) {
    System().PlaySound(System().GetCursorSound());
    scene_.FadeOut(kFadeStep);
    Setup(NextMemberId(save_, HeroId, right ? 1 : -1));
    scene_.FadeIn(kFadeStep);
  }
}

void TLcfStatusViewWindow::Draw() {
  TLcfWindow::Draw();
  HpPart.Draw();
  AbilityPart.Draw();
  EquipPart.Draw();
  if (!IsVisible()) return;
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  // DrawFace takes a place in the party, not a hero id, so the place is looked up here. A hero
  // outside the party gets no face. It is drawn after the windows so that it lies on top of them.
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    if (party.GetMemberId(i) == HeroId) save_.LcfgPartyInfo->DrawFace(i, X + 8, Y + 8);
  }
}

void TLcfStatusViewWindow::Hide() {
  HpPart.Hide();
  AbilityPart.Hide();
  EquipPart.Hide();
  TLcfWindow::Hide();
}

}  // namespace kestrel
