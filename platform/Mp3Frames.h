#pragma once
// The start of an MPEG audio stream, checked before it is handed to the decoder.
#include <cstdint>
#include <span>

namespace kestrel {

// Whether the bytes begin as an MP3 file does: after any ID3v2 tags (and zero bytes behind them),
// MPEG audio frames of one MPEG version, layer and sample rate, each header where the frame before
// ends. Three in a row will do; after an ID3v2 tag one will do; after a Xing, Info or VBRI frame
// one more. Fewer are enough when the frames run to the end of the bytes or to an ID3v1 tag at the
// end. A decoder that resynchronises would otherwise find frame headers in any data and play it as
// noise.
bool StartsAsMp3(std::span<const uint8_t> bytes);

}  // namespace kestrel
