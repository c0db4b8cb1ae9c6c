#pragma once
// Archives made at test time by independent tools: Info-ZIP zip for ordinary archives, python3's
// zipfile for items zip would never write (hostile names, links, chosen attributes).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::test {

// Runs a shell command; raises with its output when it fails.
void RunCommand(const std::string& command);
std::string ShellQuote(const std::string& text);

// Sets a file's access and modification times to seconds since 1970 (UTC).
void SetFileTime(const std::filesystem::path& path, int64_t seconds);

// Runs Info-ZIP zip in folder with options over the given members (e.g. "-r", "-0", "-P secret");
// answers the archive path.
std::filesystem::path MakeInfoZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                  const std::string& options, const std::string& members = ".");

struct PythonZipItem {
  std::string name;  // bytes as stored
  std::string data;
  int64_t externalAttributes = -1;  // -1: zipfile's default
  int createSystem = 3;             // host in the high byte of version made by
  bool deflate = true;
  int dateTime[6] = {2020, 5, 6, 7, 8, 10};
};
std::filesystem::path MakePythonZip(const std::filesystem::path& archive, const std::vector<PythonZipItem>& items);

// Every regular file, folder and link below folder (relative paths, sorted).
std::vector<std::string> ListTree(const std::filesystem::path& folder);
// The same with each entry's size and permission bits: "name size mode", mode in octal.
std::vector<std::string> ListTreeWithModes(const std::filesystem::path& folder);
// The same with each file's SHA-256 after its mode (a link's target in its place).
std::vector<std::string> ListTreeWithHashes(const std::filesystem::path& folder);

}  // namespace kestrel::test
