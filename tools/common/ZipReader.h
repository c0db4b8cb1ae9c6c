#pragma once
// One open archive under a ZipArchive handle: minizip's state, the open item, the base folder and
// the description of the last item asked for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/common/ZipArchive.h"
#include "tools/common/ZipStream.h"

namespace kestrel {

struct ZipReader {
  void* archive = nullptr;  // minizip's unzFile; it owns the stream once open
  ZipStream* stream = nullptr;
  int32_t openItem = -1;
  int32_t currentItem = -1;  // where minizip stands
  int32_t itemCount = 0;
  uint64_t openItemRead = 0;  // bytes read so far from the open item
  std::string baseFolder;     // always ends in a separator
  ZipItem cachedItem;
  int32_t cachedIndex = -1;
  uint16_t cachedMethod = 0;
  bool cachedEncrypted = false;
  std::optional<std::string> password;
  std::vector<uint8_t> buffer;  // 16 KB, allocated on first use
};

uint32_t ZipReaderOpen(ZipReader& reader, const void* target, uint64_t size, int kind);
// Fetches (or answers from the cache) the description of item index, 0 <= index < item count.
uint32_t ZipReaderGetItem(ZipReader& reader, int32_t index, ZipItem& item);
// Moves minizip to item index.
uint32_t ZipReaderMoveTo(ZipReader& reader, int32_t index);
// Opens item index for reading: refuses methods other than stored and deflate (0x5000000) and an
// encrypted item without a password (0x1000).
uint32_t ZipReaderOpenItem(ZipReader& reader, int32_t index);
// Reads from the open item: bytes read, 0 at its end, negative on a failure.
int ZipReaderRead(ZipReader& reader, void* buffer, uint32_t length);
// Whether the open item was read to its end.
bool ZipReaderAtEnd(const ZipReader& reader);
// Closes the open item. With checked, answers 0x5000000 unless the whole item was read and its CRC
// matched.
uint32_t ZipReaderCloseItem(ZipReader& reader, bool checked);
void ZipReaderClose(ZipReader& reader);

// Name cleaning, repeated until none applies: a leading drive ("x:"), one leading '\' or '/', and
// everything up to the first of "\..\", "\../", "/../", "/..\".
std::string CleanZipItemName(std::string name);
// Platform attributes from the external attributes, by the host in the high byte of version made by.
uint32_t ZipItemAttributes(uint16_t versionMadeBy, uint32_t externalAttributes);
// A DOS date and time, taken as local time, as a file time.
uint64_t DosTimeToFileTime(uint32_t dosDateTime);
// Replaces the times that an extended-timestamp ("UT") block of the extra field carries.
void ApplyExtendedTimes(std::span<const uint8_t> extraField, ZipItem& item);

}  // namespace kestrel
