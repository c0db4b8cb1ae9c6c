/*
 * Reads a zip archive through minizip, which gets its bytes from a ZipStream by way of the
 * callbacks below. After ZipReaderOpen, opening an item first fetches its description into a
 * one-item cache, then moves minizip to it and starts reading. Reads add up the bytes delivered,
 * and closing compares that sum with the cached size. The reader has one open item at a time, and
 * asking for a description closes it. Items are reached by stepping forward through the central
 * directory, so ascending indexes are cheapest.
 */
#include "tools/common/ZipReader.h"

#include <unistd.h>
#include <unzip.h>

#include <climits>
#include <ctime>

namespace kestrel {

namespace {

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kMethodBzip2 = 12;
constexpr uint16_t kExtendedTimestampId = 0x5455;  // "UT"

unzFile Unz(const ZipReader& reader) { return static_cast<unzFile>(reader.archive); }

// minizip's file functions over a ZipStream; the "file name" minizip is given is the stream itself.
voidpf StreamOpen(voidpf, const void* stream, int) { return const_cast<void*>(stream); }
uLong StreamRead(voidpf, voidpf stream, void* buffer, uLong size) {
  return ZipStreamRead(static_cast<ZipStream*>(stream), buffer, 1, size);
}
uLong StreamWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T StreamTell(voidpf, voidpf stream) { return ZipStreamTell(static_cast<ZipStream*>(stream)); }
// method is passed on unchanged, so ZipSeekBegin, ZipSeekCurrent and ZipSeekEnd must have the
// values of minizip's own seek constants.
long StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int method) {
  if (offset > static_cast<ZPOS64_T>(INT64_MAX)) return -1;
  return ZipStreamSeek(static_cast<ZipStream*>(stream), static_cast<int64_t>(offset), method);
}
// unzClose ends up here and frees the stream, so the reader must not close the stream itself once
// minizip has it.
int StreamClose(voidpf, voidpf stream) {
  ZipStreamClose(static_cast<ZipStream*>(stream));
  return 0;
}
int StreamError(voidpf, voidpf stream) { return ZipStreamError(static_cast<ZipStream*>(stream)) ? 1 : 0; }

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t UnixToFileTime(uint64_t seconds) { return seconds * 10000000ull + kFileTimeUnixEpoch; }

// The host is the high byte: 0x0314 gives host 3, so the external attributes are then read as a
// Unix mode in their upper 16 bits.
bool UsesDosAttributes(uint16_t versionMadeBy) {
  const int host = versionMadeBy >> 8;
  return host == 0 || host == 7 || host == 11 || host == 14;
}

// The local extra field of the current item, read by opening it raw (no inflate). 0x700 when its
// local header is not where the central directory says, 0x800 when the field cannot be read.
uint32_t ReadLocalExtraField(ZipReader& reader, std::vector<uint8_t>& field) {
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(Unz(reader), &method, &level, 1) != UNZ_OK) return ZipNoLocalHeader;
  uint32_t result = ZipOk;
  // With a null buffer minizip answers the size of the field; the second call must then deliver
  // exactly that many bytes.
  const int size = unzGetLocalExtrafield(Unz(reader), nullptr, 0);
  if (size < 0) {
    result = ZipNoLocalExtra;
  } else if (size > 0) {
    field.resize(static_cast<size_t>(size));
    if (unzGetLocalExtrafield(Unz(reader), field.data(), static_cast<unsigned>(size)) != size) result = ZipNoLocalExtra;
  }
  unzCloseCurrentFile(Unz(reader));
  return result;
}

}  // namespace

// "C:\a\..\b.txt" loses "C:", then the leading separator, and then "a\..\", leaving "b.txt". The
// loop starts over after each cut because a cut can bring a new drive or separator to the front,
// and it ends because each cut shortens the name.
std::string CleanZipItemName(std::string name) {
  static constexpr const char* kParentSteps[] = {"\\..\\", "\\../", "/../", "/..\\"};
  for (;;) {
    if (name.size() >= 2 && name[1] == ':') {
      name.erase(0, 2);
      continue;
    }
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
      name.erase(0, 1);
      continue;
    }
    size_t first = std::string::npos;
    for (const char* step : kParentSteps) first = std::min(first, name.find(step));
    if (first == std::string::npos) return name;
    name.erase(0, first + 4);
  }
}

uint32_t ZipItemAttributes(uint16_t versionMadeBy, uint32_t externalAttributes) {
  if (UsesDosAttributes(versionMadeBy)) {
    return externalAttributes & (ZipAttrReadOnly | ZipAttrHidden | ZipAttrSystem | ZipAttrFolder | ZipAttrArchive);
  }
  // Bits 30 and 23 are the directory bit and the owner's write bit of the Unix mode in the upper
  // half. A mode of 040755 gives 0x41ED0000, with both set: a folder that is not read-only.
  uint32_t attributes = ZipAttrArchive;
  if (externalAttributes & (1u << 30)) attributes |= ZipAttrFolder;
  if (!(externalAttributes & (1u << 23))) attributes |= ZipAttrReadOnly;
  return attributes;
}

