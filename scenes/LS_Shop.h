#pragma once
// Scene 3: buying and selling items, with the party's gold, what it holds and wears of the item in
// question, and the party's sprites telling who can wear it and whether it would serve them better.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/SceneHooks.h"
#include "scenes/GameWindows.h"
#include "scenes/GameWindowsSimple.h"
#include "scenes/LS_Base.h"

namespace kestrel {

class TLcfgPartyInfo;

// The price the shop deals at: the item's, a price below 0 counting as 0; 0 for an id the database
// lacks.
int32_t ShopPrice(const TLcfDataBase& dataBase, int32_t itemId);
// The text cut to at most limit bytes, never inside a double-byte character of the code page.
std::string_view CutText(std::string_view text, size_t limit, const CodePage& codePage);

// The goods with their prices; grey when the party cannot buy one more.
class TLcfShopBuyItemWindow : public TLcfWindow {
public:
  TLcfShopBuyItemWindow(TSceneServices& services, const std::vector<int32_t>& goods);

  // Active; one row at least.
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // The goods entry under the cursor; 0 when none.
  int32_t CurrentItemId() const;
  // The party has the gold for one and holds fewer than 99.
  bool CanBuy(int32_t itemId) const;

private:
  const std::vector<int32_t>& goods_;
};

// The inventory, two to a row, with the counts held; grey when it cannot be sold.
class TLcfShopSellItemWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  // Active; a cursor past the last entry moves onto it (0 with an empty inventory).
  void Refresh() override;
  void DrawItem(int32_t x, int32_t y, int32_t index) override;
  // 0 with an empty inventory.
  int32_t CurrentItemId() const;
};

// The quantity of a trade and its total.
class TLcfShopItemNumberWindow : public TLcfWindow {
public:
  using TLcfWindow::TLcfWindow;

  void SetupNumber();
  // Empty while ItemId is 0.
  void Refresh() override;
  void Update() override;
  // Quantity x the price, or x half the price when selling.
  int64_t Total() const;

  int32_t ItemId = 0;
  int32_t Quantity = 1;
  int32_t MaxQuantity = 1;
  bool Selling = false;
};

enum TShopKind : int32_t { skBuyAndSell = 0, skBuyOnly = 1, skSellOnly = 2 };

class TLcfShopScene : public TLcfScene, public IShopScene {
public:
  static constexpr int32_t kMessageFrames = 30;

  enum TPhase : int32_t { spChoice = 0, spBuyList, spBuyQuantity, spBought, spSellList, spSellQuantity, spSold };

  // Plugs itself into the save data's hooks (when the services have one).
  explicit TLcfShopScene(TSceneServices& services);
  ~TLcfShopScene() override;

  // A kind or message set outside 0-2 is 0.
  void SetupShop(const TShopSetup& setup) override;
  // Also forgets the goods and the result cell.
  void Reset() override;
  void Update() override;
  void Draw() override;

  // The small icon row for a member and an item: 0 better, 1 no change, 2 worse, 3 already worn;
  // -1 when no icon is shown (not equipment, or the member cannot wear it).
  int32_t IconKind(int32_t memberIndex, int32_t itemId);

  bool Started = false;
  TLcfWindow BackWindow;
  TLcfWindow MessageBox;
  TLcfHelpWindow Help;
  TLcfShopBuyItemWindow BuyWindow;
  TLcfShopSellItemWindow SellWindow;
  TLcfShopItemNumberWindow NumberWindow;
  TLcfWindow PartyWindow;
  TLcfWindow HoldWindow;
  TLcfGoldWindow GoldWindow;
  int32_t ShopKind = skBuyAndSell;
  int32_t MessageSet = 0;
  TResultCell ResultCell;
  std::vector<int32_t> Goods;
  int32_t Phase = spChoice;
  int32_t WaitCounter = 0;
  int32_t SellItemId = 0;
  int32_t TextX = 8;
  int32_t TextLimit = 50;

private:
  // Goods the database lacks raise before anything changes.
  void Start();
  void Finish();

  void EnterChoice(bool first);
  void EnterBuyList();
  void EnterBuyQuantity();
  void Buy();
  void EnterSellList();
  void EnterSellQuantity();
  void Sell();
  void ShowItemInfo(int32_t itemId);
  // The message box holding one line.
  void Prompt(const std::string& text);
  void Line(int32_t y, std::string_view text);
  void DrawParty(int32_t itemId);
  bool CanWear(int32_t memberIndex, int32_t itemId) const;

  const TLcfVocabularyShop& Terms() const;
  TLcfgPartyInfo& Party() const;
  void Sound(const TLcfSound& sound) { services_.System.PlaySound(sound); }
  bool Pressed(TInputButton button) const;

  int32_t shownItem_ = -1;
};

}  // namespace kestrel
