/*
 * Runs a shop as a state machine over Phase: a choice of buying or selling, a list, a quantity,
 * and a short message after the deal. SetupShop stores the request, the first Update calls Start,
 * and each later frame handles the keys of the current phase. The Enter methods set Phase and
 * redraw the windows it needs, and Draw picks the windows by the same Phase. NumberWindow carries
 * the item, quantity and limit from a list to Buy or Sell, which change the party and write the
 * result. Finish fades out, resets the scene and returns to the field.
 */
#include "scenes/LS_Shop.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "gamestate/LGD_Character.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/PartyHero.h"
#include "gamestate/SaveData.h"
#include "platform/Exception.h"
#include "scenes/EquipPreview.h"

namespace kestrel {

namespace {

constexpr const char* kNoSuchItemText = "Event script referenced an item that does not exist.";
constexpr double kFadeStep = 20;
constexpr int32_t kShieldType = 2;

std::string Formatted(const char* format, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// A negative price counts as 0, and so does an item the database lacks. Goods at 0 can be bought
// without gold, but Update refuses to sell them.
int32_t ShopPrice(const TLcfDataBase& dataBase, int32_t itemId) {
  const TLcfItemItem* item = dataBase.LcfItem.Find(itemId);
  return item ? std::max(0, item->Price) : 0;
}

// Cuts to at most limit bytes without splitting a double-byte character: two such characters with
// a limit of 3 give 2 bytes. A lead byte at the very end of the text counts as one byte. The
// result points into text and must not outlive it.
std::string_view CutText(std::string_view text, size_t limit, const CodePage& codePage) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t width = codePage.IsLeadByte(static_cast<uint8_t>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end);
}

// ---- the goods

TLcfShopBuyItemWindow::TLcfShopBuyItemWindow(TSceneServices& services, const std::vector<int32_t>& goods)
    : TLcfWindow(services), goods_(goods) {}

void TLcfShopBuyItemWindow::Refresh() {
  Active = true;
  CursorVisible = true;
  // An empty list still gets one cell; DrawItem leaves it blank and CurrentItemId gives 0 for it.
  ItemCount = std::max<int32_t>(1, static_cast<int32_t>(std::min<size_t>(goods_.size(), 1u << 20)));
  TLcfWindow::Refresh();
  DrawCell(Index, true);
}

// Asks for the gold for one piece and room for one more. EnterBuyQuantity relies on this to get a
// maximum of at least 1.
bool TLcfShopBuyItemWindow::CanBuy(int32_t itemId) const {
  const TLcfgPartyInfo& party = *services_.SaveData->LcfgPartyInfo;
  return itemId > 0 && party.Gold >= ShopPrice(DataBase(), itemId) &&
         party.ItemCount(itemId) < TLcfgPartyInfo::kMaxItemCount;
}

void TLcfShopBuyItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= goods_.size()) return;
  const int32_t itemId = goods_[static_cast<size_t>(index)];
  const TLcfItemItem* item = DataBase().LcfItem.Find(itemId);
  const int32_t color = CanBuy(itemId) ? kNormalColor : kDisabledColor;
  DrawText(x, y, false, color, item ? item->Name : std::string());
  DrawText(x + 132, y, false, color, Formatted("%6" PRId64, ShopPrice(DataBase(), itemId)));
}

int32_t TLcfShopBuyItemWindow::CurrentItemId() const {
  return Index >= 0 && static_cast<size_t>(Index) < goods_.size() ? goods_[static_cast<size_t>(Index)] : 0;
}

// ---- the inventory

void TLcfShopSellItemWindow::Refresh() {
  Active = true;
  CursorVisible = true;
  ItemCount = services_.SaveData->LcfgPartyInfo->ItemEntryCount;
  // A sale can shorten the list: with Index 4 and 4 entries left, the cursor moves to 3. An empty
  // inventory gives 0.
  Index = std::clamp(Index, 0, std::max(0, ItemCount - 1));
  TLcfWindow::Refresh();
  DrawCell(Index, true);
}

