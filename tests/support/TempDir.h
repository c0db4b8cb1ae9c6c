#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::test {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes a file (creating its folders) and answers its path.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  std::filesystem::path Write(std::string_view relative, const std::vector<uint8_t>& bytes) const;

private:
  std::filesystem::path path_;
};

// Writes a file, creating its folders; raises when it cannot.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
// "01 0A ff" -> bytes; spaces ignored.
std::vector<uint8_t> HexBytes(std::string_view hex);
std::string ToHex(const std::vector<uint8_t>& bytes);

}  // namespace kestrel::test
