/*
 * Builds the main menu's windows on the shared save data: each setup method sets bounds and row
 * count, then Refresh paints the rows through DrawItem. The target list reuses the party list's
 * placing and hero lookup and changes the cursor's shape, the row texts and the face position.
 * Windows that own further windows pass Update, Draw and Hide on to them. The party order window
 * works on its own copy of the member ids, and the party in the save changes only once the order
 * is confirmed.
 */
#include "scenes/LS_MenuWindows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "database/LD_MapTree.h"
#include "gamestate/GameMath.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Teleport.h"
#include "gamestate/SaveData.h"

namespace kestrel {

// The format must take exactly one int64_t, which is why callers build it with PRId64. Text beyond
// 39 characters is cut by snprintf.
std::string MenuNumber(const char* format, int64_t value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The byte count is capped at 1000 before multiplying, so a huge size cannot overflow. 10 bytes
// give 76 pixels; 51 bytes would give 322 and come out as 320.
int32_t MenuTextBoxWidth(size_t bytes) {
  return static_cast<int32_t>(std::min<int64_t>(6 * static_cast<int64_t>(std::min<size_t>(bytes, 1000)) + 16, 320));
}

namespace {

// At the top level no next threshold is shown; the dashes fill the same 15 characters as two
// seven-digit numbers and their slash.
std::string Experience(const TLcfgPlayerItem& hero) {
  if (hero.Level >= hero.GetMaxReachableLevel()) return "-------/-------";
  return MenuNumber("%7" PRId64, hero.GetExp()) + MenuNumber("/%7" PRId64, hero.GetNextLevelExp());
}

}  // namespace

// ---- the party list

TLcfMenuStatusWindow1::TLcfMenuStatusWindow1(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), save_(save) {}

// ItemCount is clamped because the member count comes from the save. It must be set before
// Refresh, since HeroAt turns down rows from ItemCount on. A 48-pixel cursor in a 58-pixel row
// leaves 10 pixels between members.
void TLcfMenuStatusWindow1::Place(int32_t x, int32_t y, int32_t width, int32_t height) {
  Columns = 1;
  TLcfWindow::Setup(x, y, width, height, false);
  RowHeight = kRowHeight;
  CursorHeight = 48;
  VisibleRows = TLcfgPartyInfo::kMaxMembers;
  ItemCount = std::clamp(save_.LcfgPartyInfo->MemberCount, 0, TLcfgPartyInfo::kMaxMembers);
}

void TLcfMenuStatusWindow1::Setup() {
  Place(88, 0, 232, 240);
  Refresh();
}

// Checks the party's present count as well as ItemCount, which dates from the last Place, so a
// party that has shrunk since then yields nullptr instead of a stale row. Callers must also expect
// nullptr when the player data has no hero for the id.
TLcfgPlayerItem* TLcfMenuStatusWindow1::HeroAt(int32_t row) const {
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  if (row < 0 || row >= party.MemberCount || row >= ItemCount) return nullptr;
  const int32_t id = party.GetMemberId(row);
  return save_.LcfgPlayer->Find(id);
}

// Row 2 starts at 2 * 58 + 8 = 124 and ends at 172. Left edge and width are members so that the
// target list can narrow the cursor without a new formula.
TRect TLcfMenuStatusWindow1::GetCursorRect(int32_t index) const {
  const int32_t top = kRowHeight * std::clamp(index, 0, TLcfgPartyInfo::kMaxMembers) + 8;
  return Rect(cursorLeft_, top, cursorLeft_ + cursorWidth_, top + CursorHeight);
}

// The qualified call skips virtual dispatch, so a derived class that reshapes the cursor must
// override this method too, as the target list does.
TRect TLcfMenuStatusWindow1::GetItemRect(int32_t index) const { return TLcfMenuStatusWindow1::GetCursorRect(index); }

// Ignores the cell position passed in and works from the index, because a row holds three text
// lines at 8, 24 and 40 below its top. Row 1 writes at 66, 82 and 98. Text starts at x 64, which
// leaves room on the left for the face.
void TLcfMenuStatusWindow1::DrawItem(int32_t, int32_t, int32_t index) {
  const TLcfgPlayerItem* hero = HeroAt(index);
  if (!hero) return;
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  const int32_t y0 = kRowHeight * index;
  DrawText(64, y0 + 8, false, kNormalColor, hero->GetName());
  DrawText(152, y0 + 8, false, kNormalColor, hero->GetTitle());
  DrawText(64, y0 + 24, false, kSystemColor, terms.Term128);
  DrawText(158, y0 + 24, false, kSystemColor, terms.Term129);
  DrawText(158, y0 + 40, false, kSystemColor, terms.Term130);
  DrawText(76, y0 + 24, false, kNormalColor, MenuNumber("%2" PRId64, hero->Level));
  DrawText(106, y0 + 24, false, hero->GetConditionColor(), hero->GetConditionName());
  DrawText(64, y0 + 40, false, kNormalColor, Experience(*hero));
  DrawText(170, y0 + 24, false, hero->GetHpColor(), MenuNumber("%4" PRId64, hero->Hp));
  DrawText(170, y0 + 40, false, hero->GetSpColor(), MenuNumber("%4" PRId64, hero->Sp));
  DrawText(194, y0 + 24, false, kNormalColor, MenuNumber("/%4" PRId64, hero->GetMaxHp()));
  DrawText(194, y0 + 40, false, kNormalColor, MenuNumber("/%4" PRId64, hero->GetMaxSp()));
}

// A row without a hero gets the same place as a back-row member.
int32_t TLcfMenuStatusWindow1::FaceLeft(int32_t row) const {
  const TLcfgPlayerItem* hero = HeroAt(row);
  return hero && hero->Row == 0 ? 4 : 12;
}

// Faces are not part of what DrawItem paints; they go on top of the window at each Draw, offset by
// its X and Y, and are held back until the window is open.
void TLcfMenuStatusWindow1::Draw() {
  TLcfWindow::Draw();
  if (!IsOpen()) return;
  for (int32_t i = 0; i < ItemCount; ++i) {
    save_.LcfgPartyInfo->DrawFace(i, X + FaceLeft(i), Y + kRowHeight * i + 8);
  }
}

// ---- the target list

TLcfMenuStatusWindow2::TLcfMenuStatusWindow2(TSceneServices& services, TLcfgSaveData& save)
    : TLcfMenuStatusWindow1(services, save), NameHeader(services), CountHeader(services) {
  // From x 64 this ends at 176, 8 pixels short of the 184-pixel window's right edge.
  cursorWidth_ = 112;
}

// The cursor mode is reset before Refresh because the cell geometry and DrawItem both read it. The
// headers take the left 136 pixels and the list the other 184 of the 320.
void TLcfMenuStatusWindow2::Setup() {
  WholeList = false;
  FixedRow = -1;
  NameHeader.Setup(0, 0, 136, 32, false);
  CountHeader.Setup(0, 32, 136, 32, false);
  Place(136, 0, 184, 240);
  Refresh();
}

// The mode must be set before Refresh so that the redraw already uses the single large cell. Index
// stays as it was.
void TLcfMenuStatusWindow2::CoverAll() {
  WholeList = true;
  FixedRow = -1;
  Refresh();
  SetActive(true);
}

// Index is moved along with the fixed row, so code that reads the choice from Index gets the hero
// the cursor shows. WholeList has to go off, since GetCursorRect tests it first.
void TLcfMenuStatusWindow2::FixOn(int32_t row) {
  WholeList = false;
  FixedRow = std::clamp(row, 0, TLcfgPartyInfo::kMaxMembers - 1);
  Index = FixedRow;
  Refresh();
  SetActive(true);
}

// The 10 pixels taken off are the gap below the last row: four members give 4 * 58 - 10 = 222, so
// the cursor runs from 8 to 230. An empty party gives height 0, not a negative one.
TRect TLcfMenuStatusWindow2::GetCursorRect(int32_t index) const {
  if (WholeList) {
    const int32_t height = std::max(0, ItemCount * kRowHeight - 10);
    return Rect(cursorLeft_, 8, cursorLeft_ + cursorWidth_, 8 + height);
  }
  return TLcfMenuStatusWindow1::GetCursorRect(FixedRow >= 0 ? FixedRow : index);
}

// The cell follows the cursor in every mode; DrawItem counts on this when one cell spans the list.
TRect TLcfMenuStatusWindow2::GetItemRect(int32_t index) const { return GetCursorRect(index); }

void TLcfMenuStatusWindow2::DrawItem(int32_t, int32_t, int32_t index) {
  // One cell covers every row when the cursor does: each draw puts all rows back.
  const int32_t first = WholeList ? 0 : index;
  // With an empty list this is -1 and the loop does not run.
  const int32_t last = WholeList ? ItemCount - 1 : index;
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  for (int32_t i = first; i <= last; ++i) {
    const TLcfgPlayerItem* hero = HeroAt(i);
    if (!hero) continue;
    const int32_t y0 = kRowHeight * i;
    DrawText(64, y0 + 8, false, kNormalColor, hero->GetName());
    DrawText(64, y0 + 24, false, kSystemColor, terms.Term128);
    DrawText(110, y0 + 24, false, kSystemColor, terms.Term129);
    DrawText(110, y0 + 40, false, kSystemColor, terms.Term130);
    DrawText(76, y0 + 24, false, kNormalColor, MenuNumber("%2" PRId64, hero->Level));
    DrawText(64, y0 + 40, false, hero->GetConditionColor(), hero->GetConditionName());
    DrawText(122, y0 + 24, false, hero->GetHpColor(), MenuNumber("%4" PRId64, hero->Hp));
    DrawText(128, y0 + 40, false, hero->GetSpColor(), MenuNumber("%3" PRId64, hero->Sp));
    DrawText(146, y0 + 24, false, kNormalColor, MenuNumber("/%4" PRId64, hero->GetMaxHp()));
    DrawText(146, y0 + 40, false, kNormalColor, MenuNumber("/%4" PRId64, hero->GetMaxSp()));
  }
}

// With a whole-list or fixed cursor the move is dropped, so Index keeps its value while the window
// goes on taking part in Update.
void TLcfMenuStatusWindow2::MoveCursor() {
  if (!WholeList && FixedRow < 0) TLcfMenuStatusWindow1::MoveCursor();
}

int32_t TLcfMenuStatusWindow2::FaceLeft(int32_t) const { return 8; }

void TLcfMenuStatusWindow2::Update() {
  TLcfMenuStatusWindow1::Update();
  NameHeader.Update();
  CountHeader.Update();
}

void TLcfMenuStatusWindow2::Draw() {
  NameHeader.Draw();
  CountHeader.Draw();
  TLcfMenuStatusWindow1::Draw();
}

void TLcfMenuStatusWindow2::Hide() {
  NameHeader.Hide();
  CountHeader.Hide();
  TLcfMenuStatusWindow1::Hide();
}

// ---- teleport destinations

TLcfTeleportWindow::TLcfTeleportWindow(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), save_(save) {}

void TLcfTeleportWindow::Setup() {
  Columns = 2;
  TLcfWindow::Setup(0, 160, 320, 80, false);
  // Entry 0 is left out of the list, so five stored entries make four rows, and row 0 shows entry
  // 1. DrawItem adds the same 1, as must any code that turns Index into an entry. With nothing
  // stored the count stays at 0.
  ItemCount = std::max(0, save_.LcfgTeleport->Count() - 1);
  SetActive(true);
  Refresh();
}

void TLcfTeleportWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfgTeleportItem* target = save_.LcfgTeleport->GetItem(index + 1);
  if (!target) return;
  const TLcfMapTreeItem* map = services_.Game.MapTree.Find(target->TargetMapId);
  // A destination whose map is not in the tree keeps its row with an empty name, so the rows after
  // it still match their entries.
  DrawText(x, y, false, kNormalColor, map ? map->Name : std::string());
}

// ---- quit

TLcfEndWindow::TLcfEndWindow(TSceneServices& services) : TLcfWindow(services), Question(services) {}

// Both boxes are centred on x 160 by taking off half their width: a 20-byte question is 136 wide
// and starts at 92. The answer box is sized for the longer of its two texts. The question is
// painted once here, while the answers come from DrawItem.
void TLcfEndWindow::Setup() {
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  const int32_t questionWidth = MenuTextBoxWidth(terms.Term151.size());
  Question.Setup(160 - questionWidth / 2, 72, questionWidth, 32, false);
  Question.DrawText(8, 8, true, kNormalColor, terms.Term151);
  const int32_t width = MenuTextBoxWidth(std::max(terms.Term152.size(), terms.Term153.size()));
  Columns = 1;
  TLcfWindow::Setup(160 - width / 2, 120, width, 48, false);
  ItemCount = 2;
  SetActive(true);
  Refresh();
}

void TLcfEndWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfVocabulary& terms = DataBase().LcfVocabulary;
  DrawText(x, y, false, kNormalColor, index == 0 ? terms.Term152 : terms.Term153);
}