void TLcfShopSellItemWindow::DrawItem(int32_t x, int32_t y, int32_t index) {
  const TLcfgPartyInfo& party = *services_.SaveData->LcfgPartyInfo;
  const int32_t itemId = party.ItemIdAt(index);
  const TLcfItemItem* item = DataBase().LcfItem.Find(itemId);
  // Dimmed entries are the ones Update answers with the buzzer.
  const int32_t color = ShopPrice(DataBase(), itemId) > 0 ? kNormalColor : kDisabledColor;
  DrawText(x, y, false, color, item ? item->Name : std::string());
  DrawText(x + 120, y, false, color, Formatted(": %2" PRId64, party.ItemCountAt(index)));
}

int32_t TLcfShopSellItemWindow::CurrentItemId() const {
  return ItemCount > 0 ? services_.SaveData->LcfgPartyInfo->ItemIdAt(Index) : 0;
}

// ---- the quantity

void TLcfShopItemNumberWindow::SetupNumber() {
  Setup(0, 32, 184, 128, false);
  // The single cell frames the quantity, which Refresh writes at x 158; two digits of 6 pixels
  // make the width of 12.
  MarginLeft = 158;
  MarginTop = 40;
  CellWidth = 12;
  ItemCount = 1;
  SetActive(true);
}

// Half the price is rounded down per piece before multiplying: 3 pieces at price 25 sell for 12 *
// 3 = 36. The 64-bit product cannot overflow, and Buy and Sell cap it at kMaxGold before narrowing
// it.
int64_t TLcfShopItemNumberWindow::Total() const {
  const int64_t price = ShopPrice(DataBase(), ItemId);
  return (Selling ? price / 2 : price) * Quantity;
}

void TLcfShopItemNumberWindow::Refresh() {
  // An ItemId of 0 leaves the window blank, which Buy and Sell use while their message is up.
  CursorVisible = ItemId > 0;
  TLcfWindow::Refresh();
  if (ItemId <= 0) return;
  DrawCell(Index, true);
  const TLcfItemItem* item = DataBase().LcfItem.Find(ItemId);
  DrawText(8, 40, true, kNormalColor, item ? item->Name : std::string());
  DrawText(140, 40, true, kNormalColor, "x ");
  DrawText(158, 40, true, kNormalColor, Formatted("%2" PRId64, Quantity));
  const std::string& currency = DataBase().LcfVocabulary.Term95;
  // Makes the currency end at x 176 with the eight-column total right before it. A one-byte
  // currency gives a shift of 6: the total runs from 122 to 170 and the currency from 170 to 176.
  const auto shift = static_cast<int32_t>(6 * std::min<size_t>(currency.size(), 1000));
  DrawText(128 - shift, 72, true, kNormalColor, Formatted("%8" PRId64, Total()));
  DrawText(176 - shift, 72, true, kSystemColor, currency);
}

void TLcfShopItemNumberWindow::Update() {
  TLcfWindow::Update();
  if (!Active) return;
  const uint32_t keys = Input().Repeat;
  auto step = [keys](TInputButton button, int32_t by) { return (keys & ButtonBit(button)) != 0 ? by : 0; };
  // Reads Repeat, so a held key keeps counting. With a maximum of 12, up from 5 gives 15, cut to
  // 12; down from 5 gives -5, raised to 1.
  int32_t quantity = Quantity + step(ibRight, 1) - step(ibLeft, 1) + step(ibUp, 10) - step(ibDown, 10);
  quantity = std::max(std::min(quantity, MaxQuantity), 1);
  // At a limit the value stays the same, so there is neither a sound nor a redraw.
  if (quantity == Quantity) return;
  System().PlaySound(System().GetCursorSound());
  Quantity = quantity;
  Refresh();
}

// ---- the scene

