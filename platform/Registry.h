#pragma once
// A small registry kept in files: one store per hive (the current user's and the machine's), keys
// named by backslash paths matched without case (ASCII letters), holding string and 32-bit values.
//
// Store format (text, one file per hive, "user.reg" and "machine.reg" in the registry folder):
//   kestrel-registry<TAB>1                   first line
//   key<TAB><path>                           a key; "" is the hive's root; parents come first
//   sz<TAB><name><TAB><bytes>                a string value of the key above
//   dword<TAB><name><TAB><decimal>           a 32-bit value of the key above
// Fields are bytes as stored, with '%', tab, line breaks and other control bytes written as %HH.
// Blank lines are ignored; anything else makes the store damaged: it is then reported
// (ERegistryError) and never rewritten.
//
// Each call reads the store afresh, so separate programs see each other's changes; a change is
// made under a lock file ("<store>.lock") and written atomically.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Environment.h"
#include "platform/Exception.h"

namespace kestrel {

class ERegistryError : public Exception {
public:
  using Exception::Exception;
};

enum class RegistryHive { CurrentUser, LocalMachine };

class Registry {
public:
  explicit Registry(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // $KESTREL_REGISTRY_DIR, else $XDG_CONFIG_HOME/kestrel/registry, else $HOME/.config/kestrel/registry.
  // Raises Exception when none of these variables is set.
  static std::filesystem::path DefaultFolder(const Environment& environment);

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path StorePath(RegistryHive hive) const;

  // Reading: a missing store is an empty hive; a damaged one raises ERegistryError.
  bool KeyExists(RegistryHive hive, std::string_view key) const;
  // Names of the direct subkeys, sorted without case.
  std::vector<std::string> SubKeys(RegistryHive hive, std::string_view key) const;
  std::vector<std::string> ValueNames(RegistryHive hive, std::string_view key) const;
  // Nothing when the key or value is missing or the value is of the other type.
  std::optional<std::string> ReadString(RegistryHive hive, std::string_view key, std::string_view name) const;
  std::optional<uint32_t> ReadDword(RegistryHive hive, std::string_view key, std::string_view name) const;

  // Writing creates the key and its parents. Raises ERegistryError for a damaged store and
  // EFOpenError / EWriteError when the store cannot be written.
  void CreateKey(RegistryHive hive, std::string_view key);
  void WriteString(RegistryHive hive, std::string_view key, std::string_view name, std::string_view value);
  void WriteDword(RegistryHive hive, std::string_view key, std::string_view name, uint32_t value);
  // False when there was no such value.
  bool DeleteValue(RegistryHive hive, std::string_view key, std::string_view name);
  // False when there is no such key, for the root, and when the key still has subkeys.
  bool DeleteKey(RegistryHive hive, std::string_view key);

  // Larger stores are reported as damaged.
  static constexpr size_t kMaxStoreSize = 16 << 20;

private:
  std::filesystem::path folder_;
};

}  // namespace kestrel
