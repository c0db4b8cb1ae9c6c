// Battler positions of the battle layout record.
#include <algorithm>
#include <cmath>
#include <limits>

#include "database/LD_Battle.h"
#include "database/LD_Ground.h"

namespace kestrel {

namespace {

// Row = number of battlers on the side, column = slot; entries beyond a row's count are 0. The
// fractions are the exact decimal constants (0.33, not one third).
constexpr double kF[9][8] = {
    {},  // no battler
    {0.5},
    {0, 1},
    {0, 0.5, 1},
    {0, 0.33, 0.66, 1},
    {0, 0.25, 0.5, 0.75, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};
// Height fractions for GetMonsterY, interleaved rather than sorted: four monsters get 0, 0.75,
// 0.25 and 1.
constexpr double kH[9][8] = {
    {},  // no battler
    {0.5},
    {0, 1},
    {0, 1, 0.5},
    {0, 0.75, 0.25, 1},
    {0, 0.5, 1, 0.25, 0.75},
    {0, 0.4, 0.8, 0.2, 0.6, 1},
    {0, 0.33, 0.66, 1, 0.25, 0.5, 1},
    {0, 0.28, 0.56, 0.84, 0.14, 0.42, 0.7, 0.98},
};
// Height fractions for layouts that put odd and even slots on opposite sides. Even counts pair
// neighbouring slots: two battlers share 0.5, four get 0, 0, 1, 1.
constexpr double kG[9][8] = {
    {},  // no battler
    {0.5},
    {0.5, 0.5},
    {0, 0.5, 1},
    {0, 0, 1, 1},
    {0, 0.33, 0.5, 0.66, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};
// Extra pixels that GetMonsterX adds to the depth, except in conditions 3 and 4. The entries are
// whole numbers, so its integer cast loses nothing.
constexpr double kD[9][8] = {
    {},  // no battler
    {0},
    {24, 0},
    {48, 48, 0},
    {48, 48, 0, 0},
    {56, 56, 56, 8, 8},
    {56, 56, 56, 8, 8, 0},
    {64, 64, 64, 64, 16, 16, 16},
    {64, 64, 64, 64, 16, 16, 16, 16},
};

double Entry(const double (&table)[9][8], int32_t count, int32_t index) {
  if (count < 1 || count > 8 || index < 0 || index > 7) return 0;
  return table[count][index];
}

int64_t Trunc(double value) { return static_cast<int64_t>(std::trunc(value)); }

// Offsets and terrain values can span the whole int32_t range, so sums are formed in int64_t and
// limited here.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Compares with 0 because the remainder of a negative odd index is -1.
bool IsOdd(int32_t index) { return index % 2 != 0; }

}  // namespace

struct TLcfBattle::TLayout {
  bool HasTerrain;
  double Spread;  // S
  int64_t BaseY;  // Y0
  double Angle;   // A, radians

  // g: how far slot index of count battlers lies from the front.
  int64_t Depth(int32_t count, int32_t index) const { return Trunc((1 - Entry(kF, count, index)) * Spread); }
  // With base 112 and angle 0.392, v = 1 gives 112 + trunc(45.8) = 157 and v = 0.5 gives 134.
  int64_t Y(double v) const { return BaseY + Trunc(std::sin(Angle) * 120 * v); }
};

TLcfBattle::TLayout TLcfBattle::LayoutFor(int32_t formation, int32_t terrain) const {
  const TLcfGroundItem* t = terrain >= 1 && terrains_ ? terrains_->Find(terrain) : nullptr;
  // A terrain record replaces the formation's values altogether. The values follow the member
  // order of TLayout, and dividing by 1000.0 keeps the fraction: 392 becomes 0.392.
  if (t) return {true, t->Field48 / 1000.0, t->Field46, t->Field47 / 1000.0};
  if (formation == 2) return {false, 24, 132, 0.196};
  return {false, 16, 112, 0.392};
}

int32_t TLcfBattle::GetHeroX(int32_t condition, int32_t formation, int32_t offset, int32_t index, int32_t count,
                             int32_t terrain) const {
  // Slot 1 of 4 in formation 1 without terrain: g = trunc(0.67 * 16) = 10, so the default branch
  // gives 320 - 34 = 286 at offset 0.
  const int64_t g = LayoutFor(formation, terrain).Depth(count, index);
  switch (condition) {
    case 2:
      return Saturated(g + 48 - offset);
    case 3:
      return Saturated(IsOdd(index) ? g + 24 + offset : 320 - (g + 24 + offset));
    case 4:
      // Depth plays no part here. The 64-bit 172 keeps the subtraction from overflowing at the
      // lowest offset.
      return Saturated(int64_t{172} - offset);
    default:
      return Saturated(320 - (g + 24 + offset));
  }
}

int32_t TLcfBattle::GetHeroY(int32_t condition, int32_t formation, int32_t index, int32_t count,
                             int32_t terrain) const {
  const double v = condition == 3 ? Entry(kG, count, index) : Entry(kF, count, index);
  return Saturated(LayoutFor(formation, terrain).Y(v));
}

int32_t TLcfBattle::GetMonsterDirection(int32_t condition, int32_t index) const {
  // Condition 1 differs from the default here alone; the X and Y methods treat both alike.
  if (condition >= 1 && condition <= 3) return 1;
  if (condition == 4) return IsOdd(index) ? 0 : 1;  // (index + 1) mod 2
  return 0;
}

int32_t TLcfBattle::GetMonsterX(int32_t condition, int32_t formation, int32_t offset, int32_t index, int32_t count,
                                int32_t terrain) const {
  const int64_t g = LayoutFor(formation, terrain).Depth(count, index);
  // Slot 0 of 2 in formation 1 without terrain has g = 16 and d = 24, so the default branch gives
  // 40 + offset.
  const int64_t d = static_cast<int64_t>(Entry(kD, count, index));
  switch (condition) {
    case 2:
      return Saturated(320 - (g + d + offset));
    case 3:
      return IsOdd(index) ? 176 : 144;
    case 4:
      return Saturated(IsOdd(index) ? g + 16 + offset : 320 - (g + 16 + offset));
    default:
      return Saturated(g + d + offset);
  }
}

int32_t TLcfBattle::GetMonsterY(int32_t condition, int32_t formation, int32_t index, int32_t count,
                                int32_t terrain) const {
  const TLayout layout = LayoutFor(formation, terrain);
  // The paired heights need a terrain record: with one, two monsters in condition 4 both take 0.5,
  // without one they take 0 and 1.
  const double v = layout.HasTerrain && condition == 4 ? Entry(kG, count, index) : Entry(kH, count, index);
  return Saturated(layout.Y(v));
}

}  // namespace kestrel
