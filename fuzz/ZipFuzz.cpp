// Zip archives from memory: listed, described, read whole piece by piece and extracted into a
// temporary folder, never writing outside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "tools/common/ZipArchive.h"

namespace {

namespace fs = std::filesystem;

// A private folder for the run, removed at exit.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-zip-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& Root() {
  static const Scratch scratch;
  return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrel;
  ZipArchivePtr archive(ZipArchiveOpenMemory(data, size));
  if (!archive) return 0;
  const fs::path base = Root() / "base";
  ZipArchiveSetBaseDir(archive.get(), base.string());
  ZipItem count;
  if (ZipArchiveItemInfo(archive.get(), -1, count) != ZipOk) std::abort();
  for (int32_t index = 0; index < count.index && index < 64; ++index) {
    ZipItem item;
    if (ZipArchiveItemInfo(archive.get(), index, item) != ZipOk) continue;
    uint8_t buffer[4096];
    uint32_t read = 0;
    uint64_t total = 0;
    uint32_t result = ZipMoreData;
    while (result == ZipMoreData) {
      result = ZipArchiveReadToMemory(archive.get(), index, buffer, sizeof buffer, &read);
      if (read > sizeof buffer) std::abort();
      total += read;
    }
    if (result == ZipOk && total != item.uncompressedSize) std::abort();
    ZipArchiveExtractToFile(archive.get(), index, item.name);
  }
  archive.reset();
  // Nothing but the base folder may appear beside it.
  for (const auto& entry : fs::directory_iterator(Root())) {
    if (entry.path() != base) std::abort();
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
