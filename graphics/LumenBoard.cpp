#include "graphics/LumenBoard.h"

#include <algorithm>

namespace kestrel {

void TLumenBoard::Reallocate() {
  pixels_.assign(static_cast<size_t>(RowWords()) * static_cast<size_t>(height_), 0);
}

void TLumenBoard::SetWidth(int32_t width) {
  width_ = std::max(width, 0);
  Reallocate();
}

void TLumenBoard::SetHeight(int32_t height) {
  height_ = std::max(height, 0);
  Reallocate();
}

void TLumenBoard::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) {
    Clear();
    return;
  }
  width_ = width;
  height_ = height;
  Reallocate();
}

void TLumenBoard::Clear() { std::fill(pixels_.begin(), pixels_.end(), uint16_t{0}); }

}  // namespace kestrel
