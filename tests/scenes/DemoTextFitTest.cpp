// Every text of the demo is shown whole: each message line and choice of its scripts types out in
// the real message box (beside a face where the script shows one), the shops' lines stay within the
// bytes the shop draws, and each name fits the room the windows that show it give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/DemoGame.h"
#include "gamestate/LGD_Scripter.h"
#include "scenes/GameMessageWindow.h"
#include "scenes/LS_Shop.h"
#include "tests/scenes/WindowFixture.h"
#include "tests/support/GameFolderWriter.h"

namespace kestrel {
namespace {

// The face a message is shown beside; none when Name is empty.
struct TFace {
  std::string Name;
  bool Right = false;
};

// A text of the demo and where it comes from.
struct TText {
  std::string Where;
  std::string Text;
  TFace Face;
};

// What the demo's scripts show in the message box and in the shops.
struct TScriptTexts {
  std::vector<TText> Lines;
  std::vector<TText> Choices;
  // Shop lines, their message set's.
  std::vector<TText> ShopLines;
  // Scripts that leave a face set for the next message of another script.
  std::vector<std::string> FaceLeftSet;
};

// Pen advance of text as the system graphic lays it out: 6 pixels a byte, a double-byte character
// or an extra-font "$" glyph 12, "$$" 6, a half space 3.
int32_t PenWidth(std::string_view text, const CodePage& codePage) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  int32_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const char b = text[at];
    const bool next = at + 1 < text.size();
    if (b == HalfSpace) {
      width += 3;
      at += 1;
    } else if (b == '$' && next && (letter(text[at + 1]) || text[at + 1] == '$')) {
      width += text[at + 1] == '$' ? 6 : 12;
      at += 2;
    } else if (codePage.IsLeadByte(static_cast<uint8_t>(b)) && next) {
      width += 12;
      at += 2;
    } else {
      width += 6;
      at += 1;
    }
  }
  return width;
}

// The line without the escape codes the box acts on instead of typing: a backslash with its letter
// and bracketed number; "\\" is typed as one backslash.
std::string Typed(std::string_view line) {
  std::string out;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\\' || at + 1 >= line.size()) {
      out += line[at];
      continue;
    }
    ++at;
    if (line[at] == '\\') {
      out += '\\';
      continue;
    }
    if (at + 1 < line.size() && line[at + 1] == '[') {
      const size_t end = line.find(']', at);
      at = end == std::string_view::npos ? line.size() : end;
    }
  }
  return out;
}

void CollectScript(const TLcfEventScriptList& lines, const std::string& where, const TLcfVocabulary& terms,
                   TScriptTexts& texts) {
  TFace face;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const TLcfEventScriptLine& line = *lines.Lines(i);
    switch (line.Code) {
      case ecSetMessageFace:
        face = {line.Text, line.GetParam(1) != 0};
        break;
      case ecShowMessage:
      case 20110:  // a further line of the message
        texts.Lines.push_back({where, line.Text, face});
        break;
      case ecChoiceCase:
        // Case 4 is the cancel case, shown as no choice.
        if (line.GetParam(0) <= 3) texts.Choices.push_back({where, line.Text, face});
        break;
      case ecShowInn: {
        // The inn's question as the inn command writes it, with the price it asks.
        const TLcfVocabularyInn& inn = *terms.GetInn(line.GetParam(0));
        const std::string price = std::string(1, HalfSpace) + std::to_string(line.GetParam(1)) + terms.Term95;
        texts.Lines.push_back({where + " (inn)", "\\$" + inn.PricePrefix + price + inn.PriceSuffix, face});
        texts.Lines.push_back({where + " (inn)", inn.Question, face});
        texts.Choices.push_back({where + " (inn)", "\\C[0]" + inn.StayChoice, face});
        texts.Choices.push_back({where + " (inn)", "\\C[0]" + inn.LeaveChoice, face});
        break;
      }
      case ecOpenShop: {
        const TLcfVocabularyShop& shop = *terms.GetShop(line.GetParam(1));
        for (const std::string* text : {&shop.Greeting, &shop.FollowUp, &shop.BuyPrompt, &shop.BuyQuantityPrompt,
                                        &shop.BoughtMessage, &shop.SellPrompt, &shop.SellQuantityPrompt,
                                        &shop.SoldMessage}) {
          texts.ShopLines.push_back({where + " (shop)", *text, face});
        }
        // The action choice: two spaces before each term.
        for (const std::string* term : {&shop.BuyTerm, &shop.SellTerm, &shop.LeaveTerm}) {
          texts.ShopLines.push_back({where + " (shop)", "  " + *term, face});
        }
        break;
      }
      default:
        break;
    }
  }
  if (!face.Name.empty()) texts.FaceLeftSet.push_back(where);
}

