/*
 * Builds the text of the gold, help, item and skill windows on the drawing and cursor handling of
 * TLcfWindow. A list is prepared by its own Setup, which chooses the source by scene and id,
 * places the box, sets ItemCount and redraws. After that, Update lets the base handle the cursor
 * first and then passes the description of the entry at Index to the Help window. Help and the
 * other inner windows are windows of their own, so Draw and Hide have to be passed on to them.
 */
#include "scenes/GameWindowsSimple.h"

#include <cstdio>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"

namespace kestrel {

namespace {

constexpr int32_t kHelpHeight = 32;
// Battle commands of this kind choose among the skills of one kind.
constexpr int32_t kSkillSubsetCommand = 2;
// Skill kinds from 4 on belong to the skill-subset commands, in command order.
constexpr int32_t kFirstSubsetSkillKind = 4;

// The battle layout of the battle settings: 0, 1 or 2.
int32_t BattleLayout(const TLcfDataBase& dataBase) { return dataBase.LcfBattle.Field7; }

// A list window of the battle, placed by the battle layout and the window size.
void PlaceBattleList(TLcfWindow& window, const TLcfDataBase& dataBase, bool small) {
  // Both sizes end on the same line: 160 + 80 and 160 + 12 + 68 are 240, and with layout 2 both
  // end at 144.
  const int32_t top = BattleLayout(dataBase) == 2 ? 64 : 160;
  if (small) {
    window.Setup(0, top + 12, 320, 68, false);
  } else {
    window.Setup(0, top, 320, 80, false);
  }
}

// An int32_t prints as at most 11 characters and the formats used here add two at most, so 24
// bytes hold the text; snprintf would cut anything longer.
std::string Formatted(const char* format, int32_t value) {
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// ---- gold

TLcfGoldWindow::TLcfGoldWindow(TSceneServices& services, std::function<int32_t()> gold)
    : TLcfWindow(services), gold_(std::move(gold)) {}

void TLcfGoldWindow::Refresh() {
  TLcfWindow::Refresh();
  // The base redraw runs in any state, but the amount and the term wait until the box is fully
  // open.
  if (!IsOpen()) return;
  const std::string& currency = DataBase().LcfVocabulary.Term95;
  // Laid out from the right edge at 6 pixels a byte: with Width 88 and a one-byte term, right is
  // 82, the six-digit amount starts at 38 and the term at 74, ending 8 pixels before the edge.
  const int64_t right = int64_t{Width} - 6 * static_cast<int64_t>(currency.size());
  char amount[16];
  std::snprintf(amount, sizeof amount, "%6d", gold_ ? gold_() : 0);
  DrawText(static_cast<int32_t>(right - 44), 8, true, kNormalColor, amount);
  DrawText(static_cast<int32_t>(right - 8), 8, true, kSystemColor, currency);
}

void TLcfGoldWindow::Update() {
  const bool wasOpen = IsOpen();
  TLcfWindow::Update();
  // The base Update can complete the opening, and the text held back by Refresh until then is
  // drawn in that same frame. Comparing before and after limits this to one redraw per change.
  if (IsOpen() != wasOpen) Refresh();
}

// ---- help

std::string HalfSpaced(std::string_view text, const CodePage& codePage) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    if (codePage.IsLeadByte(static_cast<uint8_t>(out[i])) && i + 1 < out.size()) {
      // The extra step passes over the second byte of the character, so its value is not compared
      // with a space.
      ++i;
    } else if (out[i] == ' ') {
      out[i] = HalfSpace;
    }
  }
  return out;
}

void TLcfHelpWindow::SetText(std::string_view text) {
  std::string halfSpaced = HalfSpaced(text, services_.Game.GameCodePage);
  // Text holds the converted string, so the comparison has to follow the conversion. This early
  // return keeps the SetText call that open lists make on each Update cheap.
  if (halfSpaced == Text) return;
  Text = std::move(halfSpaced);
  Refresh();
}

void TLcfHelpWindow::Refresh() {
  TLcfWindow::Refresh();
  DrawText(8, 8, true, kNormalColor, Text);
}

void TLcfHelpWindow::Hide() {
  // Forgetting the text makes a later SetText with the same non-empty words draw them again
  // instead of returning early.
  Text.clear();
  TLcfWindow::Hide();
}

// ---- items

TLcfItemWindow::TLcfItemWindow(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), Help(services), save_(save) {}

// Outside ssMenu heroId has to name a hero, as the result of GetHero is dereferenced. The counts
// must be set before Refresh, because DrawItem skips every index from ShownCount on.
void TLcfItemWindow::Setup(int32_t heroId) {
  HeroId = heroId;
  Columns = 2;
  Help.SetupAndRefresh(0, 0, 320, kHelpHeight, false);
  if (System().SceneState == ssMenu) {
    Setup(0, 32, 320, 208, false);
    ItemCount = save_.LcfgPartyInfo->ItemEntryCount;
  } else {
    PlaceBattleList(*this, DataBase(), SmallLayout());
    ItemCount = static_cast<int32_t>(save_.LcfgPlayer->GetHero(heroId)->BattleItems.size());
  }
  ShownCount = ItemCount;
  SetActive(true);
  Refresh();
  UpdateHelp();
}

int32_t TLcfItemWindow::ItemIdAt(int32_t index) const {
  if (HeroId <= 0) return save_.LcfgPartyInfo->ItemIdAt(index);
  return save_.LcfgPlayer->GetHero(HeroId)->GetBattleItemId(index);
}

int32_t TLcfItemWindow::CurrentItemId() const { return ItemIdAt(Index); }

// Tests the cursor position, not the place of itemId in the list, so the answer is meaningful for
// the id CurrentItemId gives.
bool TLcfItemWindow::CanSelect(int32_t itemId) const { return itemId > 0 && Index < ShownCount; }

void TLcfItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index >= ShownCount) return;
  int32_t itemId;
  int32_t count;
  bool usable;
  if (HeroId <= 0) {
    const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
    itemId = party.ItemIdAt(index);
    count = party.ItemCountAt(index);
    usable = DataBase().LcfItem.Find(itemId) != nullptr && party.ItemUsable(itemId);
  } else {
    const TLcfgPlayerItem& hero = *save_.LcfgPlayer->GetHero(HeroId);
    itemId = hero.GetBattleItemId(index);
    count = hero.GetBattleItemCount(index);
    usable = DataBase().LcfItem.Find(itemId) != nullptr && hero.CanUseItem(itemId);
  }
  // An id missing from the item table is drawn without a name and in the disabled colour, with its
  // count still shown.
  const TLcfItemItem* item = DataBase().LcfItem.Find(itemId);
  const int32_t color = usable ? kNormalColor : kDisabledColor;
  DrawText(x, y, false, color, item ? item->Name : std::string());
  DrawText(x + 120, y, false, color, Formatted(": %2d", count));
}

