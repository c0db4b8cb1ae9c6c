#pragma once
// zlib inflate and deflate streams that end themselves; a failed start raises "Zlib Error".
#include <zlib.h>

#include <cstdint>

#include "platform/Exception.h"

namespace kestrel {

// A deflate stream cannot expand its data more than this many times.
inline constexpr int64_t kMaxInflateRatio = 1032;

[[noreturn]] inline void ThrowZlibError() { throw Exception("Zlib Error"); }

class TInflater {
public:
  TInflater() {
    if (inflateInit(&z) != Z_OK) ThrowZlibError();
  }
  ~TInflater() { inflateEnd(&z); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream z{};
};

class TDeflater {
public:
  TDeflater() {
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) ThrowZlibError();
  }
  ~TDeflater() { deflateEnd(&z); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream z{};
};

}  // namespace kestrel
