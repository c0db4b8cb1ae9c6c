/*
 * Writes archive items to a file below the reader's base folder, to a caller's descriptor, or to a
 * memory buffer in pieces. The first two fetch the item's description, open the item and pass it
 * to CopyOpenItem, which moves 16 KB at a time and closes the item with a completeness check. A
 * file gets its final name by a rename once contents, permissions and times are in place, so the
 * folder does not show it half written under that name. Reading in pieces instead leaves the item
 * open in the reader between calls.
 */
#include "tools/common/ZipExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "tools/common/FolderTree.h"

namespace kestrel {

namespace {

constexpr uint32_t kPieceSize = 16 * 1024;

std::atomic<unsigned> partCounter{0};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsSymbolicLink(const ZipItem& item) { return (item.unixMode & S_IFMT) == S_IFLNK; }

mode_t Permissions(const ZipItem& item) {
  if (item.unixMode & 0777) return item.unixMode & 0777;  // setuid, setgid and sticky are dropped
  return (item.attributes & ZipAttrReadOnly) ? 0444 : 0644;
}

// File times count 100 ns ticks, so 15,000,000 ticks past the Unix epoch become 1 s and
// 500,000,000 ns. An earlier time gives UTIME_OMIT, which makes futimens leave that timestamp as
// it is.
timespec ToTimespec(uint64_t fileTime) {
  if (fileTime < kFileTimeUnixEpoch) return {0, UTIME_OMIT};
  const uint64_t ticks = fileTime - kFileTimeUnixEpoch;
  return {static_cast<time_t>(ticks / 10000000), static_cast<long>(ticks % 10000000) * 100};
}

void SetTimes(int fd, const ZipItem& item) {
  const timespec times[2] = {ToTimespec(item.accessTime), ToTimespec(item.modificationTime)};
  ::futimens(fd, times);
}

// Copies the open item into fd; closes the item, checking it was read whole and intact.
uint32_t CopyOpenItem(ZipReader& reader, int fd) {
  if (reader.buffer.empty()) reader.buffer.resize(kPieceSize);
  for (;;) {
    const int read = ZipReaderRead(reader, reader.buffer.data(), kPieceSize);
    if (read < 0) {
      ZipReaderCloseItem(reader, false);
      return reader.cachedEncrypted ? ZipBadPassword : ZipReadFailed;
    }
    if (read == 0) break;
    if (!WriteAll(fd, reader.buffer.data(), static_cast<size_t>(read))) {
      ZipReaderCloseItem(reader, false);
      return ZipWriteFailed;
    }
  }
  return ZipReaderCloseItem(reader, true);
}

// A new file in the folder, under a name no item uses.
int CreatePartFile(int folderFd, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The shared counter gives threads of one process different names; a leftover file of the same
    // name makes O_EXCL fail with EEXIST, and the next number is tried.
    name = ".zip-" + std::to_string(::getpid()) + "-" + std::to_string(partCounter.fetch_add(1)) + ".part";
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file being written: preferably one without a name, so that a process killed while writing
// leaves nothing behind; else a part file.
struct OutputFile {
  int fd = -1;
  bool anonymous = false;
  std::string partName;
};

OutputFile CreateOutputFile(int folderFd) {
  OutputFile out;
  // O_EXCL is left out because with O_TMPFILE it would forbid linking the file into the folder
  // later. A failure here, such as a file system without O_TMPFILE, leads to the part file.
  out.fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (out.fd >= 0) {
    out.anonymous = true;
    return out;
  }
  out.fd = CreatePartFile(folderFd, out.partName);
  return out;
}

// Gives an anonymous file the name partName (a fresh one) in the folder.
bool NameOutputFile(int fd, int folderFd, std::string& partName) {
  // linkat reaches the open file through this link, so /proc must be mounted. It does not replace
  // an existing name, hence a fresh name here and the rename in ExtractItemToFile.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    partName = ".zip-" + std::to_string(::getpid()) + "-" + std::to_string(partCounter.fetch_add(1)) + ".part";
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, partName.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  partName.clear();
  return false;
}

}  // namespace

bool IsSafeTargetName(std::string_view name) {
  if (name.empty() || name.size() > kMaxZipName) return false;
  if (IsSeparator(name[0]) || (name.size() >= 2 && name[1] == ':')) return false;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  size_t start = 0;
  // i runs one past the last byte so that the final component is tested too. In "a/../b" the
  // separator at 4 ends the component that starts at 2, which is "..", and the name is refused.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    if (name.substr(start, i - start) == "..") return false;
    start = i + 1;
  }
  return true;
}

uint32_t ExtractItemToFile(ZipReader& reader, int32_t index, std::string_view target) {
  ZipItem item;
  if (const uint32_t got = ZipReaderGetItem(reader, index, item); got != ZipOk) return got;
  if (!IsSafeTargetName(target) || IsSymbolicLink(item)) return ZipCannotOpen;
  size_t split = target.size();
  while (split > 0 && !IsSeparator(target[split - 1])) --split;
  // For "a/b.txt" split is 2, giving the folder "a/" and the file name "b.txt"; the target "a/"
  // leaves the file name empty and is made as a folder.
  const std::string_view folder = target.substr(0, split);
  const std::string fileName(target.substr(split));
  const bool isFolder = (item.attributes & ZipAttrFolder) || fileName.empty() || fileName == ".";

  std::error_code ec;
  std::filesystem::create_directories(reader.baseFolder, ec);
  const Descriptor base(::open(reader.baseFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (base.Get() < 0) return ZipCannotOpen;
  if (isFolder) {
    const Descriptor made(OpenFolderBeneath(base.Get(), target, true));
    return made.Get() >= 0 ? ZipOk : ZipCannotOpen;
  }

  // Everything that can refuse the item is checked before anything is created.
  if (const uint32_t opened = ZipReaderOpenItem(reader, index); opened != ZipOk) return opened;
  const Descriptor directory(OpenFolderBeneath(base.Get(), folder, true));
  OutputFile output = directory.Get() >= 0 ? CreateOutputFile(directory.Get()) : OutputFile{};
  Descriptor out(output.fd);
  std::string& partName = output.partName;
  if (out.Get() < 0) {
    ZipReaderCloseItem(reader, false);
    return ZipCannotOpen;
  }
  uint32_t result = CopyOpenItem(reader, out.Get());
  if (result == ZipOk) {
    ::fchmod(out.Get(), Permissions(item));
    SetTimes(out.Get(), item);
    if (output.anonymous && !NameOutputFile(out.Get(), directory.Get(), partName)) result = ZipWriteFailed;
    // Closing can report a delayed write error, so it comes before the rename, which would replace
    // an existing file of that name.
    if (!out.Close()) result = ZipWriteFailed;
    if (result == ZipOk && ::renameat(directory.Get(), partName.c_str(), directory.Get(), fileName.c_str()) != 0) {
      result = ZipWriteFailed;
    }
  }
  // partName is still empty while an anonymous file has no name; such a file vanishes once its
  // descriptor is closed.
  if (result != ZipOk && !partName.empty()) ::unlinkat(directory.Get(), partName.c_str(), 0);
  return result;
}

uint32_t ExtractItemToHandle(ZipReader& reader, int32_t index, int handle) {
  ZipItem item;
  if (const uint32_t got = ZipReaderGetItem(reader, index, item); got != ZipOk) return got;
  if (item.attributes & ZipAttrFolder) return ZipOk;
  if (IsSymbolicLink(item)) return ZipCannotOpen;
  if (const uint32_t opened = ZipReaderOpenItem(reader, index); opened != ZipOk) return opened;
  const uint32_t result = CopyOpenItem(reader, handle);
  if (result == ZipOk) SetTimes(handle, item);
  return result;
}

// An item that is already open goes on where the last call stopped. With 100 bytes and a length of
// 40 the calls give 40, 40 and 20 bytes; the first two answer ZipMoreData, and the third closes
// the item with its checks. A further call starts again at the beginning.
uint32_t ReadItemPiece(ZipReader& reader, int32_t index, void* buffer, uint32_t length, uint32_t* count) {
  if (count) *count = 0;
  if (index < 0 || index >= reader.itemCount || length == 0) return ZipBadArgument;
  if (reader.openItem != index) {
    if (const uint32_t opened = ZipReaderOpenItem(reader, index); opened != ZipOk) return opened;
  }
  const int read = ZipReaderRead(reader, buffer, length);
  if (read < 0) {
    ZipReaderCloseItem(reader, false);
    return reader.cachedEncrypted ? ZipBadPassword : ZipReadFailed;
  }
  if (count) *count = static_cast<uint32_t>(read);
  if (static_cast<uint32_t>(read) == length && !ZipReaderAtEnd(reader)) return ZipMoreData;
  return ZipReaderCloseItem(reader, true);
}

}  // namespace kestrel
