// Case-insensitive lookup of game paths in a folder of 500 materials.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  Fixture() {
    // mkdtemp writes the unique name over the X characters in place, so it needs a string that can
    // be changed.
    std::string pattern = (fs::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "Game/CharSet");
    // Adding files updates the folder's modification time, so they must all exist before the time
    // is set back below.
    for (int i = 0; i < 500; ++i) std::ofstream(root / ("Game/CharSet/Actor" + std::to_string(i) + ".PNG")) << "x";
    // An old folder: its listing is trusted until it changes.
    fs::last_write_time(root / "Game/CharSet", fs::file_time_type::clock::now() - std::chrono::hours(1));
    // The closing slash lets Lookup append a relative name directly.
    game = root.string() + "/Game/";
  }
  ~Fixture() { fs::remove_all(root); }
  fs::path root;
  std::string game;
};

Fixture& Shared() {
  // Built on the first call and shared by the three lookups; its destructor removes the folder at
  // normal program exit.
  static Fixture fixture;
  return fixture;
}

void Lookup(benchmark::State& state, const char* name) {
  // Made outside the loop, so the lookups of one run go through the same object.
  const kestrel::Files files(kestrel::CodePage(932));
  const std::string path = Shared().game + name;
  for (auto _ : state) benchmark::DoNotOptimize(files.FindFile(path));
}

void BM_FindFileExact(benchmark::State& state) { Lookup(state, "CharSet/Actor250.PNG"); }
void BM_FindFileOtherCase(benchmark::State& state) { Lookup(state, "charset\\actor250.png"); }
// Actor250 exists only with the extension .PNG, so this search finds no match.
void BM_FindFileMissing(benchmark::State& state) { Lookup(state, "CharSet\\Actor250.bmp"); }

void BM_ToUtf8(benchmark::State& state) {
  const kestrel::CodePage cp(932);
  const std::string name = "\x83\x65\x83\x58\x83\x67\x83\x65\x83\x58\x83\x67.png";
  for (auto _ : state) benchmark::DoNotOptimize(cp.ToUtf8(name));
}

BENCHMARK(BM_FindFileExact);
BENCHMARK(BM_FindFileOtherCase);
BENCHMARK(BM_FindFileMissing);
BENCHMARK(BM_ToUtf8);

}  // namespace