// 0x582253CA splits into date 0x5822 and time 0x53CA, which is 2024-01-02 10:30:20. Years count
// from 1980 here but from 1900 in std::tm, months start at 1 instead of 0, and seconds are stored
// halved.
uint64_t DosTimeToFileTime(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  std::tm local{};
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_year = static_cast<int>(date >> 9) + 80;
  local.tm_sec = static_cast<int>(time & 0x1F) * 2;
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // mktime answers -1 when it cannot convert the time. The 0 returned lies before the Unix epoch,
  // so ToTimespec leaves the file's timestamp alone.
  if (seconds < 0) return 0;
  return UnixToFileTime(static_cast<uint64_t>(seconds));
}

// The field is a row of blocks, each with a two-byte id, a two-byte size and its data. In a "UT"
// block a flag byte tells which times follow, packed without gaps: flags 5 with size 9 puts the
// modification time at offset 1 and the creation time at 5. Times without a flag keep the value
// they had, so the DOS time must be filled in first.
void ApplyExtendedTimes(std::span<const uint8_t> field, ZipItem& item) {
  size_t position = 0;
  while (position + 4 <= field.size()) {
    const uint16_t id = ReadU16(&field[position]);
    const uint16_t size = ReadU16(&field[position + 2]);
    const size_t data = position + 4;
    if (size > field.size() - data) return;  // a block running past the field: ignore the rest
    if (id == kExtendedTimestampId && size >= 1) {
      const uint8_t flags = field[data];
      size_t at = 1;
      uint64_t* targets[] = {&item.modificationTime, &item.accessTime, &item.creationTime};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1 << bit))) continue;
        // A time cut off by the end of the block is dropped, and those before it stay applied.
        if (at + 4 > size) break;
        *targets[bit] = UnixToFileTime(ReadU32(&field[data + at]));
        at += 4;
      }
    }
    position = data + size;
  }
}

uint32_t ZipReaderOpen(ZipReader& reader, const void* target, uint64_t size, int kind) {
  if (reader.archive) return ZipAlreadyOpen;
  char folder[PATH_MAX];
  // The base folder is the working directory at the time of opening; a later change of directory
  // does not move where items are extracted.
  reader.baseFolder = ::getcwd(folder, sizeof folder) ? folder : ".";
  if (reader.baseFolder.back() != '/') reader.baseFolder += '/';
  // Moving by 0 leaves the caller's position alone and fails on a pipe, which minizip could not
  // use because it has to seek. Testing here gives that case its own result code.
  if (kind == ZipFromHandle && target && ::lseek(*static_cast<const int*>(target), 0, SEEK_CUR) < 0) {
    return ZipNotSeekable;
  }
  uint32_t result = ZipOk;
  ZipStream* stream = ZipStreamOpen(target, size, kind, &result);
  if (!stream) return result;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = StreamOpen;
  functions.zread_file = StreamRead;
  functions.zwrite_file = StreamWrite;
  functions.ztell64_file = StreamTell;
  functions.zseek64_file = StreamSeek;
  functions.zclose_file = StreamClose;
  functions.zerror_file = StreamError;
  // On failure minizip closes (frees) the stream itself.
  unzFile archive = unzOpen2_64(stream, &functions);
  if (!archive) return ZipCannotOpen;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
    unzClose(archive);
    return ZipCannotOpen;
  }
  reader.archive = archive;
  reader.stream = stream;
  reader.itemCount = static_cast<int32_t>(std::min<ZPOS64_T>(global.number_entry, INT32_MAX));
  reader.currentItem = reader.itemCount > 0 ? 0 : -1;
  return ZipOk;
}

// minizip can step forward or go back to the first item. From item 7, index 9 takes two steps,
// while index 5 restarts at 0 and takes five. After a failed step currentItem is -1, which forces
// the next call to restart from a known place.
uint32_t ZipReaderMoveTo(ZipReader& reader, int32_t index) {
  if (index < 0 || index >= reader.itemCount) return ZipBadArgument;
  if (reader.currentItem < 0 || index < reader.currentItem) {
    reader.currentItem = -1;
    if (unzGoToFirstFile(Unz(reader)) != UNZ_OK) return ZipReadFailed;
    reader.currentItem = 0;
  }
  while (reader.currentItem < index) {
    if (unzGoToNextFile(Unz(reader)) != UNZ_OK) {
      reader.currentItem = -1;
      return ZipReadFailed;
    }
    ++reader.currentItem;
  }
  return ZipOk;
}