void TLcfItemWindow::UpdateHelp() {
  // An Index past the end, as with an empty list, gives no item and so clears the help line.
  const TLcfItemItem* item = Index < ItemCount ? DataBase().LcfItem.Find(CurrentItemId()) : nullptr;
  Help.SetText(item ? item->Description : std::string());
}

void TLcfItemWindow::Update() {
  TLcfWindow::Update();
  if (IsOpen()) UpdateHelp();
}

void TLcfItemWindow::Draw() {
  TLcfWindow::Draw();
  Help.Draw();
}

void TLcfItemWindow::Hide() {
  Help.Hide();
  TLcfWindow::Hide();
}

// ---- skills

TLcfSkillWindow::TLcfSkillWindow(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), Help(services), HeroWindow(services), SpWindow(services), save_(save) {}

TLcfgPlayerItem& TLcfSkillWindow::Hero() const { return *save_.LcfgPlayer->GetHero(HeroId); }

// HeroId is stored first because Hero() reads it. SubsetList and Filtered are reset so that the
// filter of an earlier command does not carry over into this list.
void TLcfSkillWindow::Setup(int32_t heroId, int32_t commandId) {
  HeroId = heroId;
  const TLcfgPlayerItem& hero = Hero();
  SubsetList.clear();
  Filtered = false;
  Columns = 2;
  Help.SetupAndRefresh(0, 0, 320, kHelpHeight, false);
  if (BattleLayout(DataBase()) == 0) {
    // The SP text is a snapshot: Update does not redraw it, so a changed value appears after the
    // next Setup.
    const std::string sp = Formatted("%3d", hero.Sp) + Formatted("/%3d", hero.GetMaxSp());
    if (SmallLayout()) {
      SpWindow.Setup(260, 154, 60, 20, false);
      SpWindow.DrawText(8, 2, true, kNormalColor, sp);
    } else {
      SpWindow.Setup(260, 136, 60, 32, false);
      SpWindow.DrawText(8, 8, true, kNormalColor, sp);
    }
  }
  const int32_t skillCount = static_cast<int32_t>(hero.Skills.size());
  if (System().SceneState == ssMenu) {
    HeroWindow.Setup(0, 32, 320, 32, false);
    DrawHeroLine();
    Setup(0, 64, 320, 176, false);
    ItemCount = skillCount;
  } else {
    PlaceBattleList(*this, DataBase(), SmallLayout());
    ItemCount = skillCount;
    const TLcfBattleCMD& commands = DataBase().LcfBattle.Commands;
    const TLcfBattleCMDItem* command = commands.Find(commandId);
    if (command && command->Type == kSkillSubsetCommand) {
      // The place of the chosen command among those of its type gives the skill kind: with
      // commands of types 1, 2, 2 and the last one chosen, position is 1 and kind is 5.
      int32_t position = 0;
      for (int32_t i = 0; i < commands.Count() && commands.Items(i) != command; ++i) {
        if (commands.Items(i)->Type == kSkillSubsetCommand) ++position;
      }
      const int64_t kind = int64_t{position} + kFirstSubsetSkillKind;
      for (const uint16_t id : hero.Skills) {
        const TLcfSkillItem* skill = DataBase().LcfSkill.Find(id);
        if (skill && skill->Type >= kFirstSubsetSkillKind && skill->Type == kind) SubsetList.push_back(id);
      }
      // Set even when no skill matched, so that the list is then empty instead of falling back to
      // all of the hero's skills.
      Filtered = true;
      ItemCount = static_cast<int32_t>(SubsetList.size());
    }
  }
  SetActive(true);
  Refresh();
  UpdateHelp();
}

