#pragma once
// The demo's last content: two shops and a scribe in the village, an altar in the house that ends the
// game, and a shade on the meadow that no party can beat.
#include <cstdint>

namespace kestrel::test {
class TGameFolderWriter;
}

namespace kestrel::demo {

// The merchant (buy and sell) and the item seller (buy only) on the village, and the scribe who
// names the leader.
inline constexpr int32_t kMerchantEvent = 60, kMerchantX = 3, kMerchantY = 11;
inline constexpr int32_t kSellerEvent = 61, kSellerX = 7, kSellerY = 12;
inline constexpr int32_t kScribeEvent = 62, kScribeX = 16, kScribeY = 6;
// The altar in the house.
inline constexpr int32_t kAltarEvent = 60, kAltarX = 8, kAltarY = 3;
// The shade on the meadow and its troop.
inline constexpr int32_t kShadeEvent = 60, kShadeX = 4, kShadeY = 4;
inline constexpr int32_t kShadeTroop = 7;
// The goods: the merchant's and the seller's; the feather is free and cannot be sold.
inline constexpr int32_t kBread = 50, kFeather = 51, kIronSword = 52, kRoundShield = 53, kLeatherHat = 54,
                         kTonic = 55, kOakStaff = 56, kWoodenSword = 57;
// Against what the party wears from the start, the merchant's gear shows each verdict of the shop:
// the iron sword is better for Wren, the wooden one worse, the hat as good as Tam's cap.
inline constexpr int32_t kMerchantGoods[] = {kIronSword, kWoodenSword, kRoundShield, kLeatherHat, kOakStaff, kBread};
inline constexpr int32_t kSellerGoods[] = {kBread, kTonic, kFeather};
// Variable 50 counts the trades answered "traded", 51 those answered "not traded".
inline constexpr int32_t kTradedVariable = 50, kNotTradedVariable = 51;

// The database entries (items 50-57, monster 10, troop 7, shop message sets 0 and 1, variables
// 50-51, the game-over picture) and the events on the village, the house and the meadow. Last, the
// switch and variable lists are filled up to their last id; called after the rest of the demo.
void AddDemoShops(test::TGameFolderWriter& game, int32_t villageId, int32_t houseId, int32_t meadowId);

}  // namespace kestrel::demo
