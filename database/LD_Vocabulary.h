#pragma once
// Every game term and message that the game shows, with the shop and inn message sets.
#include <array>
#include <cstdint>
#include <string>

#include "database/Catalog.h"

namespace kestrel {

// One shop message set (11 strings, in stored order).
class TLcfVocabularyShop {
public:
  std::string Greeting;
  std::string FollowUp;
  std::string BuyTerm;
  std::string SellTerm;
  std::string LeaveTerm;
  std::string BuyPrompt;
  std::string BuyQuantityPrompt;
  std::string BoughtMessage;
  std::string SellPrompt;
  std::string SellQuantityPrompt;
  std::string SoldMessage;
};

// One inn message set (5 strings, in stored order): the offer is PricePrefix, the price with the
// currency unit, PriceSuffix; Question is its second line; then the two choices.
class TLcfVocabularyInn {
public:
  std::string PricePrefix;
  std::string PriceSuffix;
  std::string Question;
  std::string StayChoice;
  std::string LeaveChoice;
};

class TLcfVocabulary : public TCatalogBaseItem {
public:
  static constexpr int32_t kShopSets = 3;
  static constexpr int32_t kInnSets = 2;

  TLcfVocabulary() { Initialize(); }
  const TCatalogFields& Fields() const override;

  // Shop message set 0..2 and inn message set 0..1. A set number out of range (an event command
  // parameter) answers set 0, so callers always get a set.
  const TLcfVocabularyShop* GetShop(int32_t kind) const;
  const TLcfVocabularyInn* GetInn(int32_t kind) const;

  // Terms and battle messages, by chunk id: 2 battle start, 38 second battle start (shown when
  // not empty), 4 escape attempt, 5 and 7-10 victory and rewards, 6 defeat, 39 miss.
  std::string Term2, Term4, Term5, Term6, Term7, Term8, Term9, Term10;
  std::string Term11, Term12, Term13, Term14, Term15, Term16, Term17, Term18;
  std::string Term19, Term20, Term21, Term22, Term23, Term24, Term25, Term26;
  std::string Term27, Term28, Term29, Term30, Term31, Term32, Term33, Term34;
  std::string Term35, Term36, Term37, Term38, Term39;
  // Shop sets: chunks 41-51, 54-64, 67-77. Inn sets: chunks 80-84, 85-89.
  std::array<TLcfVocabularyShop, kShopSets> Shops;
  std::array<TLcfVocabularyInn, kInnSets> Inns;
  // Menu and status terms: 95 currency unit, 101-103 party commands, 114, 115, 117 title menu,
  // 125 SP, 126 normal condition, 132-135 attack/defense/spirit/agility, 136-140 equipment slots.
  std::string Term92, Term93, Term95, Term101, Term102, Term103, Term104, Term105;
  std::string Term106, Term107, Term108, Term110, Term112, Term114, Term115, Term117;
  std::string Term118, Term119, Term120, Term121, Term122, Term123, Term124, Term125;
  std::string Term126, Term127, Term128, Term129, Term130, Term131, Term132, Term133;
  std::string Term134, Term135, Term136, Term137, Term138, Term139, Term140, Term146;
  std::string Term147, Term148, Term151, Term152, Term153;
};

}  // namespace kestrel