// HeroWindow has to be set up before this. The fixed columns join a current value to its maximum:
// four characters of 6 pixels from 198 end at 222, where the slash begins. The text is drawn
// immediately, as this class does not run HeroWindow's own Update.
void TLcfSkillWindow::DrawHeroLine() {
  const TLcfgPlayerItem& hero = Hero();
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  TLcfWindow& w = HeroWindow;
  w.DrawText(8, 8, true, kNormalColor, hero.GetName());
  w.DrawText(88, 8, true, kSystemColor, terms.Term128);
  w.DrawText(100, 8, true, kNormalColor, Formatted("%2d", hero.Level));
  w.DrawText(132, 8, true, hero.GetConditionColor(), hero.GetConditionName());
  w.DrawText(186, 8, true, kSystemColor, terms.Term129);
  w.DrawText(198, 8, true, hero.GetHpColor(), Formatted("%4d", hero.Hp));
  w.DrawText(222, 8, true, kNormalColor, Formatted("/%4d", hero.GetMaxHp()));
  w.DrawText(258, 8, true, kSystemColor, terms.Term130);
  w.DrawText(270, 8, true, hero.GetSpColor(), Formatted("%3d", hero.Sp));
  w.DrawText(288, 8, true, kNormalColor, Formatted("/%3d", hero.GetMaxSp()));
}

std::vector<int32_t> TLcfSkillWindow::ShownSkills() const {
  if (Filtered) return SubsetList;
  const std::vector<uint16_t>& skills = Hero().Skills;
  return {skills.begin(), skills.end()};
}

const TLcfSkillItem* TLcfSkillWindow::SkillAt(int32_t index) const {
  int32_t skillId;
  if (Filtered) {
    skillId = index >= 0 && index < static_cast<int32_t>(SubsetList.size()) ? SubsetList[static_cast<size_t>(index)] : 0;
  } else {
    // The full list passes index on unchecked and leaves the range to GetSkillAt; an id of 0 or
    // less then counts as no skill.
    skillId = Hero().GetSkillAt(index);
  }
  return skillId > 0 ? DataBase().LcfSkill.Find(skillId) : nullptr;
}

void TLcfSkillWindow::SelectSkill(int32_t skillId) {
  const std::vector<int32_t> shown = ShownSkills();
  // The test comes before the decrement, so the unsigned index runs from the last entry down to 0
  // and an empty list is passed over.
  for (size_t i = shown.size(); i-- > 0;) {
    if (shown[i] == skillId) {
      SetIndex(static_cast<int32_t>(i));
      return;
    }
  }
}

void TLcfSkillWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfSkillItem* skill = SkillAt(index);
  if (!skill) return;
  const TLcfgPlayerItem& hero = Hero();
  const int32_t color = hero.CanUseSkill(skill->ID) ? kNormalColor : kDisabledColor;
  DrawText(x, y, false, color, skill->Name);
  DrawText(x + 120, y, false, color, Formatted("-%3d", hero.GetSkillSpCost(*skill)));
}

void TLcfSkillWindow::UpdateHelp() {
  const TLcfSkillItem* skill = Index < ItemCount ? CurrentSkill() : nullptr;
  Help.SetText(skill ? skill->Description : std::string());
}

void TLcfSkillWindow::Update() {
  TLcfWindow::Update();
  if (IsOpen()) UpdateHelp();
}

void TLcfSkillWindow::Draw() {
  TLcfWindow::Draw();
  Help.Draw();
  HeroWindow.Draw();
  // Drawn last because it overlaps the top of the list: its box ends at 168 where the list begins
  // at 160, or at 174 against 172 in the small layout. Setup fills it in the menu too, hence the
  // scene check.
  if (System().SceneState == ssBattle && BattleLayout(DataBase()) == 0) SpWindow.Draw();
}

void TLcfSkillWindow::Hide() {
  Help.Hide();
  HeroWindow.Hide();
  SpWindow.Hide();
  TLcfWindow::Hide();
}

}  // namespace kestrel
