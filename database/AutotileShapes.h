#pragma once
// Autotile shapes (ID mod 50). A shape stands for the mask of the neighbours that are not of the
// same autotile: bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 left, 5 top, 6 right,
// 7 bottom. A side bit implies its two corner bits; the 47 masks so completed are shapes 0-46.
#include <cstdint>

namespace kestrel {

inline constexpr int32_t kAutotileShapeCount = 47;

// The mask with the two corner bits of every set side bit set.
uint8_t CompleteAutotileMask(uint8_t mask);
// The shape of a mask, completed first.
int32_t AutotileShapeOfMask(uint8_t mask);
// The completed mask of shape 0-46; 0 for any other shape.
uint8_t AutotileMaskOfShape(int32_t shape);

}  // namespace kestrel
