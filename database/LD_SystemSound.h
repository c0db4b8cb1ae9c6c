#pragma once
// Music and sound settings: a file name ("(OFF)" for none) with volume, tempo and balance, as the
// database and the live game state store them.
#include <cstdint>
#include <string>

#include "database/Catalog.h"

namespace kestrel {

class TLcfMusic : public TCatalogBaseItem {
public:
  TLcfMusic() { Initialize(); }
  const TCatalogFields& Fields() const override;
  // A music source is copied field by field; any other record leaves this one unchanged.
  void Assign(const TCatalogBaseItem& source) override;
  // Same name (byte for byte) and same numbers.
  bool Equals(const TLcfMusic& other) const;

  std::string Name;     // 1: file in folder "Music"
  int32_t FadeIn = 0;   // 2: milliseconds
  int32_t Volume = 0;   // 3: percent
  int32_t Tempo = 0;    // 4: percent
  int32_t Balance = 0;  // 5: 0 left, 50 centre, 100 right
};

class TLcfSound : public TCatalogBaseItem {
public:
  TLcfSound() { Initialize(); }
  const TCatalogFields& Fields() const override;
  // A sound source is copied field by field; any other record leaves this one unchanged.
  void Assign(const TCatalogBaseItem& source) override;
  bool Equals(const TLcfSound& other) const;

  std::string Name;     // 1: file in folder "Sound"
  int32_t Volume = 0;   // 3
  int32_t Tempo = 0;    // 4
  int32_t Balance = 0;  // 5
};

}  // namespace kestrel