// Every script of the demo: the pages of the events of every map, the common events and the troops'
// battle pages.
TScriptTexts CollectScripts(test::TGameFolderWriter& game) {
  TScriptTexts texts;
  const TLcfDataBase& db = game.Database;
  const TLcfVocabulary& terms = db.LcfVocabulary;
  for (int32_t m = 0; m < game.MapTree.Count(); ++m) {
    const TLcfMapTreeItem& node = *game.MapTree.Items(m);
    if (node.ID == 0) continue;
    const TLcfMap& map = game.Map(node.ID);
    for (int32_t e = 0; e < map.Events.Count(); ++e) {
      const TLcfEventItem& event = *map.Events.Items(e);
      for (int32_t p = 0; p < event.Pages.Count(); ++p) {
        const std::string where = node.Name + " " + event.Name + " page " + std::to_string(event.Pages.Items(p)->ID);
        CollectScript(event.Pages.Items(p)->Lines, where, terms, texts);
      }
    }
  }
  for (int32_t c = 0; c < db.LcfCommonEvent.Count(); ++c) {
    const TLcfCommonEventItem& common = *db.LcfCommonEvent.Items(c);
    CollectScript(common.Lines, "common event " + common.Name, terms, texts);
  }
  for (int32_t t = 0; t < db.LcfMonGroup.Count(); ++t) {
    const TLcfMonGroupItem& troop = *db.LcfMonGroup.Items(t);
    for (int32_t p = 0; p < troop.Pages.Count(); ++p) {
      CollectScript(troop.Pages.Items(p)->Lines, "troop " + troop.Name, terms, texts);
    }
  }
  return texts;
}

// Keeps what the box draws.
class DrawnMessageWindow : public TLcfMessageWindow {
public:
  using TLcfMessageWindow::TLcfMessageWindow;
  void DrawText(int32_t x, int32_t y, bool immediate, int32_t color, std::string_view text) override {
    Drawn += text;
    TLcfMessageWindow::DrawText(x, y, immediate, color, text);
  }
  std::string Drawn;
};

class DemoTextFit : public test::WindowTest {
protected:
  DemoTextFit() {
    // The demo's records, made in the fixture's game folder writer and never written.
    demo::MakeDemoGame(game_);
    Begin();
    const TLcfDataBase& db = game_.Database;
    for (int32_t i = 0; i < db.LcfPlayer.Count(); ++i) heroes_[db.LcfPlayer.Items(i)->ID] = db.LcfPlayer.Items(i)->Name;
    party_.assign(db.LcfSystem.Party.begin(), db.LcfSystem.Party.end());
  }

  // The text the box drew of a line (or a choice) typed to its end, beside the face; "" and a
  // failure when the box did not take the line.
  std::string TypeOut(const std::string& text, const TFace& face, bool choice) {
    System().FaceName = face.Name;
    System().FaceRight = face.Right ? 1 : 0;
    System().MessageFromEvent = 1;
    System().SceneState = ssTitle;
    DrawnMessageWindow box(Services(), Links());
    box.SetupMessage();
    if (choice) {
      box.AddChoice(text);
    } else {
      box.AddLine(text);
    }
    if (box.LineCount() != 1) {
      ADD_FAILURE() << "the box did not take " << text;
      return "";
    }
    Keys(0);
    for (int frame = 0; frame < 1000 && box.CurrentLine < box.LineCount(); ++frame) box.Update();
    EXPECT_EQ(box.CurrentLine, 1) << "typed to its end";
    return box.Drawn;
  }
};

