#pragma once
// The settings the tools carry as a "FILE" resource: configuration records stored back to back,
// no header, no padding. Each record is
//   key     ASCII, at most 255 characters, then a NUL
//   type    u32 little-endian: ConfigString or ConfigInt16
//   length  u32 little-endian: number of value bytes that follow
//   value   a ConfigString counts its closing NUL; a ConfigInt16 is 2 bytes, little-endian
// A record of another type is kept as opaque bytes (a nested list selected by a path).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/Resources.h"

namespace kestrel {

enum ConfigType : uint32_t { ConfigInt16 = 0, ConfigString = 3 };

// A block that breaks the record format; the whole block is refused.
class EConfigError : public Exception {
public:
  using Exception::Exception;
};

struct ConfigEntry {
  std::string key;
  uint32_t type = 0;
  uint32_t length = 0;
  const uint8_t* value = nullptr;  // into the block: valid while the block is

  // The text of a ConfigString (up to its first NUL); nothing for an entry of another type.
  std::optional<std::string_view> String() const;
  // The number of a ConfigInt16; nothing for an entry of another type.
  std::optional<uint16_t> Int16() const;
};

// The bytes of the numbered resource (named by its decimal number) of that type; an empty block
// when there is none.
std::vector<uint8_t> LoadResourceBlock(const Resources& resources, int id, std::string_view type);

// Longest key before its NUL, and most records in one list.
constexpr size_t kMaxConfigKey = 255;
constexpr size_t kMaxConfigRecords = 65535;

// Lists the records of block. Path, keys separated by backslashes, selects a nested list: each key
// is looked for (exactly, first match) in the list the previous one selected, and the value of the
// matching record is listed. Nothing when a path key is not found. Raises EConfigError for a block
// (or selected value) that is not a well-formed record list.
std::optional<std::vector<ConfigEntry>> ReadConfigRecords(std::span<const uint8_t> block, std::string_view path = {});

// The entry with that key (compared exactly) that a consumer uses: the last one, since a later
// record wins. Nullptr when there is none.
const ConfigEntry* FindConfigEntry(const std::vector<ConfigEntry>& entries, std::string_view key);

}  // namespace kestrel
