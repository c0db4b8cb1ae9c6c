/*
 * Drives the shop scene one frame at a time against a tiny database and checks its phases,
 * windows, sounds, the party's gold and items, and the answer it leaves for the calling script.
 * The fixture's constructor fills the database; Open then builds fresh save data and a scene,
 * hands over the shop's setup and runs the first frame, which starts the shop. After that Press
 * feeds in keys, and the tests read the results from the scene and the save data. Byte 2 of cell_
 * is the script's answer: 1 once the shop is open, 0 after a trade. A scene must be gone before
 * the next Open, which replaces the save data it works on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "scenes/LS_Shop.h"
#include "tests/scenes/SceneFixture.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kLeft;
using test::kRight;
using test::kUp;

// Items with plain prices, a free one, a negative one and weapons; four heroes with flat stats
// (attack 20): Wren wears the sword, Tam fights with two weapons, Ivy may not hold the sword.
class ShopSceneTest : public test::SceneTest {
protected:
  // Database ids, counted from 1 in the order in which the constructor adds the items. A new item
  // has to go in the same place in both, or the constants after it name the wrong entries.
  enum ItemId { kPotion = 1, kHerb, kJunk, kSword, kGreat, kStick, kShield, kOdd };

  // Clearing both tables first makes the new entries the only ones, so that the ids match ItemId
  // and the heroes are 1 Wren, 2 Tam, 3 Ivy, 4 Oak.
  ShopSceneTest() {
    TLcfDataBase& db = DataBase();
    db.LcfItem.Clear();
    db.LcfPlayer.Clear();
    Item("Potion", 0, 50).Description = "Heals 50 HP";
    Item("Herb", 0, 0);
    Item("Junk", 0, -30);
    Item("Sword", 1, 100).AttackBonus = 10;
    Item("Great", 1, 400).AttackBonus = 20;
    Item("Stick", 1, 10).AttackBonus = 2;
    Item("Shield", 2, 80).DefenseBonus = 5;
    Item("Odd", 0, 51);
    TLcfItemItem& sword = *db.LcfItem.Find(kSword);
    // The flags run by hero id: Wren and Tam may hold the sword, Ivy may not. Oak, hero 4, lies
    // past the count of 3 and may still hold it, which the icon test relies on.
    sword.HeroFlagCount = 3;
    sword.HeroFlags = {1, 1, 0};
    for (const char* name : {"Wren", "Tam", "Ivy", "Oak"}) Hero(name);
    db.LcfPlayer.Find(2)->TwoWeapons = 1;
    TLcfVocabularyShop& terms = db.LcfVocabulary.Shops[0];
    terms = {"Welcome!", "Anything else?", "Buy", "Sell", "Leave", "What will you buy?", "How many?",
             "Thank you!", "What will you sell?", "How many?", "Sold!"};
    // Sets are indexed from 0, so message set 2 greets with this text. Only the greeting differs
    // from what the set held before.
    db.LcfVocabulary.Shops[2].Greeting = "Set three";
    db.LcfVocabulary.Term92 = "Held";
    db.LcfVocabulary.Term93 = "Worn";
    db.LcfVocabulary.Term95 = "G";
  }

  // Returns the new entry, so that the constructor can set a bonus or a description in the same
  // statement.
  TLcfItemItem& Item(const std::string& name, uint8_t type, int32_t price) {
    TLcfItemItem& item = *DataBase().LcfItem.AddNext();
    item.Name = name;
    item.Type = type;
    item.Price = price;
    return item;
  }
  void Hero(const std::string& name) {
    TLcfPlayerItem& hero = *DataBase().LcfPlayer.AddNext();
    hero.Name = name;
    InitStatCurves(hero.StatCurves);
    // The curves lie one stat after another, kMaxLevel entries each, with level 1 first: stat 2 at
    // level 1 is entry 2 * kMaxLevel. Stats 2 to 5 are 20 at every level, so that in a comparison
    // only the equipment makes a difference.
    for (int32_t level = 1; level <= kMaxLevel; ++level) {
      for (int32_t stat = 2; stat < 6; ++stat) hero.StatCurves[static_cast<size_t>(stat * kMaxLevel + level - 1)] = 20;
    }
  }

  // The save data with the party of four, the gold and the items held; the shop set up and started.
  std::unique_ptr<TLcfShopScene> Open(int32_t kind, std::vector<int32_t> goods, int32_t gold = 500,
                                      std::vector<std::pair<int32_t, int32_t>> held = {}, int32_t messageSet = 0) {
    // Replaces the save data and the scene services of an earlier call, so a scene opened before
    // must already be destroyed; the tests reset theirs or let it go out of scope first.
    MakeSave(ssShop);
    TLcfgPartyInfo& party = Party();
    for (int32_t id = 1; id <= 4; ++id) party.AddMember(id);
    party.Gold = gold;
    for (const auto& [item, count] : held) party.AddItem(item, count);
    // Written straight into the slots, past the inventory: the bag holds just what the caller
    // passed in held, and the worn sword and sticks never show up in the sell list.
    save_->LcfgPlayer->GetHero(1)->Equipment = {kSword, 0, 0, 0, 0};
    save_->LcfgPlayer->GetHero(2)->Equipment = {kGreat, kStick, 0, 0, 0};
    // The bytes start at 255, which is neither of the shop's answers, 0 and 1, so a value the
    // scene wrote can be told from one it left alone.
    cell_ = std::make_shared<std::vector<uint8_t>>(4, 255);
    auto scene = std::make_unique<TLcfShopScene>(Scene());
    // The setup has to come before the first frame, since that frame starts the shop with it. The
    // sounds of the start are then taken away, so that a test hears only what its own keys cause.
    save_->Hooks.SetupShop({kind, messageSet, std::move(goods), TResultCell(cell_, 2)});
    Frame(*scene);
    TakeSounds();
    return scene;
  }
  TLcfgPartyInfo& Party() { return *save_->LcfgPartyInfo; }
  TLcfgPlayerItem& HeroOf(int32_t id) { return *save_->LcfgPlayer->GetHero(id); }
  // Latches the keys anew in each frame, so a repeated press needs no idle frame between. With
  // keys 0 it just lets time pass, as the waits for a message do.
  void Press(TLcfShopScene& scene, uint32_t keys, int times = 1) {
    for (int i = 0; i < times; ++i) Frame(scene, keys);
  }

  // The test's hold on the script's answer bytes; letting go of it stands for a script that has
  // ended.
  std::shared_ptr<std::vector<uint8_t>> cell_;
};

TEST_F(ShopSceneTest, PricesBelowZeroCountAsZeroAndCutsKeepDoubleByteCharactersWhole) {
  EXPECT_EQ(ShopPrice(DataBase(), kPotion), 50);
  EXPECT_EQ(ShopPrice(DataBase(), kJunk), 0);
  EXPECT_EQ(ShopPrice(DataBase(), 99), 0);
  struct Case {
    int codePage;
    std::string text;
    size_t limit;
    std::string cut;
  };
  // The limit counts bytes. In code page 932 a limit of 2 would split the pair 82 A0 after "a", so
  // the whole character goes; a limit of 3 keeps it. In 1252 the byte 82 is a character of its own
  // and stays.
  const Case cases[] = {
      {1252, "Welcome", 4, "Welc"},  {1252, "Hi", 38, "Hi"},         {932, "a\x82\xA0\x82\xA1", 2, "a"},
      {932, "a\x82\xA0\x82\xA1", 3, "a\x82\xA0"}, {932, "\x82\xA0", 1, ""}, {1252, "a\x82\xA0", 2, "a\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(CutText(c.text, c.limit, CodePage(c.codePage)), c.cut);
  }
}

TEST_F(ShopSceneTest, BuyingTakesTheGoldAndGivesTheItems) {
  struct Case {
    const char* what;
    int32_t item, gold;
    int32_t held;
    std::vector<uint32_t> quantityKeys;
    const char* sound;  // at the decision in the list
    int32_t maxQuantity, quantity, goldAfter, heldAfter;
  };
  // The maximum is the smaller of gold / price and 99 less those held: 230 / 50 gives 4, and 5
  // free items held leave 94. Right adds 1 and Up adds 10, so ten presses of Up are needed to get
  // from 1 to 99: nine reach only 91.
  const Case cases[] = {
      {"three potions", kPotion, 500, 0, {kRight, kRight}, "Decision", 10, 3, 350, 3},
      {"as many as the gold allows", kPotion, 230, 0, {kUp, kUp}, "Decision", 4, 4, 30, 4},
      {"a free herb, 99 at once", kHerb, 0, 0, std::vector<uint32_t>(10, kUp), "Decision", 99, 99, 0, 99},
      {"98 held: one more", kPotion, 500, 98, {kUp}, "Decision", 1, 1, 450, 99},
      {"a negative price is free", kJunk, 7, 5, {kRight}, "Decision", 94, 2, 7, 7},
      {"99 held", kPotion, 500, 99, {}, "Buzzer", 0, 0, 500, 99},
      {"too little gold", kPotion, 49, 0, {}, "Buzzer", 0, 0, 49, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int32_t, int32_t>> held;
    if (c.held > 0) held.push_back({c.item, c.held});
    // The item stands second in the list, behind the stick, so the Down press below also shows
    // that the windows follow the cursor.
    auto scene = Open(skBuyOnly, {kStick, c.item}, c.gold, held);
    ASSERT_EQ(scene->Phase, TLcfShopScene::spBuyList);
    Press(*scene, kDown);
    EXPECT_EQ(scene->BuyWindow.CurrentItemId(), c.item);
    // Grey exactly when the decision is refused.
    EXPECT_EQ(scene->BuyWindow.CanBuy(c.item), std::string(c.sound) == "Decision");
    TakeSounds();
    Press(*scene, kDecision);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{c.sound});
    if (std::string(c.sound) == "Buzzer") {
      EXPECT_EQ(scene->Phase, TLcfShopScene::spBuyList);
      continue;
    }
    ASSERT_EQ(scene->Phase, TLcfShopScene::spBuyQuantity);
    EXPECT_EQ(scene->NumberWindow.MaxQuantity, c.maxQuantity);
    for (const uint32_t key : c.quantityKeys) Press(*scene, key);
    EXPECT_EQ(scene->NumberWindow.Quantity, c.quantity);
    Press(*scene, kDecision);
    EXPECT_EQ(scene->Phase, TLcfShopScene::spBought);
    EXPECT_EQ(Party().Gold, c.goldAfter);
    EXPECT_EQ(Party().ItemCount(c.item), c.heldAfter);
    EXPECT_EQ((*cell_)[2], 0) << "traded";
  }
}

TEST_F(ShopSceneTest, QuantityStepsStayBetweenOneAndTheMaximum) {
  // 1250 gold at 50 each gives a maximum of 25, which is no multiple of ten steps from 1, so the
  // clamping at both ends shows.
  auto scene = Open(skBuyOnly, {kPotion}, 50 * 25);
  Press(*scene, kDecision);
  ASSERT_EQ(scene->NumberWindow.MaxQuantity, 25);
  struct Step {
    uint32_t key;
    int32_t quantity;
    bool sound;
  };
  // Steps of ten are cut at the ends instead of refused: 21 goes to 25, and 5 goes to 1. A press
  // that changes nothing is silent. Right and Up in one frame both count: 1 + 1 + 10 = 12.
  const Step steps[] = {{kRight, 2, true},  {kLeft, 1, true},    {kLeft, 1, false}, {kDown, 1, false},
                        {kUp, 11, true},    {kUp, 21, true},     {kUp, 25, true},   {kRight, 25, false},
                        {kDown, 15, true},  {kDown, 5, true},    {kDown, 1, true},  {kRight | kUp, 12, true}};
  TakeSounds();
  for (const Step& s : steps) {
    Press(*scene, s.key);
    EXPECT_EQ(scene->NumberWindow.Quantity, s.quantity);
    EXPECT_EQ(TakeSounds().size(), s.sound ? 1u : 0u);
  }
  EXPECT_EQ(scene->NumberWindow.Total(), 12 * 50);
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->NumberWindow.FrameSheet, 158, 40, 0, "12"));
  // The total is padded on the left to eight characters, so that its last digit stays in place
  // right before the unit.
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->NumberWindow.FrameSheet, 122, 72, 0, "     600"));
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->NumberWindow.FrameSheet, 170, 72, 1, "G"));
}

TEST_F(ShopSceneTest, SellingGivesHalfThePriceUpToTheGoldLimitAndRefusesWhatIsWorthNothing) {
  struct Case {
    const char* what;
    int32_t item, count, gold;
    std::vector<uint32_t> quantityKeys;
    const char* sound;
    int32_t goldAfter, heldAfter;
  };
  // Half the price is rounded down for each piece, not for the sum: three at 51 bring 3 * 25 = 75,
  // where half of 153 would be 76. Nine potions would bring 225, but 999990 gold stops at 999999.
  const Case cases[] = {
      {"two potions at 25", kPotion, 5, 100, {kRight}, "Decision", 150, 3},
      {"an odd price rounds down", kOdd, 3, 0, {kUp}, "Decision", 75, 0},
      {"gold stops at 999999", kPotion, 9, 999990, {kUp}, "Decision", 999999, 0},
      {"a free herb is not sold", kHerb, 3, 100, {}, "Buzzer", 100, 3},
      {"nor a negative price", kJunk, 3, 100, {}, "Buzzer", 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = Open(skSellOnly, {}, c.gold, {{c.item, c.count}});
    ASSERT_EQ(scene->Phase, TLcfShopScene::spSellList);
    EXPECT_EQ(scene->SellWindow.CurrentItemId(), c.item);
    Press(*scene, kDecision);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{c.sound});
    if (std::string(c.sound) == "Decision") {
      EXPECT_EQ(scene->NumberWindow.MaxQuantity, c.count);
      for (const uint32_t key : c.quantityKeys) Press(*scene, key);
      Press(*scene, kDecision);
      EXPECT_EQ(scene->Phase, TLcfShopScene::spSold);
      // The id must outlast the sale: in two of the cases the last piece is sold, and the list no
      // longer has the item to ask for.
      EXPECT_EQ(scene->SellItemId, c.item);
    }
    EXPECT_EQ(Party().Gold, c.goldAfter);
    EXPECT_EQ(Party().ItemCount(c.item), c.heldAfter);
    EXPECT_EQ((*cell_)[2], std::string(c.sound) == "Decision" ? 0 : 1);
  }
  // An empty inventory: the cursor on 0, no item, the decision refused.
  auto scene = Open(skSellOnly, {});
  EXPECT_EQ(scene->SellWindow.Index, 0);
  EXPECT_EQ(scene->SellWindow.CurrentItemId(), 0);
  Press(*scene, kDecision);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Buzzer"});
  EXPECT_EQ(scene->Phase, TLcfShopScene::spSellList);
  // Selling the last of the last entry moves the cursor onto the entry before.
  scene.reset();
  auto last = Open(skSellOnly, {}, 0, {{kPotion, 1}, {kSword, 1}});
  Press(*last, kRight);
  EXPECT_EQ(last->SellWindow.CurrentItemId(), kSword);
  // The first decision opens the quantity, the second sells the one sword; the idle frames then
  // let the message run out. Index 1 would now lie past the end of the list.
  Press(*last, kDecision);
  Press(*last, kDecision);
  Press(*last, 0, TLcfShopScene::kMessageFrames);
  EXPECT_EQ(last->Phase, TLcfShopScene::spSellList);
  EXPECT_EQ(last->SellWindow.Index, 0);
  EXPECT_EQ(last->SellWindow.CurrentItemId(), kPotion);
}

TEST_F(ShopSceneTest, MessagesStayThirtyFramesAndCancelLeavesByTheShopsKind) {
  auto scene = Open(skBuyAndSell, {kPotion});
  EXPECT_EQ(scene->Phase, TLcfShopScene::spChoice);
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->MessageBox.FrameSheet, 8, 8, 0, "Welcome!"));
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->MessageBox.FrameSheet, 8, 24, 0, "  Buy"));
  Press(*scene, kDecision);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spBuyList);
  // Two decisions buy a single potion: the quantity starts at 1.
  Press(*scene, kDecision);
  Press(*scene, kDecision);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spBought);
  // One frame short of the limit the message still stands; the next frame brings the list back.
  Press(*scene, 0, TLcfShopScene::kMessageFrames - 1);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spBought);
  Press(*scene, 0);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spBuyList);
  Press(*scene, kCancel);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spChoice);
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->MessageBox.FrameSheet, 8, 8, 0, "Anything else?"));
  Press(*scene, kDown);
  Press(*scene, kDecision);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spSellList);
  Press(*scene, kCancel);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spChoice);
  // A single Down reaches Leave because the choice kept its cursor on Sell while the sell list was
  // open.
  Press(*scene, kDown);
  Press(*scene, kDecision);
  EXPECT_EQ(State().SceneState, ssField);
  EXPECT_FALSE(scene->Started);
  EXPECT_TRUE(scene->Goods.empty());

  struct Case {
    int32_t kind;
    uint32_t key;
  };
  // Cancel on the opening screen leaves the shop in all three kinds: a shop that only buys or only
  // sells has no choice to fall back to. The answer stays at the 1 written at the start.
  for (const Case c : {Case{skBuyOnly, kCancel}, Case{skSellOnly, kCancel}, Case{skBuyAndSell, kCancel}}) {
    SCOPED_TRACE(c.kind);
    scene.reset();
    scene = Open(c.kind, {kPotion});
    Press(*scene, c.key);
    EXPECT_EQ(State().SceneState, ssField);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cancel"});
    EXPECT_EQ((*cell_)[2], 1) << "nothing traded";
  }
}

TEST_F(ShopSceneTest, OutOfRangeSetUpsFallBackAndAResetForgetsTheCaller) {
  // The kind and the message set fall back separately: here both are out of range, while below
  // kind -1 becomes buy and sell and the valid set 2 is kept.
  auto scene = Open(7, {kPotion}, 500, {}, 5);
  EXPECT_EQ(scene->ShopKind, skBuyAndSell);
  EXPECT_EQ(scene->MessageSet, 0);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spChoice);
  scene.reset();
  scene = Open(-1, {kPotion}, 500, {}, 2);
  EXPECT_EQ(scene->ShopKind, skBuyAndSell);
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->MessageBox.FrameSheet, 8, 8, 0, "Set three"));
  // The game's reset drops the script: its cell and goods are forgotten.
  scene->Reset();
  EXPECT_TRUE(scene->Goods.empty());
  EXPECT_EQ(scene->ResultCell.Read(), -1);

  // The caller's script gone before the trade: nothing is written anywhere.
  scene.reset();
  scene = Open(skBuyOnly, {kPotion});
  EXPECT_EQ((*cell_)[2], 1);
  // Drops the answer bytes while the shop is open. The trade must not depend on them: the potion
  // still reaches the party.
  cell_.reset();
  Press(*scene, kDecision);
  Press(*scene, kDecision);
  EXPECT_EQ(scene->Phase, TLcfShopScene::spBought);
  EXPECT_EQ(Party().ItemCount(kPotion), 1);
}

TEST_F(ShopSceneTest, GoodsTheDatabaseLacksAreReportedBeforeAnythingChanges) {
  // Set up by hand, because Open runs the first frame itself and the error would be thrown there.
  // The missing item 42 comes after a valid one, so a check of the first entry alone would not
  // pass.
  MakeSave(ssShop);
  Party().Gold = 300;
  // 7 is neither answer of the shop, so finding it unchanged proves that the start wrote nothing
  // before it failed.
  auto cell = std::make_shared<std::vector<uint8_t>>(1, 7);
  TLcfShopScene scene(Scene());
  save_->Hooks.SetupShop({skBuyOnly, 0, {kPotion, 42}, TResultCell(cell, 0)});
  try {
    Frame(scene);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Event script referenced an item that does not exist.");
  }
  EXPECT_FALSE(scene.Started);
  EXPECT_EQ((*cell)[0], 7);
  EXPECT_FALSE(scene.BuyWindow.IsVisible());
  EXPECT_EQ(State().SceneState, ssShop);
}

TEST_F(ShopSceneTest, IconsCompareTheSumsAndDrawingLeavesEveryHeroAsItWas) {
  // Every hero walks as a red sprite, already in the map's sprite cache.
  for (int32_t id = 1; id <= 4; ++id) DataBase().LcfPlayer.Find(id)->SpriteName = "Walk";
  // The cache keeps names, sheets and marks in parallel lists, so the sprite needs an entry in
  // each at the same index.
  TLcfCharSetGraphic& sprites = fake_.CharSetGraphic;
  sprites.Names.push_back("Walk");
  sprites.Sheets.push_back(std::make_unique<TLumenSheet>());
  TLumenSheet& sheet = *sprites.Sheets.back();
  sheet.SetSize(288, 256);
  sheet.FillRect(sheet.GetBounds(), 7);
  sheet.SetPaletteEntry(7, 255, 0, 0);
  sheet.UpdatePalette();
  sprites.Marks.push_back(1);
  auto scene = Open(skBuyOnly, {kSword});
  struct Case {
    int32_t item;
    // Icon by hero: -1 cannot equip it, 0 a gain, 2 a loss, 3 already worn. Wren's sword gives 10,
    // so Great with 20 is a gain and Stick with 2 a loss. Tam's hands give 20 + 2: Great in the
    // second hand would make 40, a gain although he already wears one, while Stick in the first
    // would make 4, a loss.
    std::vector<int32_t> kinds;  // Wren, Tam, Ivy, Oak
  };
  const Case cases[] = {
      // Wren wears it; Tam's second hand (Stick) gains; Ivy may not hold it; Oak gains.
      {kSword, {3, 0, -1, 0}},
      // Tam wears it in the first hand, and would gain in the second.
      {kGreat, {0, 0, 0, 0}},
      // Tam wears it in the second hand, and would lose in the first.
      {kStick, {2, 2, 0, 0}},
      // Two weapons take no shield.
      {kShield, {0, -1, 0, 0}},
      {kPotion, {-1, -1, -1, -1}},
  };
  std::vector<std::string> before;
  // Each hero as the save format writes it, so that a piece of equipment or a stat left changed by
  // a comparison shows up in one check.
  auto heroBytes = [&] {
    std::vector<std::string> bytes;
    for (int32_t id = 1; id <= 4; ++id) {
      TMemoryStream stream;
      HeroOf(id).SaveToStream(stream);
      bytes.emplace_back(stream.Bytes().begin(), stream.Bytes().end());
    }
    return bytes;
  };
  before = heroBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < 4; ++i) kinds.push_back(scene->IconKind(i, c.item));
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(heroBytes(), before);
  }
  // The sword is the only item on sale, so the Down presses leave it selected, and the picture
  // examined below is still about it.
  for (int frame = 0; frame < 3; ++frame) {
    scene->Draw();
    Press(*scene, kDown);
  }
  EXPECT_EQ(heroBytes(), before);
  // Left set, the grey meant for Ivy would carry over to whatever sprite is drawn next.
  EXPECT_FALSE(fake_.CharSetGraphic.Gray);
  // Ivy, who may not hold the sword, stands grey; the others walk in colour.
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The heroes stand 32 pixels apart. A pixel has 5 bits of red, 6 of green and 5 of blue: full
    // red is 0xF800, and a grey has equal red and blue with green about twice as large, give or
    // take the rounding of its extra bit.
    const uint16_t pixel = Screen().GetScanLine(52)[32 * i + 200];
    const int red = pixel >> 11, green = (pixel >> 5) & 63, blue = pixel & 31;
    if (i == 2) {
      EXPECT_TRUE(red > 0 && red == blue && std::abs(green - 2 * red) <= 1) << pixel;
    } else {
      EXPECT_EQ(pixel, 0xF800);
    }
  }
  // The item's information: its description, how many are held and worn.
  scene.reset();
  scene = Open(skBuyOnly, {kPotion, kSword}, 500, {{kPotion, 4}});
  // The spaces of the description arrive as the character 1. An octal escape ends after three
  // digits, so the 50 that follows is text.
  EXPECT_EQ(scene->Help.Text, "Heals\00150\001HP");
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->HoldWindow.FrameSheet, 116, 8, 0, " 4"));
  Press(*scene, kDown);
  EXPECT_EQ(scene->Help.Text, "");
  // The upper row counts the pieces in the bag, this one those worn: no sword is held, but Wren
  // wears one.
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->HoldWindow.FrameSheet, 116, 24, 0, " 1"));
  EXPECT_TRUE(test::ShowsText(Graphic(), scene->HoldWindow.FrameSheet, 8, 24, 1, "Worn"));
}

}  // namespace
}  // namespace kestrel
