/*
 * Describes how music and sound settings are stored, copied and compared. The two types are
 * separate, so assigning a sound to a music or the reverse does nothing. A new numeric field has
 * to be added to the table, Assign and Equals alike, or it will be lost in one of them.
 */
#include "database/LD_SystemSound.h"

namespace kestrel {

const TCatalogFields& TLcfMusic::Fields() const {
  static const TCatalogFields fields{
      field::String<&TLcfMusic::Name>(1, field::kAlwaysWrite, "(OFF)"),
      field::Int<&TLcfMusic::FadeIn>(2, 0),
      field::Int<&TLcfMusic::Volume>(3, 100),
      field::Int<&TLcfMusic::Tempo>(4, 100),
      field::Int<&TLcfMusic::Balance>(5, 50),
  };
  return fields;
}

void TLcfMusic::Assign(const TCatalogBaseItem& source) {
  const auto* music = dynamic_cast<const TLcfMusic*>(&source);
  if (!music || music == this) return;
  Name = music->Name;
  FadeIn = music->FadeIn;
  Volume = music->Volume;
  Tempo = music->Tempo;
  Balance = music->Balance;
}

bool TLcfMusic::Equals(const TLcfMusic& other) const {
  return Name == other.Name && FadeIn == other.FadeIn && Volume == other.Volume && Tempo == other.Tempo &&
         Balance == other.Balance;
}

const TCatalogFields& TLcfSound::Fields() const {
  // Chunk 2, the fade-in of a music, is skipped here so that volume, tempo and balance keep the
  // same numbers in both types.
  static const TCatalogFields fields{
      field::String<&TLcfSound::Name>(1, field::kAlwaysWrite, "(OFF)"),
      field::Int<&TLcfSound::Volume>(3, 100),
      field::Int<&TLcfSound::Tempo>(4, 100),
      field::Int<&TLcfSound::Balance>(5, 50),
  };
  return fields;
}

void TLcfSound::Assign(const TCatalogBaseItem& source) {
  const auto* sound = dynamic_cast<const TLcfSound*>(&source);
  if (!sound || sound == this) return;
  Name = sound->Name;
  Volume = sound->Volume;
  Tempo = sound->Tempo;
  Balance = sound->Balance;
}

// The name comparison is case-sensitive, so two spellings of one file name count as different
// sounds.
bool TLcfSound::Equals(const TLcfSound& other) const {
  return Name == other.Name && Volume == other.Volume && Tempo == other.Tempo && Balance == other.Balance;
}

}  // namespace kestrel
