#pragma once
// Which of the map's events stand on which square: for every square the slots (catalog positions)
// of the events there, in ascending order, kept up to date as they move, so that a step looks only
// at the events on its target square. Positions outside the map are held but listed nowhere.
#include <cstdint>
#include <vector>

namespace kestrel {

class TCharacterSquares {
public:
  // A map of width x height squares and slotCount slots, every slot outside the map.
  void Reset(int32_t width, int32_t height, int32_t slotCount);
  int32_t SlotCount() const { return static_cast<int32_t>(next_.size()); }
  // The slot stands on (x, y) now.
  void Place(int32_t slot, int32_t x, int32_t y);
  // The smallest slot above after that stands on (x, y), or -1.
  int32_t NextAt(int32_t x, int32_t y, int32_t after) const;

private:
  int32_t SquareOf(int32_t x, int32_t y) const;
  void Unlink(int32_t slot);

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<int32_t> head_;    // per square: its first slot, or -1
  std::vector<int32_t> next_;    // per slot: the next slot on its square, or -1
  std::vector<int32_t> square_;  // per slot: its square, or -1 outside the map
};

}  // namespace kestrel