TLcfShopScene::TLcfShopScene(TSceneServices& services)
    : TLcfScene(services),
      BackWindow(services),
      MessageBox(services),
      Help(services),
      BuyWindow(services, Goods),
      SellWindow(services),
      NumberWindow(services),
      PartyWindow(services),
      HoldWindow(services),
      GoldWindow(services, [this] { return services_.SaveData ? Party().Gold : 0; }) {
  SellWindow.Columns = 2;
  if (services_.SaveData) services_.SaveData->Hooks.ShopScene = this;
}

TLcfShopScene::~TLcfShopScene() {
  // Lets go of the hook only while it still points here, so a scene that took it later keeps it.
  if (services_.SaveData && services_.SaveData->Hooks.ShopScene == this) services_.SaveData->Hooks.ShopScene = nullptr;
}

TLcfgPartyInfo& TLcfShopScene::Party() const { return *services_.SaveData->LcfgPartyInfo; }

const TLcfVocabularyShop& TLcfShopScene::Terms() const {
  const TLcfVocabulary& vocabulary = services_.Game.DataBase.LcfVocabulary;
  const TLcfVocabularyShop* terms = vocabulary.GetShop(MessageSet);
  // Falls back on set 0, which therefore has to exist.
  return terms ? *terms : *vocabulary.GetShop(0);
}

bool TLcfShopScene::Pressed(TInputButton button) const {
  return (services_.Game.GameInput.Trigger & ButtonBit(button)) != 0;
}

// A kind or message set out of range becomes buy-and-sell or set 0. Call this after Reset, which
// empties Goods and ResultCell, and before the first Update, where Start uses them.
void TLcfShopScene::SetupShop(const TShopSetup& setup) {
  ShopKind = setup.ShopKind >= skBuyAndSell && setup.ShopKind <= skSellOnly ? setup.ShopKind : skBuyAndSell;
  MessageSet = setup.MessageSet >= 0 && setup.MessageSet < TLcfVocabulary::kShopSets ? setup.MessageSet : 0;
  Goods = setup.Goods;
  ResultCell = setup.Result;
}

void TLcfShopScene::Reset() {
  TLcfScene::Reset();
  Started = false;
  for (TLcfWindow* window : {&BackWindow, &MessageBox, static_cast<TLcfWindow*>(&Help),
                             static_cast<TLcfWindow*>(&BuyWindow), static_cast<TLcfWindow*>(&SellWindow),
                             static_cast<TLcfWindow*>(&NumberWindow), &PartyWindow, &HoldWindow,
                             static_cast<TLcfWindow*>(&GoldWindow)}) {
    window->Hide();
  }
  Goods.clear();
  ResultCell = TResultCell();
  // Differs from 0, the id of an empty selection, so the next comparison in Update counts as a
  // change.
  shownItem_ = -1;
}

void TLcfShopScene::Start() {
  const TLcfDataBase& db = services_.Game.DataBase;
  // Checked before the screen or a window is touched, so the exception leaves Started false and no
  // half-open shop.
  for (const int32_t itemId : Goods) {
    if (!db.LcfItem.Find(itemId)) throw Exception(kNoSuchItemText);
  }
  Screen().Clear();
  BackWindow.Setup(0, 32, 320, 128, false);
  MessageBox.Setup(0, 160, 320, 80, false);
  Help.Setup(0, 0, 320, 32, false);
  BuyWindow.Setup(0, 32, 184, 128, false);
  SellWindow.Setup(0, 32, 320, 128, false);
  NumberWindow.SetupNumber();
  PartyWindow.Setup(184, 32, 136, 48, false);
  HoldWindow.Setup(184, 80, 136, 48, false);
  GoldWindow.SetupAndRefresh(184, 128, 136, 32, false);

  const TLcfgSystem& system = services_.System;
  const bool face = system.IsFaceShown();
  // A face on the left pushes the text from 8 to 80. At 6 pixels a byte, 80 + 38 * 6 and 8 + 50 *
  // 6 both end at 308; with the face on the right, 8 + 38 * 6 = 236 stops short of the face at
  // 256.
  TextX = face && system.FaceRight == 0 ? 80 : 8;
  TextLimit = face ? 38 : 50;

  Started = true;
  if (ShopKind == skBuyOnly) {
    EnterBuyList();
  } else if (ShopKind == skSellOnly) {
    EnterSellList();
  } else {
    EnterChoice(true);
  }
  // The result stays 1 until Buy or Sell writes 0, so it tells whether a deal was made.
  ResultCell.Write(1);
  TLcfgPartyInfo& party = Party();
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    const IPartyHero* member = party.GetMember(i);
    // DrawParty later looks these sheets up by the same names.
    if (member && !member->GetCharSetName().empty()) services_.Game.CharSetGraphic.Use(member->GetCharSetName());
  }
  FadeIn(kFadeStep);
}

