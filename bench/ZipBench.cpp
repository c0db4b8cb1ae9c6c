// Extracting a 50 MB archive of 2,000 files made by Info-ZIP zip into an empty folder: the zip
// archive layer, and the installer's whole job with that archive as its payload, against
// `unzip -o` of the same archive. Wall time (unzip runs as its own process).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "tools/common/ZipArchive.h"
#include "tools/installer/InstallJob.h"

namespace {

namespace fs = std::filesystem;

// 20 folders of 100 files make 2,000 files. 50u << 20 is 52,428,800 bytes, so the average file
// size used below is 26,214 bytes.
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kTotalBytes = 50u << 20;

// Text-like runs mixed with noise: deflate gets about half of it, as with game data.
std::string Contents(size_t size, uint32_t seed) {
  // There must be eight words, because the index is a three-bit field taken from the seed.
  static const char* words[] = {"Skyforge ", "map ", "event ", "hero ", "0000 ", "battle ", "\n", "sound "};
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    // The unsigned product wraps at 32 bits, so a given seed yields the same bytes on each run and
    // the archives stay comparable.
    seed = seed * 134775813u + 1;
    // The top four bits give 0 to 15: the six values below 6 append a word, the other ten append
    // eight noise bytes.
    if ((seed >> 28) < 6) {
      out += words[(seed >> 16) & 7];
    } else {
      for (int i = 0; i < 8; ++i) {
        seed = seed * 134775813u + 1;
        out += static_cast<char>(seed >> 24);
      }
    }
  }
  // The last piece may run past the requested size by a few bytes, so the text is cut back to it.
  out.resize(size);
  return out;
}

// Owns the temporary folder that holds the source tree, the archive and whatever the benchmarks
// write; the destructor removes it all.
struct Fixture {
  Fixture() {
    // mkdtemp replaces the trailing X's in place, so the pattern has to be a mutable string that
    // ends in them.
    std::string pattern = (fs::temp_directory_path() / "kestrel-zip-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    const size_t average = kTotalBytes / (kFolders * kFilesPerFolder);
    uint32_t seed = 1;
    for (int folder = 0; folder < kFolders; ++folder) {
      const fs::path dir = root / "tree" / ("Folder" + std::to_string(folder)) / "Sub";
      fs::create_directories(dir);
      for (int file = 0; file < kFilesPerFolder; ++file) {
        seed = seed * 134775813u + 1;
        // With an average of 26,214 the sizes run from 13,107 to 39,320 bytes, so the total is
        // close to kTotalBytes but not equal to it. The seed is shifted because the low bits of
        // such a generator repeat quickly.
        const size_t size = average / 2 + (seed >> 8) % average;  // average/2 .. 3*average/2
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before zip reads it.
        std::ofstream(dir / ("File" + std::to_string(file) + ".dat"), std::ios::binary) << Contents(size, seed);
      }
    }
    archive = root / "archive.zip";
    // Changing into the tree first makes the entry names relative to it instead of carrying the
    // temporary folder's path.
    const std::string command = "cd '" + (root / "tree").string() + "' && zip -q -r '" + archive.string() + "' .";
    if (std::system(command.c_str()) != 0) std::abort();
    output = root / "out";
  }
  ~Fixture() { fs::remove_all(root); }
  fs::path root;
  fs::path archive;
  fs::path output;
};

// Built by the first benchmark that calls it, ahead of that benchmark's timed loop, then reused by
// the others and by repeated runs.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void ExtractWithZipArchive(benchmark::State& state) {
  const Fixture& fixture = Shared();
  for (auto _ : state) {
    // Deleting the previous output is kept out of the timing, while opening the archive below is
    // part of it.
    state.PauseTiming();
    fs::remove_all(fixture.output);
    state.ResumeTiming();
    kestrel::ZipArchivePtr archive(kestrel::ZipArchiveOpenFile(fixture.archive.string()));
    kestrel::ZipArchiveSetBaseDir(archive.get(), fixture.output.string());
    kestrel::ZipItem count;
    // Index -1 asks for the archive itself: the index field then carries the number of items,
    // which bounds the loop.
    kestrel::ZipArchiveItemInfo(archive.get(), -1, count);
    for (int32_t i = 0; i < count.index; ++i) {
      kestrel::ZipItem item;
      kestrel::ZipArchiveItemInfo(archive.get(), i, item);
      if (kestrel::ZipArchiveExtractToFile(archive.get(), i, item.name) != kestrel::ZipOk) {
        state.SkipWithError("extraction failed");
        return;
      }
    }
  }
  // The rate is based on the nominal total, the same figure in all three benchmarks, so their
  // rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotalBytes));
}
BENCHMARK(ExtractWithZipArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class QuietListener final : public kestrel::InstallListener {
public:
  void ProgressChanged(int) override {}
};

// The job as the installer runs it: the payload read from the program's resources, every item
// extracted under its mapped name, then the registry values written.
void InstallWithTheJob(benchmark::State& state) {
  const Fixture& fixture = Shared();
  std::ifstream in(fixture.archive, std::ios::binary);
  // The payload is read once before the loop, so reading the archive file is not timed here. The
  // extra parentheses keep the line from being parsed as a function declaration.
  std::vector<uint8_t> payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  kestrel::MemoryResources resources;
  resources.Add("FILE", "103", std::move(payload));
  // The registry lives under the fixture's root and goes away with it; between iterations just the
  // output folder is cleared.
  kestrel::Registry registry(fixture.root / "registry");
  kestrel::RecordingShell shell;
  shell.Folders = {{kestrel::ShellFolder::Documents, fixture.root / "documents"},
                   {kestrel::ShellFolder::Fonts, fixture.root / "fonts"}};
  QuietListener listener;
  const kestrel::InstallJob job{fixture.output, {}, {}};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(fixture.output);
    state.ResumeTiming();
    if (kestrel::InstallThread(job, {resources, registry, shell}, listener).Outcome !=
        kestrel::InstallOutcome::Installed) {
      state.SkipWithError("installation failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotalBytes));
}
BENCHMARK(InstallWithTheJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void ExtractWithUnzip(benchmark::State& state) {
  const Fixture& fixture = Shared();
  // -o overwrites without asking, so the command cannot stop at a prompt; -q keeps the listing of
  // files out of the cost.
  const std::string command = "unzip -o -q '" + fixture.archive.string() + "' -d '" + fixture.output.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(fixture.output);
    state.ResumeTiming();
    // The measured time includes starting the shell and the unzip process. Any non-zero exit
    // status ends the benchmark.
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("unzip failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotalBytes));
}
BENCHMARK(ExtractWithUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
