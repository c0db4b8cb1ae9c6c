/*
 * Checks the item and skill lists of the menu and the battle: their places, the entries they show
 * and in what colour, and what the cursor picks. The fixture fills a small database, and Start
 * builds save data and scene services over it; a window is made from both, then laid out and drawn
 * by Setup. Start has to come before Hero, Party, Scene and Graphic, which dereference what it
 * builds. Text is compared through a window that records its DrawText calls, or looked for on a
 * window's sheet.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "scenes/GameWindowsSimple.h"
#include "tests/scenes/WindowFixture.h"

namespace kestrel {
namespace {

using test::ShowsText;

// One recorded DrawText call without its immediate flag. The stream operator makes a failed
// comparison readable; PrintToString escapes control bytes, which would not show otherwise.
struct DrawnText {
  int32_t x, y, color;
  std::string text;
  friend bool operator==(const DrawnText&, const DrawnText&) = default;
  friend std::ostream& operator<<(std::ostream& out, const DrawnText& t) {
    return out << "{" << t.x << ", " << t.y << ", colour " << t.color << ", " << testing::PrintToString(t.text) << "}";
  }
};

// A list window that records the text its items draw.
template <class Window>
class Recording : public Window {
public:
  using Window::Window;
  void DrawText(int32_t x, int32_t y, bool immediate, int32_t color, std::string_view text) override {
    Texts.push_back({x, y, color, std::string(text)});
    Window::DrawText(x, y, immediate, color, text);
  }
  std::vector<DrawnText> Texts;
};

struct Box {
  int32_t x, y, width, height;
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ") " << b.width << " x " << b.height;
  }
};
Box PlaceOf(const TLcfWindow& w) { return {w.X, w.Y, w.Width, w.Height}; }

// Items, skills, one hero and the battle commands; the save data over them on our own System picture.
class ListWindowsTest : public test::WindowTest {
protected:
  // The ids follow the order in which the constructor adds entries to the emptied catalogs, so an
  // entry put in the middle there would shift the constants after it.
  enum ItemId { kPotion = 1, kSword = 2, kTonic = 3 };
  enum SkillId { kFire = 1, kBlade = 2, kBolt = 3, kKick = 4, kLight = 5 };
  enum CommandId { kAttack = 1, kMagic = 2, kGuard = 3, kTech = 4, kSongs = 5 };

  ListWindowsTest() {
    TLcfDataBase& db = DataBase();
    db.LcfItem.Clear();
    db.LcfSkill.Clear();
    db.LcfPlayer.Clear();
    db.LcfBattle.Commands.Clear();
    Item("Potion", 6, "Heals 50 HP");
    Item("Sword", 1, "A plain blade");
    Item("Tonic", 6, "");
    Skill("Fire", 0, "Burns one foe");
    Skill("Blade", 4, "Cuts");
    Skill("Bolt", 4, "Strikes");
    Skill("Kick", 5, "Kicks");
    Skill("Light", 3, "");
    // Magic, Tech and Songs share type 2, with Guard between them. The skill kind goes by the
    // place among the type 2 commands, not by the id: Tech is the fourth command but the second of
    // its type.
    for (const auto& [name, type] : {std::pair{"Attack", 0}, std::pair{"Magic", 2}, std::pair{"Guard", 3},
                                     std::pair{"Tech", 2}, std::pair{"Songs", 2}}) {
      TLcfBattleCMDItem& command = *db.LcfBattle.Commands.AddNext();
      command.Name = name;
      command.Type = type;
    }
    TLcfPlayerItem& alex = *db.LcfPlayer.AddNext();
    alex.Name = "Alex";
    InitStatCurves(alex.StatCurves);
    db.LcfVocabulary.Term128 = "L";
    db.LcfVocabulary.Term129 = "H";
    db.LcfVocabulary.Term130 = "S";
    db.LcfVocabulary.Term126 = "Fine";
  }

  void Item(const std::string& name, uint8_t type, const std::string& description) {
    TLcfItemItem& item = *DataBase().LcfItem.AddNext();
    item.Name = name;
    item.Type = type;
    item.Description = description;
  }
  void Skill(const std::string& name, uint8_t type, const std::string& description) {
    TLcfSkillItem& skill = *DataBase().LcfSkill.AddNext();
    skill.Name = name;
    skill.Type = type;
    skill.Description = description;
    skill.SpCost = 3;
  }

  // The save data, in a scene; the hero knows every skill with 50 of 210 SP.
  void Start(uint8_t scene) {
    // Replaces the save data of an earlier call, so windows made on that must be gone by then; the
    // looping tests keep theirs inside the loop body. The scene services are remade too, as they
    // take the new save data's system.
    save_ = std::make_unique<TLcfgSaveData>(fake_.Services);
    save_->Reset();
    scene_ = std::make_unique<TSceneServices>(TSceneServices{fake_.Services, *save_->LcfgSystem, nullptr});
    save_->LcfgSystem->SceneState = scene;
    TLcfgPlayerItem& hero = Hero();
    for (int32_t id = kFire; id <= kLight; ++id) hero.LearnSkill(id);
    hero.MaxSpBonus = 210;
    hero.Sp = 50;
  }
  TLcfgPlayerItem& Hero() { return *save_->LcfgPlayer->GetHero(1); }
  TLcfgPartyInfo& Party() { return *save_->LcfgPartyInfo; }
  TSceneServices& Scene() { return *scene_; }
  TLcfSystemGraphic& Graphic() { return *save_->LcfgSystem->SystemGraphic; }

  std::unique_ptr<TLcfgSaveData> save_;
  std::unique_ptr<TSceneServices> scene_;
};

// ---- places

TEST_F(ListWindowsTest, ListsArePlacedByTheSceneTheBattleLayoutAndTheWindowSize) {
  struct Case {
    uint8_t scene;
    int32_t layout, small;
    Box list;
    int32_t rowHeight;
    Box spWindow;  // width 0: not set up
  };
  // The small battle lists lose 12 pixels at the top and keep their lower edge: 160 + 80 and 172 +
  // 68 are both 240, and in layout 2, 64 + 80 and 76 + 68 are both 144.
  const Case cases[] = {
      {ssMenu, 0, 0, {0, 32, 320, 208}, 16, {260, 136, 60, 32}},
      // The small windows are the battle's alone.
      {ssMenu, 0, 1, {0, 32, 320, 208}, 16, {260, 136, 60, 32}},
      {ssMenu, 2, 0, {0, 32, 320, 208}, 16, {0, 0, 0, 0}},
      {ssBattle, 0, 0, {0, 160, 320, 80}, 16, {260, 136, 60, 32}},
      {ssBattle, 0, 1, {0, 172, 320, 68}, 15, {260, 154, 60, 20}},
      {ssBattle, 1, 0, {0, 160, 320, 80}, 16, {0, 0, 0, 0}},
      {ssBattle, 1, 1, {0, 172, 320, 68}, 15, {0, 0, 0, 0}},
      {ssBattle, 2, 0, {0, 64, 320, 80}, 16, {0, 0, 0, 0}},
      {ssBattle, 2, 1, {0, 76, 320, 68}, 15, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << int{c.scene} << ", layout " << c.layout << ", small " << c.small);
    DataBase().LcfBattle.Field7 = c.layout;
    DataBase().LcfBattle.Field20 = c.small;
    Start(c.scene);
    // The party holds two kinds of item and the hero one, so the item count tells which list the
    // window took: the party's in the menu, the hero's in battle.
    Party().AddItem(kPotion, 2);
    Party().AddItem(kSword, 1);
    Hero().BattleItems = {{kTonic, 4}};

    TLcfItemWindow items(Scene(), *save_);
    items.Setup(c.scene == ssMenu ? 0 : 1);
    EXPECT_EQ(PlaceOf(items), c.list);
    EXPECT_EQ(items.RowHeight, c.rowHeight);
    EXPECT_EQ(items.Columns, 2);
    EXPECT_EQ(PlaceOf(items.Help), (Box{0, 0, 320, 32}));
    EXPECT_EQ(items.ItemCount, c.scene == ssMenu ? 2 : 1);
    EXPECT_EQ(items.ShownCount, items.ItemCount);
    EXPECT_TRUE(items.Active);

    TLcfSkillWindow skills(Scene(), *save_);
    skills.Setup(1, kAttack);
    // In the menu the skill list starts 32 pixels below where the item list does, leaving room for
    // the hero window, and still ends at 64 + 176 = 240.
    EXPECT_EQ(PlaceOf(skills), (c.scene == ssMenu ? Box{0, 64, 320, 176} : c.list));
    EXPECT_EQ(PlaceOf(skills.Help), (Box{0, 0, 320, 32}));
    EXPECT_EQ(skills.HeroWindow.IsVisible(), c.scene == ssMenu);
    if (c.scene == ssMenu) {
      EXPECT_EQ(PlaceOf(skills.HeroWindow), (Box{0, 32, 320, 32}));
    }
    EXPECT_EQ(skills.SpWindow.IsVisible(), c.spWindow.width > 0);
    if (c.spWindow.width > 0) {
      EXPECT_EQ(PlaceOf(skills.SpWindow), c.spWindow);
      // "%3d/%3d": SP and max SP.
      EXPECT_TRUE(ShowsText(Graphic(), skills.SpWindow.FrameSheet, 8, c.spWindow.height == 20 ? 2 : 8, 0, " 50/210"));
    }
    EXPECT_EQ(skills.ItemCount, 5);

    // The SP window is drawn in the battle alone: its top left corner on the screen.
    if (c.spWindow.width > 0) {
      // In layout 0 the SP window is visible in the menu too, so IsVisible cannot show whether it
      // is drawn. With colour 3 laid down first, the corner has the frame's colour only if this
      // draw put it there.
      for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, test::IndexColor(3));
      skills.Draw();
      const bool corner =
          Screen().GetScanLine(c.spWindow.y)[c.spWindow.x] == test::IndexColor(test::FramePieceIndex(0, 0));
      EXPECT_EQ(corner, c.scene == ssBattle && c.layout == 0);
    }

    skills.Hide();
    EXPECT_FALSE(skills.Help.IsVisible() || skills.HeroWindow.IsVisible() || skills.SpWindow.IsVisible());
    items.Hide();
    EXPECT_FALSE(items.Help.IsVisible() || items.IsVisible());
  }
}

// ---- items

TEST_F(ListWindowsTest, ItemsShowNameCountAndWhetherTheyCanBeUsedNow) {
  Start(ssMenu);
  Party().AddItem(kPotion, 12);
  Party().AddItem(kSword, 1);
  Recording<TLcfItemWindow> menu(Scene(), *save_);
  menu.Setup(0);
  // Two to a row, the count 120 pixels on; a sword is no use from the menu.
  EXPECT_EQ(menu.Texts, (std::vector<DrawnText>{{8, 8, 0, "Potion"},
                                                {128, 8, 0, ": 12"},
                                                {168, 8, 3, "Sword"},
                                                {288, 8, 3, ":  1"}}));
  EXPECT_EQ(menu.CurrentItemId(), kPotion);
  // An octal escape takes at most three digits, so this is byte 1 followed by the characters 50.
  // The help text has byte 1 where the description has a space.
  EXPECT_EQ(menu.Help.Text, "Heals\00150\001HP");
  EXPECT_TRUE(menu.CanSelect(kPotion));
  // CurrentItemId returns 0 for an empty list, so 0 has to be refused as a choice.
  EXPECT_FALSE(menu.CanSelect(0));
  EXPECT_FALSE(menu.CanSelect(-1));
  // The help follows the cursor once the window is open.
  Keys(test::kRight);
  menu.Update();
  EXPECT_EQ(menu.CurrentItemId(), kSword);
  EXPECT_EQ(menu.Help.Text, "A\001plain\001blade");
  // Entries past the shown ones are not drawn and cannot be chosen.
  menu.ShownCount = 1;
  menu.Texts.clear();
  menu.Refresh();
  EXPECT_EQ(menu.Texts.size(), 2u);
  EXPECT_FALSE(menu.CanSelect(kSword));

  // In battle a hero's own list.
  save_->LcfgSystem->SceneState = ssBattle;
  Hero().BattleItems = {{kTonic, 3}, {kSword, 1}};
  Recording<TLcfItemWindow> battle(Scene(), *save_);
  battle.Setup(1);
  EXPECT_EQ(battle.Texts, (std::vector<DrawnText>{{8, 8, 0, "Tonic"},
                                                  {128, 8, 0, ":  3"},
                                                  {168, 8, 3, "Sword"},
                                                  {288, 8, 3, ":  1"}}));
  EXPECT_EQ(battle.CurrentItemId(), kTonic);
  EXPECT_EQ(battle.Help.Text, "");
  battle.SetIndex(1);
  EXPECT_EQ(battle.CurrentItemId(), kSword);

  // Nothing to show: no item, no help, nothing to choose.
  Hero().BattleItems.clear();
  battle.Setup(1);
  EXPECT_EQ(battle.ItemCount, 0);
  EXPECT_EQ(battle.CurrentItemId(), 0);
  EXPECT_EQ(battle.Help.Text, "");
  EXPECT_FALSE(battle.CanSelect(battle.CurrentItemId()));
}

TEST_F(ListWindowsTest, EntriesTheDatabaseLostDrawAsEmptyAndUnusable) {
  Start(ssMenu);
  Party().AddItem(kPotion, 1);
  Party().AddItem(40, 2);
  Recording<TLcfItemWindow> items(Scene(), *save_);
  items.Setup(0);
  EXPECT_EQ(items.Texts, (std::vector<DrawnText>{{8, 8, 0, "Potion"}, {128, 8, 0, ":  1"}, {168, 8, 3, ""},
                                                 {288, 8, 3, ":  2"}}));
  items.SetIndex(1);
  items.Update();
  EXPECT_EQ(items.CurrentItemId(), 40);
  // The help began with the potion's text, so an empty one shows that moving to the lost item
  // replaced it.
  EXPECT_EQ(items.Help.Text, "");

  Hero().Skills.insert(Hero().Skills.begin() + 1, 40);
  Recording<TLcfSkillWindow> skills(Scene(), *save_);
  skills.Setup(1, 0);
  EXPECT_EQ(skills.SkillAt(1), nullptr);
  std::vector<std::string> names;
  for (const DrawnText& t : skills.Texts) {
    // Costs begin with a dash. The first character of an empty string reads as the null character,
    // so an empty name drawn for the lost skill would be kept here and make a sixth entry.
    if (t.text[0] != '-') names.push_back(t.text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Fire", "Blade", "Bolt", "Kick", "Light"}));
}

// ---- skills

TEST_F(ListWindowsTest, SkillCostsAreFixedOrAShareOfMaxSpAndHalvedByEquipment) {
  // An accessory that halves SP costs.
  Item("Sage Ring", 5, "");
  DataBase().LcfItem.Find(4)->Field27 = 1;
  // Halving a fixed cost rounds up: 7 gives 4, 1 stays 1 and 0 stays 0. A share of max SP rounds
  // down: 15 percent of 210 is 31.5 and costs 31, and half of that share, 15.75, costs 15.
  struct Case {
    bool percent;
    int32_t value;
    bool half;
    const char* cost;
  };
  // Max SP 210.
  const Case cases[] = {
      {false, 7, false, "-  7"}, {false, 7, true, "-  4"},    {false, 1, true, "-  1"},
      {false, 0, true, "-  0"},  {false, 999, false, "-999"}, {true, 15, false, "- 31"},
      {true, 15, true, "- 15"},  {true, 100, true, "-105"},   {true, 0, false, "-  0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.percent ? "percent " : "fixed ") << c.value << (c.half ? ", half" : ""));
    TLcfSkillItem& fire = *DataBase().LcfSkill.Find(kFire);
    // The cost field not in use is set to 0, so a cost read from the wrong one does not pass for
    // the expected value.
    fire.UsePercentCost = c.percent ? 1 : 0;
    fire.PercentCost = c.percent ? c.value : 0;
    fire.SpCost = c.percent ? 0 : c.value;
    Start(ssMenu);
    ASSERT_EQ(Hero().GetMaxSp(), 210);
    if (c.half) Hero().SetEquipmentSlot(4, 4);
    Recording<TLcfSkillWindow> window(Scene(), *save_);
    window.Setup(1, 0);
    ASSERT_GE(window.Texts.size(), 2u);
    EXPECT_EQ(window.Texts[0].text, "Fire");
    // Some costs here, such as 999 and 105, are above the hero's 50 SP, so the colour is not
    // fixed: the cost has to match its name's, whichever that is.
    EXPECT_EQ(window.Texts[1], (DrawnText{128, 8, window.Texts[0].color, c.cost}));
  }
}

TEST_F(ListWindowsTest, SkillsTheHeroCannotUseAreGreyed) {
  Start(ssBattle);
  // 51 is one more than the hero's 50 SP and greys the skill; 50 uses up the last of it and is
  // still allowed.
  DataBase().LcfSkill.Find(kBlade)->SpCost = 51;
  DataBase().LcfSkill.Find(kBolt)->SpCost = 50;
  // Light costs 3, which the hero can pay, so its grey does not come from a lack of SP.
  DataBase().LcfSkill.Find(kLight)->Field19 = 0;
  Recording<TLcfSkillWindow> window(Scene(), *save_);
  window.Setup(1, 0);
  std::vector<std::pair<std::string, int32_t>> names;
  for (const DrawnText& t : window.Texts) {
    if (t.text[0] != '-') names.emplace_back(t.text, t.color);
  }
  EXPECT_EQ(names, (std::vector<std::pair<std::string, int32_t>>{
                       {"Fire", 0}, {"Blade", 3}, {"Bolt", 0}, {"Kick", 0}, {"Light", 3}}));
}

TEST_F(ListWindowsTest, ASkillSubsetCommandShowsTheSkillsOfItsOwnKind) {
  struct Case {
    uint8_t scene;
    int32_t command;
    bool filtered;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {ssBattle, kAttack, false, {"Fire", "Blade", "Bolt", "Kick", "Light"}},
      // The first subset command takes kind 4, the second kind 5, the third kind 6 (nobody knows one).
      {ssBattle, kMagic, true, {"Blade", "Bolt"}},
      {ssBattle, kTech, true, {"Kick"}},
      {ssBattle, kSongs, true, {}},
      {ssBattle, kGuard, false, {"Fire", "Blade", "Bolt", "Kick", "Light"}},
      {ssBattle, 99, false, {"Fire", "Blade", "Bolt", "Kick", "Light"}},
      // The menu has no commands.
      {ssMenu, kMagic, false, {"Fire", "Blade", "Bolt", "Kick", "Light"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << int{c.scene} << ", command " << c.command);
    Start(c.scene);
    Recording<TLcfSkillWindow> window(Scene(), *save_);
    window.Setup(1, c.command);
    EXPECT_EQ(window.Filtered, c.filtered);
    EXPECT_EQ(window.ItemCount, static_cast<int32_t>(c.shown.size()));
    std::vector<std::string> names;
    // Runs one position past either end of the list, where SkillAt has to return null.
    for (int32_t i = -1; i <= window.ItemCount; ++i) {
      const TLcfSkillItem* skill = window.SkillAt(i);
      if (i < 0 || i >= window.ItemCount) {
        EXPECT_EQ(skill, nullptr) << "position " << i;
      } else if (skill) {
        names.push_back(skill->Name);
      }
    }
    EXPECT_EQ(names, c.shown);
    const TLcfSkillItem* current = window.CurrentSkill();
    EXPECT_EQ(current ? current->Name : "", c.shown.empty() ? "" : c.shown[0]);
    EXPECT_EQ(window.Help.Text, current ? HalfSpaced(current->Description, CodePage(1252)) : "");
  }
}

TEST_F(ListWindowsTest, SelectingASkillMovesTheCursorToIt) {
  Start(ssBattle);
  TLcfSkillWindow window(Scene(), *save_);
  window.Setup(1, kAttack);
  window.SelectSkill(kKick);
  EXPECT_EQ(window.Index, 3);
  EXPECT_EQ(window.CurrentSkill()->ID, kKick);
  window.SelectSkill(77);
  EXPECT_EQ(window.Index, 3);
  // In a subset the place is the subset's.
  window.Setup(1, kMagic);
  // Bolt is at index 2 in the full list but at 1 in the subset of Blade and Bolt.
  window.SelectSkill(kBolt);
  EXPECT_EQ(window.Index, 1);
  window.SelectSkill(kKick);
  EXPECT_EQ(window.Index, 1);
  // Twice in the list: the last.
  window.SubsetList = {kBlade, kBolt, kBlade};
  // Putting a list in by hand leaves the count at the 2 of Blade and Bolt, so it is raised to
  // match and the third place can be reached.
  window.ItemCount = 3;
  window.SelectSkill(kBlade);
  EXPECT_EQ(window.Index, 2);
}

TEST_F(ListWindowsTest, TheMenuShowsTheHerosStateAboveTheSkills) {
  Start(ssMenu);
  TLcfgPlayerItem& hero = Hero();
  hero.Level = 7;
  hero.MaxHpBonus = 120;
  hero.Hp = 30;
  hero.Sp = 9;
  TLcfSkillWindow window(Scene(), *save_);
  window.Setup(1, 0);
  const TLumenSheet& sheet = window.HeroWindow.FrameSheet;
  // Labels are in colour 1, current HP and SP in 4, the rest in 0. Numbers are padded to a fixed
  // width, so the columns hold: at 6 pixels a character, the four of the HP run from 198 to 222,
  // where the slash starts, and the three of the SP from 270 to 288.
  struct Text {
    int32_t x, color;
    std::string text;
  };
  // The bonus of 120 plus 1 from the hero's own curves; the HP text below relies on it.
  ASSERT_EQ(hero.GetMaxHp(), 121);
  const Text texts[] = {
      {8, 0, "Alex"}, {88, 1, "L"},   {100, 0, " 7"},     {132, 0, "Fine"},  {186, 1, "H"},
      {198, 4, "  30"}, {222, 0, "/ 121"}, {258, 1, "S"}, {270, 4, "  9"}, {288, 0, "/210"},
  };
  for (const Text& t : texts) EXPECT_TRUE(ShowsText(Graphic(), sheet, t.x, 8, t.color, t.text)) << t.text;
}

}  // namespace
}  // namespace kestrel