// The fade comes first because Reset clears Started, after which Draw shows nothing. Reset also
// empties Goods and ResultCell, so another visit needs a new SetupShop.
void TLcfShopScene::Finish() {
  FadeOut(kFadeStep);
  Screen().Clear();
  Display().Present();
  Reset();
  services_.System.SceneState = ssField;
}

// ---- phase entries

void TLcfShopScene::Line(int32_t y, std::string_view text) {
  MessageBox.DrawText(TextX, y, true, TLcfWindow::kNormalColor,
                      CutText(text, static_cast<size_t>(std::max(0, TextLimit)), services_.Game.GameCodePage));
}

// Turns the box into plain text: the cursor and Active go off before the redraw, and EnterChoice
// brings them back with SetActive.
void TLcfShopScene::Prompt(const std::string& text) {
  MessageBox.CursorVisible = false;
  MessageBox.Active = false;
  MessageBox.Refresh();
  Line(8, text);
}

// Recording the item lets Update skip this redraw while the selection stays put. An id of 0 gives
// an empty description and counts of 0.
void TLcfShopScene::ShowItemInfo(int32_t itemId) {
  shownItem_ = itemId;
  const TLcfItemItem* item = itemId > 0 ? services_.Game.DataBase.LcfItem.Find(itemId) : nullptr;
  Help.SetText(item ? item->Description : std::string());
  const TLcfVocabulary& terms = services_.Game.DataBase.LcfVocabulary;
  HoldWindow.Refresh();
  HoldWindow.DrawText(8, 8, true, TLcfWindow::kSystemColor, terms.Term92);
  HoldWindow.DrawText(8, 24, true, TLcfWindow::kSystemColor, terms.Term93);
  const TLcfgPartyInfo& party = Party();
  const int64_t held = itemId > 0 ? party.ItemCount(itemId) : 0;
  const int64_t worn = itemId > 0 ? party.EquippedCount(itemId) : 0;
  HoldWindow.DrawText(116, 8, true, TLcfWindow::kNormalColor, Formatted("%2" PRId64, held));
  HoldWindow.DrawText(116, 24, true, TLcfWindow::kNormalColor, Formatted("%2" PRId64, worn));
}

void TLcfShopScene::EnterChoice(bool first) {
  Phase = spChoice;
  Help.SetText("");
  const bool face = services_.System.IsFaceShown();
  MessageBox.MarginLeft = TextX + 6;
  MessageBox.CellWidth = face ? 220 : 292;
  // Puts the first cell on the line at y 24, below the greeting. Update reads the cells as 0 for
  // buying, 1 for selling and 2 for leaving, so the order of the lines below matters.
  MessageBox.MarginTop = 24;
  MessageBox.ItemCount = 3;
  MessageBox.Refresh();
  const TLcfVocabularyShop& terms = Terms();
  Line(8, first ? terms.Greeting : terms.FollowUp);
  Line(24, "  " + terms.BuyTerm);
  Line(40, "  " + terms.SellTerm);
  Line(56, "  " + terms.LeaveTerm);
  MessageBox.SetActive(true);
}

