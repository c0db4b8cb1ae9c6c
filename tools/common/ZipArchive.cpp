/*
 * Puts a handle and result-code interface over ZipReader and the extraction functions. Each call
 * on a handle checks it first, then its arguments, passes the work on, and sends the result
 * through Answer, which stores it for ZipLastError. The two extraction shortcuts go through
 * ZipArchiveUnzip, where the kind selects the destination.
 */
#include "tools/common/ZipArchive.h"

#include "tools/common/ZipExtract.h"
#include "tools/common/ZipReader.h"

namespace kestrel {

namespace {

constexpr uint32_t kTag = 1;

// One per thread, so a call on another thread does not overwrite this one's result.
thread_local uint32_t lastError = ZipOk;

uint32_t Answer(uint32_t code) {
  lastError = code;
  return code;
}

}  // namespace

struct ZipArchive {
  uint32_t tag = kTag;
  ZipReader reader;
};

namespace {

// Tells a missing handle (ZipBadArgument) from one whose tag does not match (ZipBadHandle).
uint32_t CheckHandle(const ZipArchive* archive) {
  if (!archive) return ZipBadArgument;
  return archive->tag == kTag ? ZipOk : ZipBadHandle;
}

}  // namespace

uint32_t ZipLastError() { return lastError; }

ZipArchive* ZipArchiveOpen(const void* target, uint64_t size, int kind, const char* password) {
  auto* archive = new ZipArchive;
  // Set before the reader opens, so that it is already in place for whatever the opening does.
  if (password) archive->reader.password = password;
  const uint32_t result = ZipReaderOpen(archive->reader, target, size, kind);
  // On failure the caller gets only nullptr; the reason is in ZipLastError.
  Answer(result);
  if (result != ZipOk) {
    delete archive;
    return nullptr;
  }
  return archive;
}

ZipArchive* ZipArchiveOpenFile(const std::string& name, const char* password) {
  return ZipArchiveOpen(name.c_str(), 0, ZipFromFileName, password);
}

ZipArchive* ZipArchiveOpenMemory(const void* base, uint64_t size, const char* password) {
  return ZipArchiveOpen(base, size, ZipFromMemory, password);
}

uint32_t ZipArchiveSetBaseDir(ZipArchive* archive, const std::string& folder) {
  if (const uint32_t checked = CheckHandle(archive); checked != ZipOk) return Answer(checked);
  if (folder.empty()) return Answer(ZipBadArgument);  // would be the root
  archive->reader.baseFolder = folder;
  // The base always ends in a slash: both "/opt/game" and "/opt/game/" are stored as "/opt/game/".
  if (folder.back() != '/') archive->reader.baseFolder += '/';
  return Answer(ZipOk);
}

uint32_t ZipArchiveItemInfo(ZipArchive* archive, int32_t index, ZipItem& item) {
  if (const uint32_t checked = CheckHandle(archive); checked != ZipOk) return Answer(checked);
  ZipReader& reader = archive->reader;
  // With 3 items, -1 to 2 are accepted; -1 asks for the count.
  if (index < -1 || index >= reader.itemCount) return Answer(ZipBadArgument);
  if (index == -1) {
    // Clears what an earlier call left in the caller's item.
    item = ZipItem{};
    item.index = reader.itemCount;
    return Answer(ZipOk);
  }
  return Answer(ZipReaderGetItem(reader, index, item));
}

uint32_t ZipArchiveExtractToFile(ZipArchive* archive, int32_t index, const std::string& target) {
  return ZipArchiveUnzip(archive, index, target.c_str(), 0, ZipToFile);
}

uint32_t ZipArchiveReadToMemory(ZipArchive* archive, int32_t index, void* buffer, uint32_t length, uint32_t* count) {
  return ZipArchiveUnzip(archive, index, buffer, length, ZipToMemory, count);
}

uint32_t ZipArchiveUnzip(ZipArchive* archive, int32_t index, const void* target, uint32_t length, int kind,
                         uint32_t* count) {
  // Cleared before any check, so a refused call never leaves an old count behind.
  if (count) *count = 0;
  if (const uint32_t checked = CheckHandle(archive); checked != ZipOk) return Answer(checked);
  ZipReader& reader = archive->reader;
  // Unlike ZipArchiveItemInfo, -1 is refused here: it names no item to extract.
  if (!target || index < 0 || index >= reader.itemCount) return Answer(ZipBadArgument);
  switch (kind) {
    case ZipToHandle: return Answer(ExtractItemToHandle(reader, index, *static_cast<const int*>(target)));
    case ZipToFile: return Answer(ExtractItemToFile(reader, index, static_cast<const char*>(target)));
    case ZipToMemory:
      // The const comes only from the parameter shared by the three kinds; for this kind the
      // caller must pass a writable buffer.
      return Answer(ReadItemPiece(reader, index, const_cast<void*>(target), length, count));
    default: return Answer(ZipBadArgument);
  }
}

uint32_t ZipArchiveClose(ZipArchive* archive) {
  if (const uint32_t checked = CheckHandle(archive); checked != ZipOk) return Answer(checked);
  // The reader is closed while its archive still exists; after this call the handle must not be
  // used again.
  ZipReaderClose(archive->reader);
  archive->tag = 0;
  delete archive;
  return Answer(ZipOk);
}

}  // namespace kestrel
