/*
 * Builds the archives the ZIP tests work on and turns folder trees into lists of text that can be
 * compared. Both archive makers assemble a shell command, quote the paths with ShellQuote and hand
 * it to RunCommand, which throws if it fails, so a returned path means that the tool succeeded.
 * The three listings build on one another: ListTree fixes the order, ListTreeWithModes adds size
 * and mode, and ListTreeWithHashes adds content or link target.
 */
#include "tests/tools/common/ZipFixtures.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kestrel::test {

namespace fs = std::filesystem;

// Reads until the command closes its output and only then collects the status, so the command
// can't block on a full pipe and the exception carries all that was read. The added redirection
// covers only the last command of a chain such as "cd x && zip y".
void RunCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[512];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + output);
}

// Nothing is special to the shell between single quotes except the quote itself, which is written
// by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void SetFileTime(const fs::path& path, int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  // AT_SYMLINK_NOFOLLOW sets the time of a link itself instead of its target.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

fs::path MakeInfoZip(const fs::path& archive, const fs::path& folder, const std::string& options,
                     const std::string& members) {
  // Changing into the folder makes zip store names relative to it, so the archive path has to be
  // absolute. Options and members are left unquoted because each may hold several words.
  RunCommand("cd " + ShellQuote(folder.string()) + " && zip -q " + options + " " + ShellQuote(archive.string()) + " " +
             members);
  return archive;
}

namespace {

// Bytes as a Python bytes literal.
std::string PythonBytes(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out = "b'";
  for (const char c : bytes) {
    // A plain char may be negative, and shifting it would give a negative index into digits.
    const auto byte = static_cast<uint8_t>(c);
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out + "'";
}

}  // namespace

fs::path MakePythonZip(const fs::path& archive, const std::vector<PythonZipItem>& items) {
  // zipfile takes names as text; latin-1 keeps every byte as it is.
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "def add(name, data, attributes, system, method, when):\n"
      "    info = zipfile.ZipInfo(name.decode('latin-1'), when)\n"
      "    info.create_system = system\n"
      "    info.compress_type = method\n"
      "    if attributes >= 0: info.external_attr = attributes\n"
      "    z.writestr(info, data)\n";
  // Items are written in the order given, so an item's position in the vector is its index in the
  // archive. Names and data are spelled as \x escapes throughout, so quotes, backslashes and zero
  // bytes can't break the script.
  for (const PythonZipItem& item : items) {
    script += "add(" + PythonBytes(item.name) + ", " + PythonBytes(item.data) + ", " +
              std::to_string(item.externalAttributes) + ", " + std::to_string(item.createSystem) + ", " +
              (item.deflate ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED") + ", (";
    for (int i = 0; i < 6; ++i) script += std::to_string(item.dateTime[i]) + (i < 5 ? ", " : "))\n");
  }
  script += "z.close()\n";
  const fs::path scriptPath = archive.string() + ".py";
  // The stream is a temporary that closes at the end of the statement, so the script is complete
  // on disk before python3 reads it.
  std::ofstream(scriptPath) << script;
  RunCommand("python3 " + ShellQuote(scriptPath.string()) + " " + ShellQuote(archive.string()));
  fs::remove(scriptPath);
  return archive;
}

std::vector<std::string> ListTree(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    // Links are tested first because is_directory follows them, and a link to a folder would
    // otherwise be listed as a folder.
    if (entry.is_symlink()) {
      name += "@";
    } else if (entry.is_directory()) {
      name += "/";
    }
    names.push_back(name);
  }
  // Directory iteration has no fixed order; sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListTreeWithModes(const fs::path& folder) {
  std::vector<std::string> lines;
  for (std::string name : ListTree(folder)) {
    // The mark is not part of the name on disk, and a slash at the end would make lstat follow a
    // link.
    if (name.ends_with("/") || name.ends_with("@")) name.pop_back();
    struct stat st;
    if (::lstat((folder / name).c_str(), &st) != 0) throw std::runtime_error("cannot read " + name);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
    // Folders and links count as 0 because their sizes depend on the file system. A line reads
    // "run.sh 18 755".
    const uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    lines.push_back((S_ISDIR(st.st_mode) ? name + "/" : name) + " " + std::to_string(size) + " " + mode);
  }
  return lines;
}

namespace {

std::string Sha256Hex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  char buffer[65536];
  // The last block is usually short and makes read fail, yet its bytes still count. A file of
  // 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    EVP_DigestUpdate(context, buffer, static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  std::string hex;
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

std::vector<std::string> ListTreeWithHashes(const fs::path& folder) {
  const std::vector<std::string> names = ListTree(folder);
  // Both lists come from ListTree in the same order, so names[i] belongs to lines[i] as long as
  // the folder doesn't change in between.
  std::vector<std::string> lines = ListTreeWithModes(folder);
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path path = folder / names[i];
    if (names[i].ends_with("@")) {
      lines[i] += " -> " + fs::read_symlink(folder / names[i].substr(0, names[i].size() - 1)).string();
    } else if (!names[i].ends_with("/")) {
      lines[i] += " " + Sha256Hex(path);
    }
  }
  return lines;
}

}  // namespace kestrel::test
