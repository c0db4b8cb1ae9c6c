#pragma once
// Record classes with one field of every stored kind, for the catalog tests and the fuzz target.
#include <array>
#include <string>
#include <vector>

#include "database/Catalog.h"

namespace kestrel::test {

class TLeaf : public TCatalogItem {
public:
  explicit TLeaf(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;

  int32_t Value = 0;
};

class TSample : public TCatalogItem {
public:
  explicit TSample(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override;
  void Initialize() override;

  bool WordsAreDefault() const { return Words[0] == 7 && Words[1] == 7; }

  int32_t A = 0;        // 1: initial 1, omitted when 1
  int32_t B = 0;        // 2: initial 2, omitted when 1
  std::string Label;    // 3: initial "(OFF)", always written
  uint8_t Flag = 0;     // 4
  double Ratio = 0;     // 5
  std::array<uint16_t, 2> Words{};  // 6: fixed block, omitted while both are 7
  int32_t ListCount = 0;            // 7
  std::vector<uint16_t> List;       // 8: ListCount words
  TCatalogOf<TLeaf> Children;       // 9
  TLeaf Child;                      // 10
  int16_t Small = 0;                // 11: stored as an integer, held in 16 bits
  int32_t Hidden = 0;               // 1000: read, never written
};

}  // namespace kestrel::test
