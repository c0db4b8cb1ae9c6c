#pragma once
// One byte of a buffer owned elsewhere (a script frame's branch states), where a window or a scene
// writes its outcome. The cell only watches the buffer: once its owner frees it, writes do nothing.
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class TResultCell {
public:
  // The empty cell: reads -1, writes nothing.
  TResultCell() = default;
  // A negative index gives the empty cell.
  TResultCell(const std::shared_ptr<std::vector<uint8_t>>& buffer, int32_t index)
      : buffer_(index >= 0 ? buffer : nullptr), index_(index >= 0 ? static_cast<size_t>(index) : 0) {}

  // While the buffer exists: grows it to index + 1 (new bytes 255) and stores the low byte of value.
  void Write(int32_t value) const {
    const std::shared_ptr<std::vector<uint8_t>> buffer = buffer_.lock();
    if (!buffer) return;
    if (buffer->size() <= index_) buffer->resize(index_ + 1, 255);
    (*buffer)[index_] = static_cast<uint8_t>(value & 0xFF);
  }
  // The byte, or -1 when the cell is empty, its buffer is gone or does not reach it yet.
  int32_t Read() const {
    const std::shared_ptr<std::vector<uint8_t>> buffer = buffer_.lock();
    if (!buffer || buffer->size() <= index_) return -1;
    return (*buffer)[index_];
  }

private:
  std::weak_ptr<std::vector<uint8_t>> buffer_;
  size_t index_ = 0;
};

}  // namespace kestrel
