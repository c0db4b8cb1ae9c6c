/*
 * Presents a memory block, a caller's descriptor or a file opened by path as one byte stream with
 * read, seek, tell and an error flag. Seekable files are read through a 64 KB buffer at a position
 * kept in the stream; other descriptors are read straight on, and memory is copied directly.
 * Seeking just changes the kept position, and the next read decides whether the buffer still
 * serves it. A failed file read sets the error flag, and nothing here clears it.
 */
#include "tools/common/ZipStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/common/ZipArchive.h"

namespace kestrel {

namespace {

constexpr size_t kFileBufferSize = 64 * 1024;
constexpr int kSeekUnknownMethod = 19;
constexpr int kSeekImpossible = 29;

// Reads up to count bytes at the file's current position (not seekable) or at position (seekable),
// retrying short reads; false on an error.
bool ReadFile(const ZipStream& stream, uint64_t position, uint8_t* out, size_t count, size_t& done) {
  done = 0;
  while (done < count) {
    // pread leaves the descriptor's own offset where it was, so reading a seekable file does not
    // disturb the caller's position.
    const ssize_t n = stream.seekable
                          ? ::pread(stream.handle, out + done, count - done, static_cast<off_t>(position + done))
                          : ::read(stream.handle, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The end of the file is not an error: the answer is true with done below count.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return true;
}

// With the buffer holding 65,536 bytes from position 65,536, a read of 40,000 at 100,000 copies
// the 31,072 bytes left in it, refills at 131,072 and takes the other 8,928 from there. On a
// failure the bytes already copied still count.
size_t ReadBuffered(ZipStream& stream, uint8_t* out, size_t count) {
  size_t total = 0;
  while (total < count) {
    const uint64_t position = stream.filePosition;
    if (position >= stream.bufferStart && position < stream.bufferStart + stream.bufferLength) {
      const size_t offset = static_cast<size_t>(position - stream.bufferStart);
      const size_t take = std::min(count - total, stream.bufferLength - offset);
      std::memcpy(out + total, stream.readBuffer.data() + offset, take);
      total += take;
      stream.filePosition += take;
      continue;
    }
    size_t done = 0;
    if (count - total >= kFileBufferSize) {  // large reads skip the buffer
      if (!ReadFile(stream, position, out + total, count - total, done)) {
        stream.error = 1;
        return total;
      }
      total += done;
      stream.filePosition += done;
      return total;
    }
    stream.readBuffer.resize(kFileBufferSize);
    if (!ReadFile(stream, position, stream.readBuffer.data(), kFileBufferSize, done)) {
      stream.error = 1;
      // The failed read may have overwritten part of the buffer, so its old contents must not be
      // used again.
      stream.bufferLength = 0;
      return total;
    }
    stream.bufferStart = position;
    stream.bufferLength = done;
    if (done == 0) return total;
  }
  return total;
}

}  // namespace

ZipStream* ZipStreamOpen(const void* target, uint64_t size, int kind, uint32_t* result) {
  auto fail = [result](uint32_t code) -> ZipStream* {
    if (result) *result = code;
    return nullptr;
  };
  if (!target || kind < ZipFromHandle || kind > ZipFromMemory) return fail(ZipBadArgument);
  auto* stream = new ZipStream;
  if (kind == ZipFromMemory) {
    stream->seekable = true;
    // The block is not copied, so it must stay valid until the stream is closed.
    stream->memoryBase = static_cast<const uint8_t*>(target);
    stream->memorySize = size;
  } else {
    stream->isFile = true;
    if (kind == ZipFromHandle) {
      stream->handle = *static_cast<const int*>(target);
    } else {
      stream->handle = ::open(static_cast<const char*>(target), O_RDONLY | O_CLOEXEC);
      if (stream->handle < 0) {
        delete stream;
        return fail(ZipCannotOpen);
      }
      stream->ownsHandle = true;
    }
    const off_t position = ::lseek(stream->handle, 0, SEEK_CUR);
    stream->seekable = position >= 0;
    // Offsets count from where the descriptor stood on opening, so an archive may begin in the
    // middle of a file.
    stream->startOffset = position >= 0 ? static_cast<uint64_t>(position) : 0;
    stream->filePosition = stream->startOffset;
  }
  if (result) *result = ZipOk;
  return stream;
}

void ZipStreamClose(ZipStream* stream) {
  if (!stream) return;
  if (stream->isFile && stream->ownsHandle && stream->handle >= 0) ::close(stream->handle);
  delete stream;
}

bool ZipStreamError(const ZipStream* stream) { return stream && stream->isFile && stream->error != 0; }

uint64_t ZipStreamTell(const ZipStream* stream) {
  if (!stream->isFile) return stream->memoryPosition;
  return stream->seekable ? stream->filePosition - stream->startOffset : 0;
}

// With a startOffset of 1000, seeking to 50 from the beginning sets filePosition to 1050, and
// ZipStreamTell answers 50. A file position may lie past the end, where reads give 0 bytes; a
// memory position may reach the end but not pass it.
int ZipStreamSeek(ZipStream* stream, int64_t offset, int method) {
  if (!stream->isFile) {
    int64_t base = 0;
    switch (method) {
      case ZipSeekBegin: base = 0; break;
      case ZipSeekCurrent: base = static_cast<int64_t>(stream->memoryPosition); break;
      case ZipSeekEnd: base = static_cast<int64_t>(stream->memorySize); break;
      default: return -1;
    }
    // No overflow: both are below 2^63 in any real block.
    const int64_t position = base + offset;
    if (position < 0 || static_cast<uint64_t>(position) > stream->memorySize) return -1;
    stream->memoryPosition = static_cast<uint64_t>(position);
    return 0;
  }
  if (method < ZipSeekBegin || method > ZipSeekEnd) return kSeekUnknownMethod;
  if (!stream->seekable) return kSeekImpossible;
  int64_t base = 0;
  if (method == ZipSeekBegin) {
    base = static_cast<int64_t>(stream->startOffset);
  } else if (method == ZipSeekCurrent) {
    base = static_cast<int64_t>(stream->filePosition);
  } else {
    struct stat st;
    if (::fstat(stream->handle, &st) != 0) return kSeekImpossible;
    base = st.st_size;
  }
  const int64_t position = base + offset;
  if (position < static_cast<int64_t>(stream->startOffset)) return kSeekImpossible;
  stream->filePosition = static_cast<uint64_t>(position);
  return 0;
}

// Counts in whole elements, as fread does. With 30 bytes of memory left, a size of 4 and a count
// of 10, it copies 28 bytes, answers 7 and leaves 2 unread. A product too large for size_t answers
// 0.
size_t ZipStreamRead(ZipStream* stream, void* buffer, size_t size, size_t count) {
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  const size_t bytes = size * count;
  auto* out = static_cast<uint8_t*>(buffer);
  if (!stream->isFile) {
    const uint64_t left = stream->memorySize - std::min(stream->memoryPosition, stream->memorySize);
    const size_t whole = static_cast<size_t>(std::min<uint64_t>(left, bytes)) / size;
    std::memcpy(out, stream->memoryBase + stream->memoryPosition, whole * size);
    stream->memoryPosition += whole * size;
    return whole;
  }
  size_t done = 0;
  if (stream->seekable) {
    done = ReadBuffered(*stream, out, bytes);
  } else if (!ReadFile(*stream, 0, out, bytes, done)) {
    stream->error = 1;
  }
  return done / size;
}

}  // namespace kestrel