void TLcfEndWindow::Update() {
  Question.Update();
  TLcfWindow::Update();
}

void TLcfEndWindow::Draw() {
  Question.Draw();
  TLcfWindow::Draw();
}

void TLcfEndWindow::Hide() {
  Question.Hide();
  TLcfWindow::Hide();
}

// ---- party order

TLcfSortWindow::TLcfSortWindow(TSceneServices& services, TLcfgSaveData& save)
    : TLcfWindow(services), ChosenWindow(services), ConfirmWindow(services), save_(save) {}

bool TLcfSortWindow::Pressed(TInputButton button) const { return (Input().Trigger & ButtonBit(button)) != 0; }

// An id of 0 marks an empty slot in Remaining and Chosen. Members are capped at kSlots, the size
// of the arrays. Nothing here changes the party itself.
void TLcfSortWindow::Start() {
  Done = false;
  Columns = 1;
  TLcfWindow::Setup(68, 48, 88, 80, false);
  ChosenWindow.Setup(164, 48, 88, 80, false);
  ConfirmWindow.Hide();
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const int32_t members = std::clamp(party.MemberCount, 0, kSlots);
  Remaining.fill(0);
  for (int32_t i = 0; i < members; ++i) Remaining[static_cast<size_t>(i)] = party.GetMemberId(i);
  Chosen.fill(0);
  ChosenRows.fill(0);
  ChosenCount = 0;
  ItemCount = members;
  Index = 0;
  SetActive(true);
  Refresh();
  DrawChosen();
}