TEST_F(DemoTextFit, EveryMessageLineAndChoiceTypesWholeBesideItsFace) {
  const TScriptTexts texts = CollectScripts(game_);
  // The talks the demo has: the villager's message has a face, the others none.
  ASSERT_GT(texts.Lines.size(), 30u);
  ASSERT_GE(texts.Choices.size(), 6u);
  bool besideAFace = false;
  for (const bool choice : {false, true}) {
    for (const TText& line : choice ? texts.Choices : texts.Lines) {
      SCOPED_TRACE(line.Where + ": " + line.Text + (line.Face.Name.empty() ? "" : " (beside a face)"));
      besideAFace = besideAFace || !line.Face.Name.empty();
      const std::string shown = (choice ? "  " : "") + Typed(line.Text);
      EXPECT_EQ(TypeOut(line.Text, line.Face, choice), shown);
    }
  }
  EXPECT_TRUE(besideAFace);
  // So that no other script's message is shown beside a face it did not ask for.
  EXPECT_TRUE(texts.FaceLeftSet.empty()) << texts.FaceLeftSet.front() << " leaves its face set";
}

TEST_F(DemoTextFit, BattleMessagesFitTheirBoxes) {
  const TLcfDataBase& db = game_.Database;
  const TLcfVocabulary& terms = db.LcfVocabulary;
  // The defeat banner is typed by the message box.
  EXPECT_EQ(TypeOut(terms.Term6, {}, false), terms.Term6);
  // After a victory, through the message box: the troop's experience and gold, each monster's item.
  for (int32_t t = 0; t < db.LcfMonGroup.Count(); ++t) {
    const TLcfMonGroupItem& troop = *db.LcfMonGroup.Items(t);
    SCOPED_TRACE("troop " + troop.Name);
    int32_t exp = 0, gold = 0;
    std::vector<std::string> lines = {terms.Term5 + "\\|"};
    for (int32_t k = 0; k < troop.Members.Count(); ++k) {
      const TLcfMonsterItem* monster = db.LcfMonster.Find(troop.Members.Items(k)->MonsterID);
      ASSERT_NE(monster, nullptr);
      exp += monster->Field11;
      gold += monster->Field12;
      if (const TLcfItemItem* item = db.LcfItem.Find(monster->Field13)) lines.push_back(item->Name + terms.Term10 + "\\.");
    }
    lines.push_back(std::to_string(exp) + HalfSpace + terms.Term7 + "\\.");
    lines.push_back(terms.Term8 + HalfSpace + std::to_string(gold) + terms.Term95 + terms.Term9 + "\\.");
    for (const std::string& line : lines) EXPECT_EQ(TypeOut(line, {}, false), Typed(line)) << line;
  }
  // The battle's own one-line box, 320 wide, its text from x 8 to its frame.
  for (const std::string* term : {&terms.Term2, &terms.Term4, &terms.Term38}) {
    EXPECT_LE(PenWidth(*term, fake_.GameCodePage), 320 - 16) << *term;
  }
}

TEST_F(DemoTextFit, ShopLinesStayWithinTheBytesTheShopDraws) {
  const TScriptTexts texts = CollectScripts(game_);
  ASSERT_FALSE(texts.ShopLines.empty());
  for (const TText& line : texts.ShopLines) {
    SCOPED_TRACE(line.Where + ": " + line.Text);
    // The shop cuts its lines to 50 bytes, 38 beside a face.
    const size_t limit = line.Face.Name.empty() ? 50 : 38;
    EXPECT_EQ(CutText(line.Text, limit, fake_.GameCodePage), line.Text);
  }
}

