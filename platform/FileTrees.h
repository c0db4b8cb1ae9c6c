#pragma once
// Deleting file trees: a folder with everything in it, a link as itself (never followed).
#include <filesystem>
#include <functional>
#include <vector>

namespace kestrel {

// How a deletion ended: Error is 0 when everything is gone, else the system's error number of the
// failure, with Failed naming the item it happened on.
struct DeleteResult {
  std::filesystem::path Failed;
  int Error = 0;
  bool Done() const { return Error == 0; }
};

// Deletes every file, link or folder tree of the list, in the list's order, a folder's items before
// the folder; missing paths are skipped. The first failure ends the deletion. removed, when given,
// is told of each item once it is gone.
DeleteResult RemoveTrees(const std::vector<std::filesystem::path>& paths,
                         const std::function<void(const std::filesystem::path&)>& removed = {});

}  // namespace kestrel
