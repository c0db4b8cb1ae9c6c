#pragma once
// Zip archives as the launcher and the installer read them: a small handle-based interface over
// minizip. An archive is opened from a file descriptor, a file name or a block of memory; its items
// are counted and described, extracted to files below a base folder, or read into memory in pieces.
// Every call leaves its result in ZipLastError (kept per thread: each thread opens its own archives).
//
// Extraction never writes outside the base folder: a target name that is absolute, empty, holds a
// ".." component or a control byte, and a symbolic-link item, are refused (0x200, nothing written);
// folders and files are reached from the base through descriptors that never follow a link. A file
// is written without a name (or under a temporary one) and renamed over the target only once complete
// and checked, so neither a failure nor a killed process leaves a partial file under the target name.
#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

// Result codes.
constexpr uint32_t ZipOk = 0;
constexpr uint32_t ZipBadArgument = 0x10000;   // no handle, index out of range, unknown kind
constexpr uint32_t ZipBadHandle = 0x80000;     // a handle whose tag is wrong
constexpr uint32_t ZipAlreadyOpen = 0x1000000;
constexpr uint32_t ZipNotSeekable = 0x2000000;  // a descriptor that cannot be positioned
constexpr uint32_t ZipCannotOpen = 0x200;       // file not opened or created, archive not opened, name refused
constexpr uint32_t ZipWriteFailed = 0x400;
constexpr uint32_t ZipMoreData = 0x600;         // a piecewise read has more to come
constexpr uint32_t ZipNoLocalHeader = 0x700;
constexpr uint32_t ZipNoLocalExtra = 0x800;
constexpr uint32_t ZipBadPassword = 0x1000;     // also: an encrypted item without a password
constexpr uint32_t ZipReadFailed = 0x5000000;   // any other read failure: damaged data, CRC, method

// Item attributes, as the platform's file attributes.
constexpr uint32_t ZipAttrReadOnly = 1;
constexpr uint32_t ZipAttrHidden = 2;
constexpr uint32_t ZipAttrSystem = 4;
constexpr uint32_t ZipAttrFolder = 16;
constexpr uint32_t ZipAttrArchive = 32;

// Kinds of extraction target.
enum ZipTargetKind { ZipToHandle = 1, ZipToFile = 2, ZipToMemory = 3 };

// Longest item name read; longer names are refused.
constexpr size_t kMaxZipName = 4096;

// File times are 100-nanosecond steps since 1601-01-01 UTC.
constexpr uint64_t kFileTimeUnixEpoch = 11644473600ull * 10000000ull;

struct ZipItem {
  int32_t index = -1;  // for index -1: the item count
  std::string name;    // cleaned of drives, leading separators and parent steps
  uint32_t attributes = 0;
  uint64_t accessTime = 0;
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t unixMode = 0;  // file type and permission bits of a Unix-made item; 0 for other hosts
  uint16_t flags = 0;     // the general purpose bit flag (bit 11: the name is UTF-8)
};

struct ZipArchive;

uint32_t ZipLastError();

// Target by kind as for ZipStreamOpen (ZipStream.h). Password: nullptr for none. Nullptr on failure.
ZipArchive* ZipArchiveOpen(const void* target, uint64_t size, int kind, const char* password);
ZipArchive* ZipArchiveOpenFile(const std::string& name, const char* password = nullptr);
// The block must stay valid until the archive is closed.
ZipArchive* ZipArchiveOpenMemory(const void* base, uint64_t size, const char* password = nullptr);

// Extraction goes below folder (the current folder until this is called).
uint32_t ZipArchiveSetBaseDir(ZipArchive* archive, const std::string& folder);

// Index -1 answers the item count in item.index with an empty name, no times and sizes.
uint32_t ZipArchiveItemInfo(ZipArchive* archive, int32_t index, ZipItem& item);

// Extracts the item to target, a name relative to the base folder ('/' and '\' separate folders),
// creating its folders. A folder item creates its folder.
uint32_t ZipArchiveExtractToFile(ZipArchive* archive, int32_t index, const std::string& target);

// Reads the next piece of the item (opening it when another or none is open) into buffer; count
// gets the bytes put there. ZipMoreData while the item has more, 0 once its end was read (and its
// CRC checked).
uint32_t ZipArchiveReadToMemory(ZipArchive* archive, int32_t index, void* buffer, uint32_t length, uint32_t* count);

// Target by kind: ZipToHandle, a pointer to an int descriptor written at its position (a folder
// item answers 0 at once); ZipToFile, a NUL-terminated target name; ZipToMemory, a buffer of length
// bytes, read piecewise as ZipArchiveReadToMemory.
uint32_t ZipArchiveUnzip(ZipArchive* archive, int32_t index, const void* target, uint32_t length, int kind,
                         uint32_t* count = nullptr);

uint32_t ZipArchiveClose(ZipArchive* archive);

struct ZipArchiveCloser {
  void operator()(ZipArchive* archive) const { ZipArchiveClose(archive); }
};
using ZipArchivePtr = std::unique_ptr<ZipArchive, ZipArchiveCloser>;

}  // namespace kestrel
