/*
 * Sets up a temporary home for the installer tests, makes payloads to install into it and reads
 * back what an installation left. TemporaryHome points a fixed environment and a registry at
 * folders below one temporary folder; XDG_CACHE_HOME, which belongs to the whole process, is
 * changed as well and put back by the destructor. MakePayload stages a tree such as GameTree, zips
 * it and hands over the bytes. Snapshot later reads a folder into a map of the same shape, where
 * InstalledName gives the key for a stored name.
 */
#include "tests/tools/installer/HomeFixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/tools/common/ZipFixtures.h"

namespace kestrel::test {

namespace fs = std::filesystem;

// The initialisers build on dir_, which works because the class declares it before environment_
// and registry_.
TemporaryHome::TemporaryHome()
    : environment_(FixedEnvironment({{"HOME", (dir_ / "home").string()},
                                     {"XDG_CONFIG_HOME", (dir_ / "home/.config").string()},
                                     {"XDG_DATA_HOME", (dir_ / "home/.local/share").string()},
                                     {"XDG_DATA_DIRS", (dir_ / "system").string()},
                                     {"PATH", "/usr/local/bin:/usr/bin:/bin"}})),
      registry_(dir_ / "home/.config/kestrel/registry") {
  dir_.Write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
  fs::create_directories(Desktop());
  fs::create_directories(Documents());
  fs::create_directories(JobsFolder());
  // fc-cache, run by the installation, keeps its cache here rather than in the real home.
  if (const char* old = std::getenv("XDG_CACHE_HOME")) {
    // The flag tells a variable that was unset from one that was empty. The text is copied because
    // setenv may invalidate what getenv points at.
    hadCacheHome_ = true;
    oldCacheHome_ = old;
  }
  ::setenv("XDG_CACHE_HOME", (dir_ / "home/.cache").c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
  if (hadCacheHome_) {
    ::setenv("XDG_CACHE_HOME", oldCacheHome_.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

StagedTree GameTree() {
  const std::string mark = "#!/bin/sh\necho \"$0 $*\" >> ran.txt\n";
  StagedTree tree;
  tree["Skyforge.exe"] = {"#!/bin/sh\n# the game\n" + mark, 0755};
  tree["Launcher.exe"] = {mark, 0755};
  tree["Uninstall.exe"] = {"#!/bin/sh\n# the uninstaller\n", 0755};
  tree["Manuel.exe"] = {"#!/bin/sh\n# the manual\n", 0755};
  tree["ORIGINAL.DLL"] = {std::string(5000, '\x7f') + "library", 0644};
  tree["Kestrel.ini"] = {"[Kestrel]\r\nFullPackageFlag=1\r\n", 0644};
  tree["Kestrel.ldb"] = {std::string(70000, 'd'), 0644};
  tree["Map0001.lmu"] = {"map", 0444};
  tree["CharSet/Hero.png"] = {"png bytes", 0644};
  tree["Music/Theme/Title.mid"] = {"MThd", 0644};
  // The literal is split after \x82 because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it.
  tree["Donn\x82" "es/Pr\x88" "t.txt"] = {"accents", 0644};
  return tree;
}

std::vector<uint8_t> MakePayload(const TempDir& dir, const StagedTree& tree) {
  const fs::path staged = dir / "staged";
  fs::remove_all(staged);
  for (const auto& [name, file] : tree) {
    const fs::path path = staged / name;
    fs::create_directories(path.parent_path());
    // The mode is set after the writing, since a file with 0444 could not be opened for writing by
    // an ordinary user.
    WriteFileBytes(path, file.bytes);
    ::chmod(path.c_str(), file.mode);
  }
  const fs::path archive = dir / "payload.zip";
  // zip adds to an archive that exists, so items of an earlier payload would stay in it.
  fs::remove(archive);
  RunCommand("cd " + ShellQuote(staged.string()) + " && LC_ALL=C zip -q -r " + ShellQuote(archive.string()) + " .");
  return ReadFileBytes(archive);
}

// Just the two accented bytes of GameTree are translated. Another one in a tree would stay raw
// here and needs a branch of its own.
std::string InstalledName(const std::string& stored) {
  std::string name;
  for (const char c : stored) {
    if (c == '\x82') {
      name += "é";
    } else if (c == '\x88') {
      name += "ê";
    } else {
      name += c;
    }
  }
  return name;
}

std::map<std::string, StagedFile> Snapshot(const fs::path& folder) {
  std::map<std::string, StagedFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) throw std::runtime_error("cannot read " + name);
    if (S_ISDIR(st.st_mode)) {
      files[name + "/"] = {"", st.st_mode & 07777};
    } else {
      const std::vector<uint8_t> bytes = ReadFileBytes(entry.path());
      files[name] = {std::string(bytes.begin(), bytes.end()), st.st_mode & 07777};
    }
  }
  return files;
}

int RunStatus(const std::string& command, std::string* output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    if (output) output->append(buffer, n);
  }
  // This is a wait status: an exit code of 1 arrives as 256, so anything but a comparison with 0
  // needs WIFEXITED and WEXITSTATUS.
  return ::pclose(pipe);
}

}  // namespace kestrel::test