// The bounds check protects the array access. A row whose id finds no hero is left blank, so the
// other rows keep their places.
void TLcfSortWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index < 0 || index >= kSlots) return;
  const TLcfgPlayerItem* hero = save_.LcfgPlayer->Find(Remaining[static_cast<size_t>(index)]);
  if (hero) DrawText(x, y, false, kNormalColor, hero->GetName());
}

// Repaints the whole list, so it serves both after a pick and after one is taken back.
void TLcfSortWindow::DrawChosen() {
  ChosenWindow.Refresh();
  for (int32_t i = 0; i < ChosenCount; ++i) {
    const TLcfgPlayerItem* hero = save_.LcfgPlayer->Find(Chosen[static_cast<size_t>(i)]);
    if (hero) ChosenWindow.DrawText(8, 8 + 16 * i, true, kNormalColor, hero->GetName());
  }
}

// The list is switched off so that input goes to the question alone. The two texts are painted by
// hand, because this is a plain window without a DrawItem of its own; their order must match the
// Index test in Update, where 0 confirms.
void TLcfSortWindow::OpenConfirm() {
  SetActive(false);
  SetCursorVisible(false);
  ConfirmWindow.Columns = 1;
  ConfirmWindow.Setup(120, 144, 80, 48, false);
  ConfirmWindow.ItemCount = 2;
  ConfirmWindow.DrawText(8, 8, true, kNormalColor, "OK");
  ConfirmWindow.DrawText(8, 24, true, kNormalColor, "Annuler");
  ConfirmWindow.SetActive(true);
}