void TLcfShopScene::EnterBuyList() {
  Phase = spBuyList;
  Prompt(Terms().BuyPrompt);
  // Gold and counts may have changed since the last time, and with them the goods that are dimmed.
  BuyWindow.Refresh();
  ShowItemInfo(BuyWindow.CurrentItemId());
}

void TLcfShopScene::EnterBuyQuantity() {
  Phase = spBuyQuantity;
  Prompt(Terms().BuyQuantityPrompt);
  const int32_t itemId = BuyWindow.CurrentItemId();
  const int32_t price = ShopPrice(services_.Game.DataBase, itemId);
  const TLcfgPartyInfo& party = Party();
  NumberWindow.Selling = false;
  NumberWindow.ItemId = itemId;
  NumberWindow.Quantity = 1;
  // The smaller of what the gold pays for and what still fits: 250 gold at price 100 with room for
  // 5 gives 2. A price below 1 skips the division and leaves the room as the limit.
  NumberWindow.MaxQuantity = std::min(price < 1 ? TLcfgPartyInfo::kMaxItemCount : party.Gold / price,
                                      TLcfgPartyInfo::kMaxItemCount - party.ItemCount(itemId));
  NumberWindow.SetActive(true);
  NumberWindow.Refresh();
}

void TLcfShopScene::Buy() {
  const int32_t itemId = NumberWindow.ItemId;
  TLcfgPartyInfo& party = Party();
  // Total finds the price through NumberWindow.ItemId, so the payment has to come before that is
  // cleared below. The windows are refreshed after the party changes, since they show its gold and
  // counts.
  party.LoseGold(static_cast<int32_t>(std::min<int64_t>(NumberWindow.Total(), TLcfgPartyInfo::kMaxGold)));
  party.AddItem(itemId, NumberWindow.Quantity);
  Phase = spBought;
  Prompt(Terms().BoughtMessage);
  GoldWindow.Refresh();
  ShowItemInfo(itemId);
  BuyWindow.Refresh();
  ResultCell.Write(0);
  NumberWindow.ItemId = 0;
  NumberWindow.Refresh();
  WaitCounter = kMessageFrames;
}

void TLcfShopScene::EnterSellList() {
  Phase = spSellList;
  Prompt(Terms().SellPrompt);
  SellWindow.Refresh();
  ShowItemInfo(SellWindow.CurrentItemId());
}

void TLcfShopScene::EnterSellQuantity() {
  Phase = spSellQuantity;
  Prompt(Terms().SellQuantityPrompt);
  const int32_t itemId = SellWindow.CurrentItemId();
  NumberWindow.Selling = true;
  NumberWindow.ItemId = itemId;
  NumberWindow.Quantity = 1;
  NumberWindow.MaxQuantity = Party().ItemCount(itemId);
  NumberWindow.SetActive(true);
  NumberWindow.Refresh();
  // Kept apart because Sell clears NumberWindow.ItemId and the refreshed list may then point at
  // another item, while Draw still shows the party for the one sold.
  SellItemId = itemId;
}

void TLcfShopScene::Sell() {
  TLcfgPartyInfo& party = Party();
  party.GainGold(static_cast<int32_t>(std::min<int64_t>(NumberWindow.Total(), TLcfgPartyInfo::kMaxGold)));
  party.RemoveItem(SellItemId, NumberWindow.Quantity);
  Phase = spSold;
  Prompt(Terms().SoldMessage);
  GoldWindow.Refresh();
  ResultCell.Write(0);
  ShowItemInfo(SellItemId);
  // Has to follow RemoveItem, since it reads the new entry count and pulls the cursor back into
  // the list.
  SellWindow.Refresh();
  NumberWindow.ItemId = 0;
  NumberWindow.Refresh();
  WaitCounter = kMessageFrames;
}

// ---- frames

