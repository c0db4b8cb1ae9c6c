/*
 * Maps the game's vocabulary to numbered chunks: single terms, plus message sets for shops and
 * inns that are kept in arrays of structures. Single terms use the ordinary string entry, which
 * takes a direct member of the record. Strings inside a set are not direct members, so two helper
 * templates build an entry and redirect its address into the right array element. Loading and
 * saving then treat all of them alike, and the two getters at the end hand out a whole set by its
 * kind.
 */
#include "database/LD_Vocabulary.h"

namespace kestrel {

namespace {

using V = TLcfVocabulary;

// A string of a message set, always written like every vocabulary string.
template <size_t Set, std::string TLcfVocabularyShop::*M>
TCatalogField ShopString(int32_t id) {
  // Term2 only lends its entry as a pattern for a string that is always written. The address is
  // replaced on the next line, so the finished entry does not refer to Term2.
  TCatalogField f = field::String<&V::Term2>(id, field::kAlwaysWrite);
  // Set and M are template arguments, so the lambda needs no captures and every pairing gets its
  // own function. For example, ShopString<1, &TLcfVocabularyShop::BuyTerm>(56) yields the address
  // of Shops[1].BuyTerm. The cast is unchecked, which means the entry may only be applied to a
  // TLcfVocabulary.
  f.Address = [](TCatalogBaseItem& item) -> void* { return &(static_cast<V&>(item).Shops[Set].*M); };
  return f;
}

// Works like ShopString but for the inn sets. It is a separate template because the member pointer
// belongs to another structure.
template <size_t Set, std::string TLcfVocabularyInn::*M>
TCatalogField InnString(int32_t id) {
  // The chunk number passed here is the one stored in the file; only the place in memory is
  // changed afterwards.
  TCatalogField f = field::String<&V::Term2>(id, field::kAlwaysWrite);
  // Set is not checked against the size of Inns, so the table below must use only sets that exist.
  f.Address = [](TCatalogBaseItem& item) -> void* { return &(static_cast<V&>(item).Inns[Set].*M); };
  return f;
}

}  // namespace

// The table is built on the first call and then shared by every vocabulary record. That works
// because its entries work out addresses from the record they are given and hold no pointer to a
// particular one.
const TCatalogFields& TLcfVocabulary::Fields() const {
  // The number in a Term name is its chunk number. Shop set s starts at chunk 41 + 13 * s and
  // holds eleven strings in the same order each time: SellPrompt is the ninth, so in set 2 it is
  // 41 + 26 + 8 = 75. Inn set s starts at 80 + 5 * s, which puts StayChoice of set 1 at 80 + 5 + 3
  // = 88. The numbers have gaps, such as 52 and 53 between the first two shop sets, so they cannot
  // be derived by counting entries. A changed number would no longer match files already written.
  static const TCatalogFields fields{
      field::String<&V::Term2>(2, field::kAlwaysWrite),
      field::String<&V::Term4>(4, field::kAlwaysWrite),
      field::String<&V::Term5>(5, field::kAlwaysWrite),
      field::String<&V::Term6>(6, field::kAlwaysWrite),
      field::String<&V::Term7>(7, field::kAlwaysWrite),
      field::String<&V::Term8>(8, field::kAlwaysWrite),
      field::String<&V::Term9>(9, field::kAlwaysWrite),
      field::String<&V::Term10>(10, field::kAlwaysWrite),
      field::String<&V::Term11>(11, field::kAlwaysWrite),
      field::String<&V::Term12>(12, field::kAlwaysWrite),
      field::String<&V::Term13>(13, field::kAlwaysWrite),
      field::String<&V::Term14>(14, field::kAlwaysWrite),
      field::String<&V::Term15>(15, field::kAlwaysWrite),
      field::String<&V::Term16>(16, field::kAlwaysWrite),
      field::String<&V::Term17>(17, field::kAlwaysWrite),
      field::String<&V::Term18>(18, field::kAlwaysWrite),
      field::String<&V::Term19>(19, field::kAlwaysWrite),
      field::String<&V::Term20>(20, field::kAlwaysWrite),
      field::String<&V::Term21>(21, field::kAlwaysWrite),
      field::String<&V::Term22>(22, field::kAlwaysWrite),
      field::String<&V::Term23>(23, field::kAlwaysWrite),
      field::String<&V::Term24>(24, field::kAlwaysWrite),
      field::String<&V::Term25>(25, field::kAlwaysWrite),
      field::String<&V::Term26>(26, field::kAlwaysWrite),
      field::String<&V::Term27>(27, field::kAlwaysWrite),
      field::String<&V::Term28>(28, field::kAlwaysWrite),
      field::String<&V::Term29>(29, field::kAlwaysWrite),
      field::String<&V::Term30>(30, field::kAlwaysWrite),
      field::String<&V::Term31>(31, field::kAlwaysWrite),
      field::String<&V::Term32>(32, field::kAlwaysWrite),
      field::String<&V::Term33>(33, field::kAlwaysWrite),
      field::String<&V::Term34>(34, field::kAlwaysWrite),
      field::String<&V::Term35>(35, field::kAlwaysWrite),
      field::String<&V::Term36>(36, field::kAlwaysWrite),
      field::String<&V::Term37>(37, field::kAlwaysWrite),
      field::String<&V::Term38>(38, field::kAlwaysWrite),
      field::String<&V::Term39>(39, field::kAlwaysWrite),
      ShopString<0, &TLcfVocabularyShop::Greeting>(41),
      ShopString<0, &TLcfVocabularyShop::FollowUp>(42),
      ShopString<0, &TLcfVocabularyShop::BuyTerm>(43),
      ShopString<0, &TLcfVocabularyShop::SellTerm>(44),
      ShopString<0, &TLcfVocabularyShop::LeaveTerm>(45),
      ShopString<0, &TLcfVocabularyShop::BuyPrompt>(46),
      ShopString<0, &TLcfVocabularyShop::BuyQuantityPrompt>(47),
      ShopString<0, &TLcfVocabularyShop::BoughtMessage>(48),
      ShopString<0, &TLcfVocabularyShop::SellPrompt>(49),
      ShopString<0, &TLcfVocabularyShop::SellQuantityPrompt>(50),
      ShopString<0, &TLcfVocabularyShop::SoldMessage>(51),
      ShopString<1, &TLcfVocabularyShop::Greeting>(54),
      ShopString<1, &TLcfVocabularyShop::FollowUp>(55),
      ShopString<1, &TLcfVocabularyShop::BuyTerm>(56),
      ShopString<1, &TLcfVocabularyShop::SellTerm>(57),
      ShopString<1, &TLcfVocabularyShop::LeaveTerm>(58),
      ShopString<1, &TLcfVocabularyShop::BuyPrompt>(59),
      ShopString<1, &TLcfVocabularyShop::BuyQuantityPrompt>(60),
      ShopString<1, &TLcfVocabularyShop::BoughtMessage>(61),
      ShopString<1, &TLcfVocabularyShop::SellPrompt>(62),
      ShopString<1, &TLcfVocabularyShop::SellQuantityPrompt>(63),
      ShopString<1, &TLcfVocabularyShop::SoldMessage>(64),
      ShopString<2, &TLcfVocabularyShop::Greeting>(67),
      ShopString<2, &TLcfVocabularyShop::FollowUp>(68),
      ShopString<2, &TLcfVocabularyShop::BuyTerm>(69),
      ShopString<2, &TLcfVocabularyShop::SellTerm>(70),
      ShopString<2, &TLcfVocabularyShop::LeaveTerm>(71),
      ShopString<2, &TLcfVocabularyShop::BuyPrompt>(72),
      ShopString<2, &TLcfVocabularyShop::BuyQuantityPrompt>(73),
      ShopString<2, &TLcfVocabularyShop::BoughtMessage>(74),
      ShopString<2, &TLcfVocabularyShop::SellPrompt>(75),
      ShopString<2, &TLcfVocabularyShop::SellQuantityPrompt>(76),
      ShopString<2, &TLcfVocabularyShop::SoldMessage>(77),
      InnString<0, &TLcfVocabularyInn::PricePrefix>(80),
      InnString<0, &TLcfVocabularyInn::PriceSuffix>(81),
      InnString<0, &TLcfVocabularyInn::Question>(82),
      InnString<0, &TLcfVocabularyInn::StayChoice>(83),
      InnString<0, &TLcfVocabularyInn::LeaveChoice>(84),
      InnString<1, &TLcfVocabularyInn::PricePrefix>(85),
      InnString<1, &TLcfVocabularyInn::PriceSuffix>(86),
      InnString<1, &TLcfVocabularyInn::Question>(87),
      InnString<1, &TLcfVocabularyInn::StayChoice>(88),
      InnString<1, &TLcfVocabularyInn::LeaveChoice>(89),
      field::String<&V::Term92>(92, field::kAlwaysWrite),
      field::String<&V::Term93>(93, field::kAlwaysWrite),
      field::String<&V::Term95>(95, field::kAlwaysWrite),
      field::String<&V::Term101>(101, field::kAlwaysWrite),
      field::String<&V::Term102>(102, field::kAlwaysWrite),
      field::String<&V::Term103>(103, field::kAlwaysWrite),
      field::String<&V::Term104>(104, field::kAlwaysWrite),
      field::String<&V::Term105>(105, field::kAlwaysWrite),
      field::String<&V::Term106>(106, field::kAlwaysWrite),
      field::String<&V::Term107>(107, field::kAlwaysWrite),
      field::String<&V::Term108>(108, field::kAlwaysWrite),
      field::String<&V::Term110>(110, field::kAlwaysWrite),
      field::String<&V::Term112>(112, field::kAlwaysWrite),
      field::String<&V::Term114>(114, field::kAlwaysWrite),
      field::String<&V::Term115>(115, field::kAlwaysWrite),
      field::String<&V::Term117>(117, field::kAlwaysWrite),
      field::String<&V::Term118>(118, field::kAlwaysWrite),
      field::String<&V::Term119>(119, field::kAlwaysWrite),
      field::String<&V::Term120>(120, field::kAlwaysWrite),
      field::String<&V::Term121>(121, field::kAlwaysWrite),
      field::String<&V::Term122>(122, field::kAlwaysWrite),
      field::String<&V::Term123>(123, field::kAlwaysWrite),
      field::String<&V::Term124>(124, field::kAlwaysWrite),
      field::String<&V::Term125>(125, field::kAlwaysWrite),
      field::String<&V::Term126>(126, field::kAlwaysWrite),
      field::String<&V::Term127>(127, field::kAlwaysWrite),
      field::String<&V::Term128>(128, field::kAlwaysWrite),
      field::String<&V::Term129>(129, field::kAlwaysWrite),
      field::String<&V::Term130>(130, field::kAlwaysWrite),
      field::String<&V::Term131>(131, field::kAlwaysWrite),
      field::String<&V::Term132>(132, field::kAlwaysWrite),
      field::String<&V::Term133>(133, field::kAlwaysWrite),
      field::String<&V::Term134>(134, field::kAlwaysWrite),
      field::String<&V::Term135>(135, field::kAlwaysWrite),
      field::String<&V::Term136>(136, field::kAlwaysWrite),
      field::String<&V::Term137>(137, field::kAlwaysWrite),
      field::String<&V::Term138>(138, field::kAlwaysWrite),
      field::String<&V::Term139>(139, field::kAlwaysWrite),
      field::String<&V::Term140>(140, field::kAlwaysWrite),
      field::String<&V::Term146>(146, field::kAlwaysWrite),
      field::String<&V::Term147>(147, field::kAlwaysWrite),
      field::String<&V::Term148>(148, field::kAlwaysWrite),
      field::String<&V::Term151>(151, field::kAlwaysWrite),
      field::String<&V::Term152>(152, field::kAlwaysWrite),
      field::String<&V::Term153>(153, field::kAlwaysWrite),
  };
  return fields;
}

// The result is never null, but it points into this record and must not be used after the record
// is gone.
const TLcfVocabularyShop* TLcfVocabulary::GetShop(int32_t kind) const {
  // The range is tested before the cast, because a negative kind would turn into a huge index. A
  // kind outside the range falls back to set 0, so -1 gives the same messages as 0.
  return &Shops[kind >= 0 && kind < kShopSets ? static_cast<size_t>(kind) : 0];
}

// Follows the same rule as GetShop with its own limit: an unknown kind gets the first inn set, so
// a caller cannot tell from the result that the kind was out of range.
const TLcfVocabularyInn* TLcfVocabulary::GetInn(int32_t kind) const {
  return &Inns[kind >= 0 && kind < kInnSets ? static_cast<size_t>(kind) : 0];
}

}  // namespace kestrel
