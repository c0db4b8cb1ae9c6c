#pragma once
// The input minizip reads an archive through: a file (a descriptor given by the caller, or a file
// opened by name) or a block of memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

// Kinds of input.
enum ZipStreamKind { ZipFromHandle = 1, ZipFromFileName = 2, ZipFromMemory = 3 };

// Seek methods, as minizip numbers them.
enum ZipSeekMethod { ZipSeekBegin = 0, ZipSeekCurrent = 1, ZipSeekEnd = 2 };

struct ZipStream {
  bool isFile = false;
  bool seekable = false;
  int handle = -1;
  uint32_t error = 0;        // 1 once a file read failed
  uint64_t startOffset = 0;  // file position when opened; seeks from the beginning count from here
  bool ownsHandle = false;
  const uint8_t* memoryBase = nullptr;
  uint64_t memorySize = 0;
  uint64_t memoryPosition = 0;

  // A seekable file is read through a buffer (minizip reads headers a byte at a time).
  uint64_t filePosition = 0;  // absolute
  std::vector<uint8_t> readBuffer;
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;
};

// Target by kind: ZipFromHandle, a pointer to an int file descriptor (left open by the stream);
// ZipFromFileName, a NUL-terminated file name (an existing file, opened for reading);
// ZipFromMemory, the block's first byte, with size its length. Nullptr on failure, with result set
// to 0x200 (the file cannot be opened) or 0x10000 (unknown kind or no target).
ZipStream* ZipStreamOpen(const void* target, uint64_t size, int kind, uint32_t* result);
// Closes the descriptor when the stream opened it, and frees the stream.
void ZipStreamClose(ZipStream* stream);
// True for a file stream after a failed read.
bool ZipStreamError(const ZipStream* stream);
// File: position minus the start offset (0 when the file cannot be positioned); memory: position.
uint64_t ZipStreamTell(const ZipStream* stream);
// 0 on success. A file answers 19 for an unknown method and 29 when it cannot be positioned (or
// the position would fall before the start); memory refuses (-1) a position before the start or
// past the end, and an unknown method.
int ZipStreamSeek(ZipStream* stream, int64_t offset, int method);
// Reads count elements of size bytes; answers how many whole elements were read. A memory read
// never passes the block's end.
size_t ZipStreamRead(ZipStream* stream, void* buffer, size_t size, size_t count);

}  // namespace kestrel
