// The launcher's start: its skin (resource 118, our own) read from the zip, decoded and laid out,
// and the first picture of the main window composed. And the check of an update's signature over a
// 50 MB archive (SHA-256 of the file, then Ed25519), on the calling thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/launcher/MainWindowModel.h"
#include "tools/launcher/UpdateSignature.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SkinAndFirstPicture(benchmark::State& state) {
  // Read once, before the timed loop, so the disk is left out of the figure.
  const std::vector<uint8_t> archive = ReadFile(KESTREL_LAUNCHER_SKIN);
  for (auto _ : state) {
    kestrel::LauncherSkin skin = kestrel::LoadSkinBitmaps(std::span<const uint8_t>(archive));
    kestrel::MainWindowModel model(skin);
    model.ResetSkinItems();
    benchmark::DoNotOptimize(model.Compose());
  }
}
BENCHMARK(SkinAndFirstPicture)->Unit(benchmark::kMillisecond);

struct SignedArchive {
  SignedArchive() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-launcher-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    archive = root / "SkyforgeUpdate.zip";
    std::string bytes(50u << 20, '\0');
    uint32_t seed = 7;
    // The fixed seed gives the same bytes on every run: 7 becomes 943430692, whose top byte is 56.
    for (char& c : bytes) c = static_cast<char>((seed = seed * 134775813u + 1) >> 24);
    // The temporary stream closes at the semicolon, so the bytes are in the file before the hash
    // reads them.
    std::ofstream(archive, std::ios::binary) << bytes;
    const std::string text = kestrel::SignedUpdateText("355", kestrel::FileSha256Hex(archive).value());
    std::ofstream(root / "message") << text;
    const auto file = [&](const char* name) { return " '" + (root / name).string() + "'"; };
    std::string command = "openssl genpkey -algorithm ed25519 -out" + file("key");
    command += " && openssl pkey -pubout -in" + file("key") + " -out" + file("pub");
    // With -rawin the message text itself is signed, since Ed25519 does its own hashing.
    command += " && openssl pkeyutl -sign -rawin -inkey" + file("key") + " -in" + file("message") + " -out" + file("sig");
    if (std::system(command.c_str()) != 0) std::abort();
    publicKey = ReadFile(root / "pub");
    const auto bytesOfSignature = ReadFile(root / "sig");
    std::copy(bytesOfSignature.begin(), bytesOfSignature.end(), signature.begin());
  }
  ~SignedArchive() { fs::remove_all(root); }

  fs::path root, archive;
  std::vector<uint8_t> publicKey;
  std::array<uint8_t, 64> signature{};
};

void VerifyFiftyMegabytes(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the key and archive are made once and the folder goes at exit.
  static SignedArchive update;
  for (auto _ : state) {
    // A rejected signature stops the run, so a quick refusal can't pass for a fast check.
    if (!kestrel::VerifyUpdateArchive(update.archive, "355", update.signature, update.publicKey)) std::abort();
  }
  // Widened before multiplying: 41 iterations already exceed a signed 32-bit int.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (50 << 20));
}
BENCHMARK(VerifyFiftyMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
