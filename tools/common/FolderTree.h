#pragma once
// Folders below a base folder, reached without ever leaving the base or following a symbolic link
// (one already in the tree cannot lead outside it).
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Owns a file descriptor: closed with the object, or earlier by Close.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, answering whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

private:
  int fd_;
};

// The names in the folder (without "." and ".."), sorted; none when it cannot be read. Read whole,
// so that entries may come and go while the caller walks them.
std::vector<std::string> FolderNames(int folderFd);

// Writes every byte to fd, again after a signal; false on any failure.
bool WriteAll(int fd, const void* data, size_t size);

// The components of a relative path: separated by '/' or '\', empty and "." components dropped.
std::vector<std::string_view> SplitRelativePath(std::string_view path);

// A descriptor (O_PATH) of the folder relative below the folder baseFd, creating missing levels
// when create is set. A ".." component, or a component that is a link or not a folder, fails.
// Answers -1 with errno set on failure.
int OpenFolderBeneath(int baseFd, std::string_view relative, bool create);

// length letters and digits drawn at random: the name of a new entry that nothing else has yet.
std::string RandomName(size_t length);

// Creates base when it does not exist (with its parents), then every missing level of path below
// it. Answers whether the folder base/path now exists, reached without a link.
bool CreateDirectoryTree(const std::string& base, const std::string& path);

}  // namespace kestrel
