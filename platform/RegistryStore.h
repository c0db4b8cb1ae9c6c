#pragma once
// The in-memory form of one registry hive and its text store (format described in Registry.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel {

struct RegistryValue {
  std::string name;
  bool isDword = false;
  std::string text;
  uint32_t number = 0;
};

struct RegistryKey {
  std::string path;  // normalised: components joined by one backslash, "" for the root
  std::vector<RegistryValue> values;
};

class RegistryStore {
public:
  // Raises ERegistryError (with origin and line) for anything but a well-formed store.
  static RegistryStore Parse(std::string_view text, const std::string& origin);
  std::string Serialize() const;

  // Backslash-separated, empty components dropped.
  static std::string Normalize(std::string_view path);

  RegistryKey* Find(std::string_view normalizedPath);
  const RegistryKey* Find(std::string_view normalizedPath) const;
  // Longer key paths are refused (Windows allows 255 characters a component; deep paths make
  // every lookup slow).
  static constexpr size_t kMaxKeyPath = 2048;

  // Creates the key and every missing parent; answers whether anything was created. Raises
  // ERegistryError for a path longer than kMaxKeyPath.
  bool Create(const std::string& normalizedPath);
  std::vector<std::string> SubKeys(std::string_view normalizedPath) const;
  bool Erase(std::string_view normalizedPath);

  static RegistryValue* FindValue(RegistryKey& key, std::string_view name);
  static const RegistryValue* FindValue(const RegistryKey& key, std::string_view name);

private:
  static std::string Fold(std::string_view path);

  std::vector<RegistryKey> keys_;
  std::unordered_map<std::string, size_t> index_;  // folded path -> position in keys_
};

// ASCII letters compared without case.
bool SameRegistryName(std::string_view a, std::string_view b);

}  // namespace kestrel
