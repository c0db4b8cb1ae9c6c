/*
 * Hands over the rest of a stream, uncopied when it lies in memory; otherwise the span points into
 * holder. Whichever buffer backs the span must outlive it.
 */
#include "database/ByteCodec.h"

namespace kestrel {

std::span<const uint8_t> TakeRemainingBytes(TStream& stream, std::vector<uint8_t>& holder) {
  const int64_t position = stream.Position();
  const int64_t remaining = stream.Remaining();
  if (const uint8_t* memory = stream.Memory()) {
    stream.SetPosition(position + remaining);
    return {memory + position, static_cast<size_t>(remaining)};
  }
  holder.resize(static_cast<size_t>(remaining));
  stream.ReadBuffer(holder.data(), holder.size());
  return holder;
}

}  // namespace kestrel