// Reads the ids from the party again, which still holds the old order because only Commit changes
// it. ItemCount is kept from Start.
void TLcfSortWindow::StartOver() {
  ConfirmWindow.Hide();
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  Remaining.fill(0);
  for (int32_t i = 0; i < ItemCount; ++i) Remaining[static_cast<size_t>(i)] = party.GetMemberId(i);
  Chosen.fill(0);
  ChosenRows.fill(0);
  ChosenCount = 0;
  Index = 0;
  Refresh();
  SetActive(true);
  DrawChosen();
}

// Removes members from the last to the first, so that a removal does not shift the ones still to
// be read. It relies on Chosen holding the full party, which Update ensures by asking only when
// ChosenCount equals ItemCount; otherwise members would be lost. The sprite is refreshed after the
// new order is in place.
void TLcfSortWindow::Commit() {
  TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  for (int32_t i = party.MemberCount - 1; i >= 0; --i) party.RemoveMember(party.GetMemberId(i));
  for (int32_t i = 0; i < ChosenCount; ++i) party.AddMember(Chosen[static_cast<size_t>(i)]);
  save_.LcfgParty->RefreshSprite();
  Done = true;
}

void TLcfSortWindow::Update() {
  TLcfWindow::Update();
  ChosenWindow.Update();
  ConfirmWindow.Update();
  TLcfgSystem& system = System();
  if (ConfirmWindow.IsVisible()) {
    // While the question is visible but not active, the key press is dropped and does not reach
    // the list behind it.
    if (!ConfirmWindow.Active) return;
    if (Pressed(ibDecision) && ConfirmWindow.Index == 0) {
      system.PlaySound(system.GetDecisionSound());
      Commit();
    } else if (Pressed(ibDecision) || Pressed(ibCancel)) {
      // The second answer and the cancel key act alike: all picks are discarded, not just the
      // last.
      system.PlaySound(system.GetCancelSound());
      StartOver();
    }
    return;
  }
  if (!Active) return;
  if (Pressed(ibDecision)) {
    // A row already picked holds 0, so choosing it again only buzzes; the same goes for an empty
    // party.
    const bool held = Index >= 0 && Index < ItemCount && Remaining[static_cast<size_t>(Index)] != 0;
    if (!held || ChosenCount >= kSlots) {
      system.PlaySound(system.GetBuzzerSound());
      return;
    }
    system.PlaySound(system.GetDecisionSound());
    Chosen[static_cast<size_t>(ChosenCount)] = Remaining[static_cast<size_t>(Index)];
    // Remembers the row so that cancel can put the member back where it was. With members 5, 2, 7,
    // picking rows 2 and 0 gives Chosen 7, 5 and leaves 0, 2, 0; one cancel returns 5 to row 0.
    ChosenRows[static_cast<size_t>(ChosenCount)] = Index;
    ++ChosenCount;
    Remaining[static_cast<size_t>(Index)] = 0;
    Refresh();
    DrawCell(Index, true);
    DrawChosen();
    if (ChosenCount == ItemCount) OpenConfirm();
  } else if (Pressed(ibCancel)) {
    if (ChosenCount == 0) {
      // Leaves without Commit, so the party keeps its order.
      Done = true;
      return;
    }
    system.PlaySound(system.GetCancelSound());
    // Picks are undone last first; the lowered count is then the index of the pick to return.
    --ChosenCount;
    const size_t last = static_cast<size_t>(ChosenCount);
    Remaining[static_cast<size_t>(ChosenRows[last])] = Chosen[last];
    Chosen[last] = 0;
    Refresh();
    DrawCell(Index, true);
    DrawChosen();
  }
}

void TLcfSortWindow::Draw() {
  TLcfWindow::Draw();
  ChosenWindow.Draw();
  ConfirmWindow.Draw();
}

void TLcfSortWindow::Hide() {
  ChosenWindow.Hide();
  ConfirmWindow.Hide();
  TLcfWindow::Hide();
}

}  // namespace kestrel