void TLcfShopScene::Update() {
  // The opening frame does not stop here: it goes on to handle input for the phase Start has
  // chosen.
  if (!Started) Start();
  TLcfgSystem& system = services_.System;
  switch (Phase) {
    case spChoice:
      MessageBox.Update();
      if (Pressed(ibDecision)) {
        Sound(system.GetDecisionSound());
        if (MessageBox.Index == 0) {
          EnterBuyList();
        } else if (MessageBox.Index == 1) {
          EnterSellList();
        } else {
          Finish();
        }
      } else if (Pressed(ibCancel)) {
        Sound(system.GetCancelSound());
        Finish();
      }
      break;
    case spBuyList:
    case spSellList: {
      const bool buying = Phase == spBuyList;
      TLcfWindow& list = buying ? static_cast<TLcfWindow&>(BuyWindow) : static_cast<TLcfWindow&>(SellWindow);
      list.Update();
      const int32_t itemId = buying ? BuyWindow.CurrentItemId() : SellWindow.CurrentItemId();
      if (itemId != shownItem_) ShowItemInfo(itemId);
      if (Pressed(ibDecision)) {
        // Selling needs a real item with a price other than 0; an empty inventory gives id 0 and
        // ends at the buzzer.
        const bool can = buying ? BuyWindow.CanBuy(itemId)
                                : itemId > 0 && ShopPrice(services_.Game.DataBase, itemId) != 0;
        if (!can) {
          Sound(system.GetBuzzerSound());
        } else {
          Sound(system.GetDecisionSound());
          if (buying) {
            EnterBuyQuantity();
          } else {
            EnterSellQuantity();
          }
        }
      } else if (Pressed(ibCancel)) {
        Sound(system.GetCancelSound());
        // A shop that only buys or only sells has no choice to go back to, so cancelling its list
        // leaves.
        if (ShopKind != skBuyAndSell) {
          Finish();
        } else {
          EnterChoice(false);
        }
      }
      break;
    }
    case spBuyQuantity:
    case spSellQuantity: {
      const bool buying = Phase == spBuyQuantity;
      NumberWindow.Update();
      if (Pressed(ibDecision)) {
        Sound(system.GetDecisionSound());
        if (buying) {
          Buy();
        } else {
          Sell();
        }
      } else if (Pressed(ibCancel)) {
        Sound(system.GetCancelSound());
        if (buying) {
          EnterBuyList();
        } else {
          EnterSellList();
        }
      }
      break;
    }
    case spBought:
    case spSold:
      // Keys are not read during the message. When the count runs out, the list it came from opens
      // again with fresh counts.
      if (--WaitCounter <= 0) {
        if (Phase == spBought) {
          EnterBuyList();
        } else {
          EnterSellList();
        }
      }
      break;
    default:
      break;
  }
}

// ---- drawing

bool TLcfShopScene::CanWear(int32_t memberIndex, int32_t itemId) const {
  const TLcfItemItem* item = services_.Game.DataBase.LcfItem.Find(itemId);
  const IPartyHero* member = Party().GetMember(memberIndex);
  if (!item || !member) return false;
  const TLcfgPlayerItem& hero = *services_.SaveData->LcfgPlayer->GetHero(member->GetHeroId());
  // A hero with TwoWeapons set is refused shields, whatever HeroMayUseItem would say.
  if (item->Type == kShieldType && hero.TwoWeapons != 0) return false;
  return HeroMayUseItem(*item, services_.Game.DataBase.LcfSystem, hero.ID, hero.GetClassId());
}

