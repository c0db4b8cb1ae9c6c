/*
 * Threads a singly linked list per square through flat arrays, so a move relinks indices and
 * allocates nothing. Place takes a slot out of its old list through Unlink and inserts it in
 * ascending order into the new one, which NextAt then walks. Reset sizes the arrays and must come
 * before any placement counts.
 */
#include "gamestate/CharacterSquares.h"

#include <algorithm>

namespace kestrel {

void TCharacterSquares::Reset(int32_t width, int32_t height, int32_t slotCount) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  head_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), -1);
  next_.assign(static_cast<size_t>(std::max(slotCount, 0)), -1);
  square_.assign(next_.size(), -1);
}

int32_t TCharacterSquares::SquareOf(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return y * width_ + x;
}

// The walk has no end test: square_ and the lists must agree, so that the slot is sure to be
// found.
void TCharacterSquares::Unlink(int32_t slot) {
  const int32_t square = square_[static_cast<size_t>(slot)];
  if (square < 0) return;
  int32_t* link = &head_[static_cast<size_t>(square)];
  while (*link != slot) link = &next_[static_cast<size_t>(*link)];
  *link = next_[static_cast<size_t>(slot)];
  next_[static_cast<size_t>(slot)] = -1;
  square_[static_cast<size_t>(slot)] = -1;
}

void TCharacterSquares::Place(int32_t slot, int32_t x, int32_t y) {
  if (slot < 0 || slot >= SlotCount()) return;
  const int32_t square = SquareOf(x, y);
  // Two positions outside the map both give -1 and end here.
  if (square == square_[static_cast<size_t>(slot)]) return;
  Unlink(slot);
  if (square < 0) return;
  int32_t* link = &head_[static_cast<size_t>(square)];
  while (*link >= 0 && *link < slot) link = &next_[static_cast<size_t>(*link)];
  next_[static_cast<size_t>(slot)] = *link;
  *link = slot;
  square_[static_cast<size_t>(slot)] = square;
}

int32_t TCharacterSquares::NextAt(int32_t x, int32_t y, int32_t after) const {
  const int32_t square = SquareOf(x, y);
  if (square < 0) return -1;
  int32_t slot = head_[static_cast<size_t>(square)];
  while (slot >= 0 && slot <= after) slot = next_[static_cast<size_t>(slot)];
  return slot;
}

}  // namespace kestrel
