#pragma once
// A folder that receives a tree of files whole or not at all. The files are first written into a
// staging folder made beside it; Commit then moves them in one by one, keeping each file it
// replaces until every move has succeeded. A move that fails undoes those before it. Whatever
// happens, the staging folder is removed with the object.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel {

class StagedFolder {
public:
  // Makes the staging folder beside target (hidden, named after it), or inside an existing target
  // when beside it there is no room on the target's file system. Target need not exist.
  explicit StagedFolder(const std::filesystem::path& target);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Whether the staging folder could be made.
  bool Ready() const { return !staging_.empty(); }
  // The folder to write the tree into, as it should appear below the target.
  const std::filesystem::path& Items() const { return items_; }

  // Moves every folder and file of the tree into the target (made when missing), replacing the
  // files in the way. On a failure every move is undone, failedItem gets the relative name that
  // could not be moved (empty for the target itself) and the answer is false.
  bool Commit(std::string& failedItem);

private:
  enum class Kind : uint8_t { Folder, File };
  struct Move {
    Kind kind;
    std::string name;    // relative to the target
    std::string backup;  // the replaced file's name in the backup folder, or empty
    bool moved = false;  // the staged file is in place
  };

  bool MoveLevel(int fromFd, int toFd, const std::string& prefix, std::string& failedItem);
  void Undo();

  std::filesystem::path target_;
  std::filesystem::path staging_;
  std::filesystem::path items_;
  std::filesystem::path backups_;
  int targetFd_ = -1;
  int backupsFd_ = -1;
  bool targetMade_ = false;
  bool keepBackups_ = false;  // a replaced file could not be put back: it stays in the backups
  std::vector<Move> moves_;
  unsigned nextBackup_ = 0;
};

}  // namespace kestrel