// The room each kind of name has in the narrowest window that shows it, from the windows' layout.
TEST_F(DemoTextFit, EveryNameFitsTheWindowsThatShowIt) {
  const TLcfDataBase& db = game_.Database;
  const TLcfVocabulary& terms = db.LcfVocabulary;
  struct TRoom {
    const char* Where;
    int32_t Pixels;
    std::vector<std::string> Texts;
  };
  std::vector<std::string> heroes, titles, items, descriptions, skills, monsters, commands, conditions, maps;
  for (int32_t i = 0; i < db.LcfPlayer.Count(); ++i) {
    heroes.push_back(db.LcfPlayer.Items(i)->Name);
    titles.push_back(db.LcfPlayer.Items(i)->Title);
  }
  for (int32_t i = 0; i < db.LcfItem.Count(); ++i) {
    items.push_back(db.LcfItem.Items(i)->Name);
    descriptions.push_back(db.LcfItem.Items(i)->Description);
  }
  for (int32_t i = 0; i < db.LcfSkill.Count(); ++i) {
    skills.push_back(db.LcfSkill.Items(i)->Name);
    descriptions.push_back(db.LcfSkill.Items(i)->Description);
  }
  for (int32_t i = 0; i < db.LcfMonster.Count(); ++i) monsters.push_back(db.LcfMonster.Items(i)->Name);
  for (int32_t i = 0; i < db.LcfBattle.Commands.Count(); ++i) commands.push_back(db.LcfBattle.Commands.Items(i)->Name);
  for (int32_t i = 0; i < db.LcfStatus.Count(); ++i) conditions.push_back(db.LcfStatus.Items(i)->Name);
  for (int32_t i = 0; i < game_.MapTree.Count(); ++i) maps.push_back(game_.MapTree.Items(i)->Name);
  const std::vector<TRoom> rooms = {
      // The order screen's lists, 88 wide, their names from x 8 to the frame (the battle status gives
      // 76: the name at x, the condition at x + 76).
      {"hero names: the party order lists", 88 - 16, heroes},
      // The menu's party list, 232 wide: the title from x 152 to the frame.
      {"hero titles: the menu's party list", 232 - 8 - 152, titles},
      // Item lists: the name at x, the count at x + 120 (the shop's price at x + 132).
      {"item names: the item and sell lists", 120, items},
      {"skill names: the skill lists (the cost at x + 120)", 120, skills},
      // The help line, 320 wide, from x 8.
      {"descriptions: the help line", 320 - 16, descriptions},
      // The battle's target list, 104 wide.
      {"monster names: the battle's target list", 104 - 16, monsters},
      // The hero's command window and the party's, 76 wide.
      {"battle commands", 76 - 16, commands},
      {"party commands", 76 - 16, {terms.Term101, terms.Term102, terms.Term103, terms.Term119}},
      // The battle status: the condition at x + 76, the HP at x + 132.
      {"conditions: the battle status", 132 - 76, conditions},
      // The menu's command window, 88 wide.
      {"menu commands", 88 - 16,
       {terms.Term106, terms.Term107, terms.Term108, terms.Term110, terms.Term112, terms.Term118, terms.Term119,
        terms.Term120, terms.Term121}},
      // The equipment slots: the slot word at x, the item at x + 60.
      {"equipment slots", 60, {terms.Term136, terms.Term137, terms.Term138, terms.Term139, terms.Term140}},
      // The shop's counts: the word at 8, the count at 116.
      {"held and worn", 116 - 8, {terms.Term92, terms.Term93}},
      // The teleport list, 320 wide, two columns.
      {"map names: the teleport list", 160 - 16, maps},
  };
  for (const TRoom& room : rooms) {
    SCOPED_TRACE(room.Where);
    ASSERT_FALSE(room.Texts.empty());
    for (const std::string& text : room.Texts) {
      EXPECT_LE(PenWidth(text, fake_.GameCodePage), room.Pixels) << text;
    }
  }
}

}  // namespace
}  // namespace kestrel
