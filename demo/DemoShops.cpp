/*
 * Adds shops, a scribe, an altar and a battle against a very strong monster to a database and maps
 * that are already set up. AddDemoShops writes the goods, shop texts and monster first, then the
 * events, whose scripts refer to those entries by number. ShopScript builds the script text for
 * both shops, and test::SetScript attaches a text to its page. Filling the gaps in the switch and
 * variable lists comes last, because it works from the highest id they hold by then.
 */
#include "demo/DemoShops.h"

#include <string>

#include "demo/DemoParts.h"
#include "tests/support/GameFolderWriter.h"
#include "tests/support/ScriptText.h"

namespace kestrel::demo {

namespace {

constexpr int32_t kMerchantSet = 0, kSellerSet = 1;
constexpr int32_t kBuyAndSell = 0, kBuyOnly = 1;
constexpr int32_t kWren = 1, kIvy = 3;

void WriteGoods(TLcfDataBase& db) {
  // Field33 holds the same number as the HP in the description, 20 here and 40 for the tonic, so
  // change the two together.
  Item(db, kBread, "Bread", 6, "Restores 20 HP", 6).Field33 = 20;
  Item(db, kFeather, "Feather", 0, "A keepsake, free for the asking", 0);
  Item(db, kIronSword, "Iron Sword", 1, "Heavier and keener than a plain sword", 180).AttackBonus = 18;
  Item(db, kRoundShield, "Round Shield", 2, "Wood bound with iron", 90).DefenseBonus = 8;
  Item(db, kWoodenSword, "Wooden Sword", 1, "Light, for practice", 30).AttackBonus = 5;
  Item(db, kLeatherHat, "Leather Hat", 4, "Keeps the rain off", 40).DefenseBonus = 2;
  Item(db, kTonic, "Tonic", 6, "Restores 40 HP", 15).Field33 = 40;
  // Only Ivy knows how to hold the staff.
  TLcfItemItem& staff = Item(db, kOakStaff, "Oak Staff", 1, "A scholar's staff", 120);
  staff.AttackBonus = 8;
  // The count must match the length of HeroFlags. Flags are indexed from zero while hero ids start
  // at one, so Ivy, hero 3, has index 2.
  staff.HeroFlagCount = 8;
  staff.HeroFlags.assign(8, 0);
  staff.HeroFlags[kIvy - 1] = 1;
}

void WriteMessageSets(TLcfVocabulary& terms) {
  TLcfVocabularyShop& merchant = terms.Shops[kMerchantSet];
  merchant.Greeting = "Welcome! Fine gear for the road.";
  merchant.FollowUp = "Anything else, friend?";
  merchant.BuyTerm = "Buy";
  merchant.SellTerm = "Sell";
  merchant.LeaveTerm = "Leave";
  merchant.BuyPrompt = "What will you take?";
  merchant.BuyQuantityPrompt = "How many?";
  merchant.BoughtMessage = "Thank you kindly!";
  merchant.SellPrompt = "What will you sell?";
  merchant.SellQuantityPrompt = "How many will you part with?";
  merchant.SoldMessage = "A fair deal.";
  TLcfVocabularyShop& seller = terms.Shops[kSellerSet];
  seller.Greeting = "Fresh from the oven!";
  seller.FollowUp = "Something more?";
  seller.BuyTerm = "Buy";
  seller.SellTerm = "Sell";
  seller.LeaveTerm = "Leave";
  seller.BuyPrompt = "Bread, tonic, a feather?";
  seller.BuyQuantityPrompt = "How many?";
  seller.BoughtMessage = "Enjoy it!";
  seller.SellPrompt = "I only sell, sorry.";
  seller.SellQuantityPrompt = "How many?";
  seller.SoldMessage = "Thank you.";
  // These two terms are filled in only when still blank, so wording set earlier is kept, whereas
  // the shop texts above are overwritten.
  if (terms.Term92.empty()) terms.Term92 = "Held";
  if (terms.Term93.empty()) terms.Term93 = "Worn";
}

// The shop line with its goods, then one line for each answer and a count of the answers.
std::string ShopScript(int32_t kind, int32_t set, const int32_t* goods, size_t count, const char* traded,
                       const char* notTraded) {
  // The goods follow the four leading numbers on the same line. For the baker this gives "OpenShop
  // 1 1 0 0 50 55 51": buy only, message set 1, then bread, tonic and feather.
  std::string script = "OpenShop " + std::to_string(kind) + " " + std::to_string(set) + " 0 0";
  for (size_t i = 0; i < count; ++i) {
    script += ' ';
    script += std::to_string(goods[i]);
  }
  // The indented lines belong to the answer above them, so one visit adds to the traded or the
  // not-traded variable, not both. The variable's id is written twice in a row, as in
  // "ControlVariables 0 50 50 1 0 1".
  script += "\nTradedCase\n  ShowMessage \"" + std::string(traded) + "\"\n  ControlVariables 0 " +
            std::to_string(kTradedVariable) + " " + std::to_string(kTradedVariable) + " 1 0 1\n";
  script += "NotTradedCase\n  ShowMessage \"" + std::string(notTraded) + "\"\n  ControlVariables 0 " +
            std::to_string(kNotTradedVariable) + " " + std::to_string(kNotTradedVariable) + " 1 0 1\n20722";
  return script;
}

void WriteVillageEvents(TLcfMap& village) {
  test::SetScript(Person(village, kMerchantEvent, "Merchant", kMerchantX, kMerchantY, "Wren", 4),
                  ShopScript(kBuyAndSell, kMerchantSet, kMerchantGoods, std::size(kMerchantGoods),
                             "Come back when the road wears you down.", "Just looking? That costs nothing."));
  test::SetScript(Person(village, kSellerEvent, "Baker", kSellerX, kSellerY, "Wren", 5),
                  ShopScript(kBuyOnly, kSellerSet, kSellerGoods, std::size(kSellerGoods), "Mind the crumbs!",
                             "Maybe tomorrow, then."));
  test::SetScript(Person(village, kScribeEvent, "Scribe", kScribeX, kScribeY, "Wren", 6),
                  "ShowMessage \"Every traveller goes in my book.\"\n"
                  "20110 \"How shall I write your name?\"\n"
                  "EnterHeroName " +
                      std::to_string(kWren) +
                      " 0 1\n"
                      "ShowMessage \"There. Now the road will know you.\"");
}

void WriteAltar(TLcfMap& house) {
  TLcfEventPageItem& altar = Person(house, kAltarEvent, "Altar", kAltarX, kAltarY, "Shrine", 0);
  altar.AnimationType = 1;
  test::SetScript(altar,
                  "ShowMessage \"An old altar, cold to the touch.\"\n"
                  "20110 \"Lay your journey down here?\"\n"
                  "ShowChoices 2\n"
                  "20140 \"Yes\" 0\n"
                  "  GameOver\n"
                  "20140 \"No\" 1\n"
                  "  ShowMessage \"You step back from the altar.\"\n"
                  "20141");
}

// Far too strong for any party: nothing the heroes do hurts it, and it fells one with a blow.
void WriteShade(TLcfDataBase& db) {
  TLcfMonsterItem& shade = *db.LcfMonster.GetOrCreate(10);
  shade.Name = "Shade";
  shade.Graphic = "Shade";
  shade.MaxHp = 9999;
  shade.MaxSp = 999;
  shade.Attack = 999;
  shade.Defense = 999;
  shade.Spirit = 999;
  shade.Agility = 999;
  TLcfMonGroupItem& troop = *db.LcfMonGroup.GetOrCreate(kShadeTroop);
  troop.Name = "Shade";
  // Emptying the troop first means an entry already stored under this id ends up with one shade
  // instead of gaining another member.
  troop.Members.Clear();
  TLcfMonGroupMonsterItem& member = *troop.Members.AddNext();
  member.MonsterID = shade.ID;
  member.X = 100;
  member.Y = 110;
  db.LcfSystem.GameOverPicture = "GameOver";
}

void WriteShadeEvent(TLcfMap& meadow) {
  TLcfEventPageItem& page = Person(meadow, kShadeEvent, "Shade", kShadeX, kShadeY, "Shrine", 1);
  page.AnimationType = 1;
  // No escape, and a defeat ends the game.
  test::SetScript(page,
                  "ShowMessage \"A cold shade rises from the grass!\"\n"
                  "StartBattle \"Field\" 0 " +
                      std::to_string(kShadeTroop) + " 1 0 0 0 0 1");
}

// The authoring tool keeps these lists without gaps, and the debug scene lists them by their count:
// every id up to the last one gets its entry.
void CloseGaps(TCatalog& catalog) {
  // An empty list has no last entry to read the id from.
  if (catalog.Count() == 0) return;
  // Takes the last entry's id as the highest, which relies on the catalog being ordered by id.
  const int32_t last = catalog.Items(catalog.Count() - 1)->ID;
  // Existing entries keep their contents. With ids 1, 50 and 51 in the list, last is 51 and the
  // loop creates 2 to 49 as unnamed entries.
  for (int32_t id = 1; id < last; ++id) catalog.GetOrCreate(id);
}

}  // namespace

void AddDemoShops(test::TGameFolderWriter& game, int32_t villageId, int32_t houseId, int32_t meadowId) {
  TLcfDataBase& db = game.Database;
  WriteGoods(db);
  WriteMessageSets(db.LcfVocabulary);
  WriteShade(db);
  // Both variables must exist before CloseGaps runs, since they can raise the last id it fills up
  // to.
  db.LcfVariable.GetOrCreate(kTradedVariable)->Name = "Trades made";
  db.LcfVariable.GetOrCreate(kNotTradedVariable)->Name = "Shops left";
  WriteVillageEvents(game.Map(villageId));
  WriteAltar(game.Map(houseId));
  WriteShadeEvent(game.Map(meadowId));
  CloseGaps(db.LcfSwitch);
  CloseGaps(db.LcfVariable);
}

}  // namespace kestrel::demo
