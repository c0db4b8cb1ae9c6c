/*
 * Parses a block of back-to-back records and follows backslash paths through records whose values
 * are record lists themselves. ListRecords does the parsing: ReadConfigRecords runs it on the
 * block, then again on the value that each path key selects. Entries copy their key but point into
 * the caller's bytes for their value, so the block must outlive them. Duplicate keys are kept: a
 * path takes the first match, FindConfigEntry the last.
 */
#include "tools/common/ConfigRecords.h"

#include <cstring>

namespace kestrel {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Record counts from 0 and is shown from 1. Offset is where the record starts in the list being
// read, which for a nested list is not its place in the whole block.
[[noreturn]] void Refuse(size_t record, size_t offset, const std::string& reason) {
  throw EConfigError("The configuration block is damaged: record " + std::to_string(record + 1) + " (byte " +
                     std::to_string(offset) + ") " + reason);
}

// Every record of the range, checked against the range's end before anything is taken from it.
std::vector<ConfigEntry> ListRecords(std::span<const uint8_t> range) {
  std::vector<ConfigEntry> entries;
  size_t position = 0;
  while (position < range.size()) {
    const size_t index = entries.size();
    if (index == kMaxConfigRecords) Refuse(index, position, "is one record too many");
    const uint8_t* key = range.data() + position;
    const size_t left = range.size() - position;
    // Looks at 256 bytes at most, so a key of 255 characters still has its NUL in reach and one of
    // 256 does not.
    const void* nul = std::memchr(key, 0, std::min(left, kMaxConfigKey + 1));
    if (!nul) {
      Refuse(index, position, left > kMaxConfigKey ? "has a key longer than 255 characters" : "has a key without its end");
    }
    const size_t keyLength = static_cast<const uint8_t*>(nul) - key;
    if (left - keyLength - 1 < 8) Refuse(index, position, "is cut short in its type and length");
    const uint8_t* header = key + keyLength + 1;
    ConfigEntry entry;
    entry.key.assign(reinterpret_cast<const char*>(key), keyLength);
    entry.type = ReadU32(header);
    entry.length = ReadU32(header + 4);
    const size_t valueAt = position + keyLength + 1 + 8;
    // Compared with the bytes that remain, because valueAt + length could wrap where size_t has 32
    // bits. The check on the header keeps valueAt within the range.
    if (entry.length > range.size() - valueAt) Refuse(index, position, "has a value running past the block's end");
    entry.value = range.data() + valueAt;
    if (entry.type == ConfigString && (entry.length == 0 || entry.value[entry.length - 1] != 0)) {
      Refuse(index, position, "has a string without its closing NUL");
    }
    if (entry.type == ConfigInt16 && entry.length != 2) Refuse(index, position, "has a 16-bit number whose length is not 2");
    position = valueAt + entry.length;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::optional<std::string_view> ConfigEntry::String() const {
  if (type != ConfigString || length == 0) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(value);
  return std::string_view(text, ::strnlen(text, length));
}

std::optional<uint16_t> ConfigEntry::Int16() const {
  if (type != ConfigInt16 || length != 2) return std::nullopt;
  return static_cast<uint16_t>(value[0] | value[1] << 8);
}

std::vector<uint8_t> LoadResourceBlock(const Resources& resources, int id, std::string_view type) {
  auto bytes = resources.Find(type, std::to_string(id));
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

std::optional<std::vector<ConfigEntry>> ReadConfigRecords(std::span<const uint8_t> block, std::string_view path) {
  std::vector<ConfigEntry> entries = ListRecords(block);
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view key = path.substr(start, end - start);
    // For "a\b" start goes 0, 2, 4 and the loop ends. A trailing backslash adds no key; a doubled
    // one looks for an empty key.
    start = end + 1;
    const ConfigEntry* match = nullptr;
    for (const ConfigEntry& entry : entries) {
      if (entry.key == key) {
        match = &entry;
        break;
      }
    }
    if (!match) return std::nullopt;
    // The new list is complete before the assignment frees the old one, which match points into.
    entries = ListRecords({match->value, match->length});
  }
  return entries;
}

const ConfigEntry* FindConfigEntry(const std::vector<ConfigEntry>& entries, std::string_view key) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

}  // namespace kestrel