// Gives -1 for no icon, 0 when the item would raise the hero's stat sum, 2 when it would lower it,
// and for an equal sum 3 if it is already worn or 1 if not. A sum going from 120 to 128 gives 0.
int32_t TLcfShopScene::IconKind(int32_t memberIndex, int32_t itemId) {
  const TLcfItemItem* item = services_.Game.DataBase.LcfItem.Find(itemId);
  if (!item || item->GetEquipSlot() < 0 || !CanWear(memberIndex, itemId)) return -1;
  TLcfgPlayerItem& hero = *services_.SaveData->LcfgPlayer->GetHero(Party().GetMemberId(memberIndex));
  int32_t kind = hero.IsEquipped(itemId) ? 3 : 1;
  // Read before the preview, since Show changes what GetStatSum returns for this hero.
  const int32_t before = hero.GetStatSum();
  TEquipPreview preview(hero);
  preview.Show(item->GetEquipSlot(), itemId);
  const int32_t after = hero.GetStatSum();
  if (after > before) {
    kind = 0;
  } else if (after < before) {
    kind = 2;
  }
  // A weapon may also go in slot 1 of such a hero. A gain there turns the result into 0 even if
  // the first slot gave a loss; a loss there changes nothing.
  if (item->IsWeapon() && hero.TwoWeapons != 0) {
    preview.Show(1, itemId);
    if (hero.GetStatSum() > before) kind = 0;
  }
  return kind;
}

void TLcfShopScene::DrawParty(int32_t itemId) {
  TLcfCharSetGraphic& sprites = services_.Game.CharSetGraphic;
  const auto frames = static_cast<uint32_t>(services_.System.FrameCount);
  const TLcfgPartyInfo& party = Party();
  // The sprite drawer is shared, so Gray is switched off on leaving the method, even by an
  // exception.
  struct ClearGray {
    TLcfCharSetGraphic& sprites;
    ~ClearGray() { sprites.Gray = false; }
  } clearGray{sprites};
  for (int32_t i = 0; i < party.MemberCount; ++i) {
    const IPartyHero* member = party.GetMember(i);
    if (!member) continue;
    const bool walks = itemId == 0 || CanWear(i, itemId);
    sprites.Gray = !walks;
    // Those who can use the item walk, with a new pose each 12 frames: frame 30 gives pose 2. The
    // others stand grey in pose 1. The unsigned count keeps the remainder from going negative.
    const auto frame = static_cast<int32_t>(walks ? (frames / 12) % 4 : 1);
    sprites.DrawCharacter(Screen(), 32 * i + 200, 68, 0, frame, drDown, member->GetCharSetIndex(),
                          sprites.IndexOf(member->GetCharSetName()));
    // With no item selected the whole party walks and gets no icons.
    if (itemId == 0) continue;
    const int32_t kind = IconKind(i, itemId);
    if (kind >= 0) {
      services_.System.SystemGraphic->DrawSmallIcon(32 * i + 208, 60, static_cast<int32_t>((frames / 8) % 4), kind);
    }
  }
}

void TLcfShopScene::Draw() {
  if (!Started) return;
  Help.Draw();
  if (Phase == spChoice) {
    BackWindow.Draw();
    MessageBox.Draw();
  } else {
    MessageBox.Draw();
    if (Phase == spBuyList) {
      BuyWindow.Draw();
    } else if (Phase == spSellList) {
      SellWindow.Draw();
    } else {
      NumberWindow.Draw();
    }
    // The sell list takes the full width of 320, so the panels on the right are left out in that
    // phase.
    if (Phase != spSellList) {
      PartyWindow.Draw();
      HoldWindow.Draw();
      GoldWindow.Draw();
      // The sell phases use the remembered SellItemId, because the buy list's selection has
      // nothing to do with the item being sold.
      DrawParty(Phase == spSellQuantity || Phase == spSold ? SellItemId : BuyWindow.CurrentItemId());
    }
  }
  const TLcfgSystem& system = services_.System;
  // Drawn last so that the face lies on top of the message box.
  if (system.IsFaceShown()) {
    TLumenSheet& face = services_.System.FaceSheet;
    Screen().Draw(system.FaceRight != 0 ? 256 : 16, 176, face, face.GetBounds());
  }
}

}  // namespace kestrel