uint32_t ZipReaderGetItem(ZipReader& reader, int32_t index, ZipItem& item) {
  // This happens even when the cache can answer. A description asked for between two ReadItemPiece
  // calls therefore ends that read, and the next piece comes from the start of the item.
  if (reader.openItem >= 0) ZipReaderCloseItem(reader, false);
  if (index == reader.cachedIndex) {
    item = reader.cachedItem;
    return ZipOk;
  }
  if (const uint32_t moved = ZipReaderMoveTo(reader, index); moved != ZipOk) return moved;
  unz_file_info64 info{};
  std::string name(kMaxZipName + 1, '\0');
  if (unzGetCurrentFileInfo64(Unz(reader), &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
      UNZ_OK) {
    return ZipReadFailed;
  }
  // minizip reports the full length even when the name did not fit the buffer, so a name that was
  // cut off is caught here.
  if (info.size_filename > kMaxZipName) return ZipCannotOpen;
  name.resize(info.size_filename);

  std::vector<uint8_t> extra;
  // Other methods may fail minizip's local header check; they cannot be read anyway.
  const bool readable = info.compression_method == kMethodStored || info.compression_method == kMethodDeflate ||
                        info.compression_method == kMethodBzip2;
  if (readable) {
    if (const uint32_t read = ReadLocalExtraField(reader, extra); read != ZipOk) return read;
  }

  ZipItem described;
  described.index = index;
  described.name = CleanZipItemName(std::move(name));
  const auto versionMadeBy = static_cast<uint16_t>(info.version);
  const auto external = static_cast<uint32_t>(info.external_fa);
  described.attributes = ZipItemAttributes(versionMadeBy, external);
  if (!UsesDosAttributes(versionMadeBy)) described.unixMode = external >> 16;
  const uint64_t time = DosTimeToFileTime(static_cast<uint32_t>(info.dosDate));
  described.accessTime = described.creationTime = described.modificationTime = time;
  ApplyExtendedTimes(extra, described);
  described.compressedSize = info.compressed_size;
  described.uncompressedSize = info.uncompressed_size;
  described.flags = static_cast<uint16_t>(info.flag);

  // The cache is filled after the last step that can fail, so the cached item, method and
  // encryption flag belong together under cachedIndex.
  reader.cachedItem = described;
  reader.cachedIndex = index;
  reader.cachedMethod = static_cast<uint16_t>(info.compression_method);
  reader.cachedEncrypted = (info.flag & 1) != 0;
  item = std::move(described);
  return ZipOk;
}

uint32_t ZipReaderOpenItem(ZipReader& reader, int32_t index) {
  ZipItem item;
  if (const uint32_t got = ZipReaderGetItem(reader, index, item); got != ZipOk) return got;
  if (reader.cachedMethod != kMethodStored && reader.cachedMethod != kMethodDeflate) return ZipReadFailed;
  if (reader.cachedEncrypted && !reader.password) return ZipBadPassword;
  // A cached description does not tell where minizip stands: if item 3 is cached and describing
  // item 5 failed after the move, minizip is still at 5.
  if (const uint32_t moved = ZipReaderMoveTo(reader, index); moved != ZipOk) return moved;
  const char* password = reader.cachedEncrypted ? reader.password->c_str() : nullptr;
  const int opened = unzOpenCurrentFile3(Unz(reader), nullptr, nullptr, 0, password);
  if (opened != UNZ_OK) {
    // Debian's minizip cannot decrypt (it refuses any password); no caller gives one anyway.
    if (reader.cachedEncrypted) return ZipBadPassword;
    return opened == UNZ_BADZIPFILE ? ZipNoLocalHeader : ZipReadFailed;
  }
  reader.openItem = index;
  reader.openItemRead = 0;
  return ZipOk;
}

int ZipReaderRead(ZipReader& reader, void* buffer, uint32_t length) {
  const int read = unzReadCurrentFile(Unz(reader), buffer, length);
  if (read > 0) reader.openItemRead += static_cast<uint64_t>(read);
  return read;
}

bool ZipReaderAtEnd(const ZipReader& reader) { return unzeof(Unz(reader)) == 1; }

// minizip reports a CRC mismatch on closing, but not for an item that was read in part, so the
// byte count is compared as well. The item counts as closed whatever the outcome, and a call with
// no open item answers ZipOk.
uint32_t ZipReaderCloseItem(ZipReader& reader, bool checked) {
  if (reader.openItem < 0) return ZipOk;
  const int closed = unzCloseCurrentFile(Unz(reader));
  const bool complete = reader.openItem == reader.cachedIndex && reader.openItemRead == reader.cachedItem.uncompressedSize;
  reader.openItem = -1;
  if (!checked || (closed == UNZ_OK && complete)) return ZipOk;
  return reader.cachedEncrypted ? ZipBadPassword : ZipReadFailed;
}

void ZipReaderClose(ZipReader& reader) {
  if (!reader.archive) return;
  if (reader.openItem >= 0) ZipReaderCloseItem(reader, false);
  unzClose(Unz(reader));
  reader.archive = nullptr;
  reader.stream = nullptr;
}

}  // namespace kestrel
