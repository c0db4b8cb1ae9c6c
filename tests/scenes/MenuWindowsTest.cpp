/*
 * Steers the menu with scripted keys and checks what its windows put on their sheets and on the
 * screen. The fixture writes a face picture and gives four heroes a cell of it. A test then builds
 * a party, changes heroes, items or vocabulary, calls Open and sends keys through Script. What
 * follows compares texts by place and colour, window rectangles, single face pixels or a CRC of
 * the drawn screen. The scripts count rows from the top of a list, so a new or moved command
 * changes where they end up.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/LumenPng.h"
#include "platform/Stream.h"
#include "tests/scenes/MenuFixture.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/RecordingGameWindow.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kRight;
using test::ShowsText;

// Index of face cell k in the test FaceSet: solid, 4 x 2 cells of 48.
uint8_t FaceIndexOf(int32_t cell) { return static_cast<uint8_t>(200 + cell); }

// The palette is IndexColor taken apart into 8-bit channels, so a face pixel can be recognised on
// the 16-bit screen by its index. The size of 192 x 96 holds eight cells, with the indices 200 to
// 207.
std::vector<uint8_t> FacePicture() {
  TBitmap bitmap;
  bitmap.SetFormat(TPixelFormat::pf8bit, 192, 96);
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = test::IndexColor(static_cast<uint8_t>(i));
    // Red and blue go back up by 3 bits and green by 2. The low bits stay 0, so cutting the
    // channels down to 5, 6 and 5 bits again gives the same colour.
    bitmap.Palette[static_cast<size_t>(i)] =
        TPaletteEntry{static_cast<uint8_t>((c >> 11) << 3), static_cast<uint8_t>(((c >> 5) & 63) << 2),
                      static_cast<uint8_t>((c & 31) << 3), 0};
  }
  for (int32_t y = 0; y < 96; ++y) {
    // Four cells to a row: pixel (100, 50) lies in column 2 of row 1, so it belongs to cell 2 + 4
    // = 6 and gets index 206.
    for (int32_t x = 0; x < 192; ++x) bitmap.ScanLine(y)[x] = FaceIndexOf(x / 48 + 4 * (y / 48));
  }
  TMemoryStream stream;
  WritePngImage(bitmap, stream);
  return stream.Bytes();
}

struct Text {
  int32_t x, y, color;
  std::string text;
};

class MenuWindows : public test::MenuTest {
protected:
  // Hero id takes cell id - 1, so hero 1 shows index 200 and hero 2 index 201. A different solid
  // colour for each hero lets one pixel tell whose face was drawn.
  MenuWindows() {
    game_.WriteFile("FaceSet/Faces.png", FacePicture());
    for (int32_t id = 1; id <= 4; ++id) {
      DataBase().LcfPlayer.Find(id)->FaceName = "Faces";
      DataBase().LcfPlayer.Find(id)->FaceIndex = id - 1;
    }
    DataBase().LcfPlayer.Find(kTam)->Title = "Knight";
  }

  // EXPECT rather than ASSERT, so that one run reports every text that is missing. The places are
  // relative to the window's sheet, not to the screen.
  void ExpectTexts(const TLumenSheet& sheet, const std::vector<Text>& texts) {
    for (const Text& t : texts) {
      EXPECT_TRUE(ShowsText(Graphic(), sheet, t.x, t.y, t.color, t.text)) << t.text << " at " << t.x << ", " << t.y;
    }
  }
  uint16_t ScreenAt(int32_t x, int32_t y) { return Screen().GetScanLine(y)[x]; }
  // The pitch is passed along with the size because a row of the board may take more bytes than
  // its visible pixels.
  uint32_t ScreenCrc() {
    TLumenBoard& board = Screen();
    return test::TRecordingGameWindow::Crc(board.GetBits(), board.Width(), board.Height(), board.Pitch());
  }
  // Draws the menu first, so the sum belongs to the state after the last key. On a mismatch the
  // message carries the new sum in hex and the screen is dumped under the given name for a look by
  // eye.
  void ExpectPicture(const std::string& name, uint32_t crc) {
    menu_->Draw();
    const uint32_t got = ScreenCrc();
    EXPECT_EQ(got, crc) << name << std::hex << " 0x" << got;
    if (got != crc) DumpScreen(name);
  }
};

// Members are 58 px apart: the first name is at y 8, the second at 66. Wren takes the extreme
// values (top level, no HP, a condition) and Tam the ordinary ones, so both ways of writing a line
// are met in one list.
TEST_F(MenuWindows, PartyListShowsEveryMemberInItsPlace) {
  MakeParty({1, 2});
  TLcfgPlayerItem& tam = HeroOf(kTam);
  tam.Level = 3;
  tam.Hp = 20;
  tam.Sp = 30;
  tam.Row = 1;
  TLcfgPlayerItem& wren = HeroOf(kWren);
  // At the highest level there is no next one to reach, so the experience line is expected as
  // dashes.
  wren.Level = wren.GetMaxReachableLevel();
  wren.Hp = 0;
  wren.SetCondition(1, 1);
  Open();
  const TLumenSheet& sheet = menu_->PartyWindow.FrameSheet;
  char exp[32];
  // Two fields of seven and the slash, the same 15 places as the dashes. The numbers come from the
  // hero, so the test does not depend on the experience curve.
  std::snprintf(exp, sizeof exp, "%7d/%7d", tam.GetExp(), tam.GetNextLevelExp());
  ExpectTexts(sheet, {
                         {64, 8, 0, "Wren"},
                         {64, 24, 1, "L"},
                         {158, 24, 1, "H"},
                         {158, 40, 1, "S"},
                         {106, 24, wren.GetConditionColor(), "Dead"},
                         {64, 40, 0, "-------/-------"},
                         {170, 24, 5, "   0"},
                         {194, 24, 0, "/ 100"},
                         {194, 40, 0, "/  30"},
                         {64, 66, 0, "Tam"},
                         {152, 66, 0, "Knight"},
                         {76, 82, 0, " 3"},
                         {64, 98, 0, exp},
                         {170, 82, 4, "  20"},
                         {170, 98, 0, "  30"},
                     });
  // Faces: the front-row member 8 px further left.
  menu_->Draw();
  const TLcfMenuStatusWindow1& w = menu_->PartyWindow;
  // A face is 48 px square: from (4, 8) its last pixel is (51, 55). Testing both corners pins its
  // place and its size.
  EXPECT_EQ(ScreenAt(w.X + 4, w.Y + 8), test::IndexColor(FaceIndexOf(0)));
  EXPECT_EQ(ScreenAt(w.X + 51, w.Y + 55), test::IndexColor(FaceIndexOf(0)));
  // Tam has Row 1, so the face starts at 12, and the pixel at 4 must not show it yet.
  EXPECT_NE(ScreenAt(w.X + 4, w.Y + 66), test::IndexColor(FaceIndexOf(1)));
  EXPECT_EQ(ScreenAt(w.X + 12, w.Y + 66), test::IndexColor(FaceIndexOf(1)));
  ExpectPicture("main_menu", 0x6ad579f3);
}

TEST_F(MenuWindows, TargetListAndItsHeaders) {
  MakeParty({1, 2, 3});
  HeroOf(kTam).Hp = 20;
  Party().AddItem(kElixir, 7);
  Open();
  // The first key opens the item list, the second uses the elixir, the only item this test hands
  // out.
  Script({kDecision, kDecision});
  TLcfMenuStatusWindow2& target = menu_->TargetWindow;
  ASSERT_TRUE(target.WholeList);
  // 136 + 184 = 320: the window reaches the right edge of the screen.
  EXPECT_EQ(target.X, 136);
  EXPECT_EQ(target.Width, 184);
  ExpectTexts(target.FrameSheet, {
                                     {64, 8, 0, "Wren"},
                                     {64, 24, 1, "L"},
                                     {110, 24, 1, "H"},
                                     {110, 40, 1, "S"},
                                     {76, 24, 0, " 1"},
                                     {122, 82, 4, "  20"},
                                     {128, 98, 0, " 30"},
                                     {146, 82, 0, "/ 100"},
                                     {64, 124, 0, "Ivy"},
                                 });
  ExpectTexts(target.NameHeader.FrameSheet, {{8, 8, 0, "Elixir"}});
  ExpectTexts(target.CountHeader.FrameSheet, {{8, 8, 1, "Held"}, {116, 8, 0, " 7"}});
  const TRect cursor = target.GetCursorRect(0);
  // One cursor spans the three members: 3 * 58 less the 10 px gap below the last face is 164, so
  // it runs from y 8 to 172.
  EXPECT_EQ(cursor, Rect(64, 8, 176, 8 + 3 * 58 - 10));
  ExpectPicture("item_target_whole_list", 0x97dee952);
}

// A width is 6 px for each character plus 16, and the window is centred on 320: "Quit" gives 4 * 6
// + 16 = 40 at x (320 - 40) / 2 = 140. The question and the choices are measured separately, the
// choices by the longer of the two.
TEST_F(MenuWindows, QuitWindowWidthFollowsTheLongestText) {
  struct Case {
    std::string question, yes, no;
    int32_t questionX, questionWidth, choiceX, choiceWidth;
  };
  const Case cases[] = {
      {"Quit", "Yes", "No", 140, 40, 143, 34},
      {"Really quit ?", "Yes", "Not just now", 113, 94, 116, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    DataBase().LcfVocabulary.Term151 = c.question;
    DataBase().LcfVocabulary.Term152 = c.yes;
    DataBase().LcfVocabulary.Term153 = c.no;
    MakeParty({1});
    Open();
    // Quit is the ninth command, so it takes eight steps down from the first.
    Script({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDecision});
    const TLcfEndWindow& end = menu_->EndWindow;
    EXPECT_EQ(Rect(end.Question.X, end.Question.Y, end.Question.X + end.Question.Width, end.Question.Y + end.Question.Height),
              Rect(c.questionX, 72, c.questionX + c.questionWidth, 104));
    EXPECT_EQ(Rect(end.X, end.Y, end.X + end.Width, end.Y + end.Height), Rect(c.choiceX, 120, c.choiceX + c.choiceWidth, 168));
    ExpectTexts(end.Question.FrameSheet, {{8, 8, 0, c.question}});
    ExpectTexts(end.FrameSheet, {{8, 8, 0, c.yes}, {8, 24, 0, c.no}});
  }
}

TEST_F(MenuWindows, EquipmentScreen) {
  // Tam comes first in the party, so the second Decision of the script lands on Tam without moving
  // the cursor.
  MakeParty({2, 1});
  // A sword in both of the first two slots: the second slot is then labelled "Weapon" too. The two
  // empty slots still show their labels.
  HeroOf(kTam).Equipment = {kSword, kSword, 0, 0, kRing};
  Party().AddItem(kSword, 3);
  Open();
  Script({kDown, kDown, kDecision, kDecision});
  TLcfEquipWindow& equip = menu_->EquipWindow;
  ASSERT_TRUE(equip.IsVisible());
  EXPECT_EQ(Rect(equip.X, equip.Y, equip.X + equip.Width, equip.Y + equip.Height), Rect(0, 128, 320, 240));
  ExpectTexts(equip.Slots.FrameSheet, {
                                          {8, 8, 1, "Weapon"},
                                          {68, 8, 0, "Sword"},
                                          {8, 24, 1, "Weapon"},
                                          {68, 24, 0, "Sword"},
                                          {8, 40, 1, "Armor"},
                                          {8, 56, 1, "Helm"},
                                          {8, 72, 1, "Other"},
                                          {68, 72, 0, "Ring"},
                                      });
  ExpectTexts(equip.Stats.FrameSheet, {
                                          {8, 8, 0, "Tam"},
                                          {8, 24, 1, "Atk"},
                                          {56, 24, 0, "  40"},
                                          {80, 24, 1, "->"},
                                          {8, 72, 1, "Agi"},
                                          {56, 56, 0, "  14"},
                                      });
  ExpectTexts(equip.FrameSheet, {{8, 8, 0, "Sword"}, {128, 8, 0, ":  3"}});
  // The list's first choice tried on: the sword for the sword, all equal.
  Script({kDecision});
  ExpectTexts(equip.Stats.FrameSheet, {{92, 24, 0, "  40"}, {92, 72, 0, "  12"}});
  // Right moves on to the next choice, which lowers Atk from 40 to 30; a lower value is expected
  // in colour 3, an equal one in colour 0.
  Script({kRight});
  ExpectTexts(equip.Stats.FrameSheet, {{92, 24, 3, "  30"}});
  ExpectPicture("equipment_preview", 0x4442eef1);
}

TEST_F(MenuWindows, StatusScreen) {
  MakeParty({1, 2});
  TLcfJobItem& job = *DataBase().LcfJob.AddNext();
  job.Name = "Ranger";
  // The job gets a copy of Tam's own curves, so the expected numbers are the same whether the
  // hero's or the job's are used.
  job.StatCurves = DataBase().LcfPlayer.Find(kTam)->StatCurves;
  HeroOf(kTam).ClassId = job.ID;
  HeroOf(kTam).Row = 1;
  HeroOf(kTam).Level = 4;
  HeroOf(kTam).Equipment = {kSword, 0, 0, 0, 0};
  DataBase().LcfVocabulary.Term123 = "Level";
  DataBase().LcfVocabulary.Term124 = "HP";
  DataBase().LcfVocabulary.Term125 = "SP";
  DataBase().LcfVocabulary.Term127 = "Exp";
  Open();
  // Four steps down reach the fifth command, and one more in the party list reaches Tam, the
  // second member.
  Script({kDown, kDown, kDown, kDown, kDecision, kDown, kDecision});
  ASSERT_EQ(menu_->SubState, TLcfMenuScene::msStatus);
  TLcfStatusViewWindow& status = menu_->StatusViewWindow;
  ExpectTexts(status.FrameSheet, {
                                     {92, 8, 0, "Fond"},
                                     {8, 56, 1, "Nom"},
                                     {44, 72, 0, "Tam"},
                                     {8, 88, 1, "Classe"},
                                     {44, 104, 0, "Ranger"},
                                     {8, 120, 1, "Grade"},
                                     {44, 136, 0, "Knight"},
                                     {8, 152, 1, "Statut"},
                                     {8, 184, 1, "Level"},
                                     {74, 184, 0, " 4"},
                                 });
  ExpectTexts(status.HpPart.FrameSheet, {{8, 8, 1, "HP"}, {8, 24, 1, "SP"}, {8, 40, 1, "Exp"}, {98, 8, 0, "/    100"}});
  ExpectTexts(status.AbilityPart.FrameSheet, {{8, 8, 1, "Atk"}, {74, 8, 0, "  30"}, {74, 56, 0, "  12"}});
  ExpectTexts(status.EquipPart.FrameSheet, {{8, 8, 1, "Weapon"}, {68, 8, 0, "Sword"}, {8, 24, 1, "Weapon"}});
  menu_->Draw();
  // Tam's face is cell 1, drawn without the shift for the row that the party list has.
  EXPECT_EQ(ScreenAt(status.X + 8, status.Y + 8), test::IndexColor(FaceIndexOf(1)));
  ExpectPicture("status_screen", 0x39a2454);
  // Right: the next member, Wren, in the front row.
  Script({kRight});
  EXPECT_EQ(status.HeroId, kWren);
  ExpectTexts(status.FrameSheet, {{92, 8, 0, "Avant"}, {44, 72, 0, "Wren"}});
  Script({kCancel});
  EXPECT_EQ(menu_->SubState, TLcfMenuScene::msMain);
}

TEST_F(MenuWindows, CommandListColoursAndTeleportNames) {
  MakeParty({1});
  // With saving forbidden "Save" is still listed, but in colour 3.
  State().SaveAllowed = 0;
  State().Chunk140Flag = 1;
  Open();
  const TLumenSheet& commands = menu_->CommandWindow.FrameSheet;
  ExpectTexts(commands, {
                            {8, 8, 0, "Items"},
                            {8, 56, 3, "Save"},
                            {8, 104, 3, "Order"},
                            {8, 120, 0, "Wait"},
                            {8, 136, 0, "Quit"},
                        });
  // Nine commands give 16 * 9 + 32 = 176, below the limit of 240, so 176 is the height expected
  // here.
  EXPECT_EQ(menu_->CommandWindow.Height, 16 * 9 + 32 > 240 ? 240 : 16 * 9 + 32);

  MakeParty({1});
  game_.WriteFile("Map0002.Imu", test::HeaderOnlyMapBytes());
  // The teleport list shows the name from the map tree, found by the target's map id 2.
  fake_.MapTree.GetOrCreate(2)->Name = "Harbor";
  save_->LcfgTeleport->AddTarget(2, 1, 1, false, 0);
  HeroOf(kWren).LearnSkill(kTeleport);
  Open();
  // Down and Decision open the skills, the next Decision picks the only member, the last one the
  // only skill learned here.
  Script({kDown, kDecision, kDecision, kDecision});
  ASSERT_EQ(menu_->SubState, TLcfMenuScene::msTeleport);
  ExpectTexts(menu_->TeleportWindow.FrameSheet, {{8, 8, 0, "Harbor"}});
}

}  // namespace
}  // namespace kestrel
