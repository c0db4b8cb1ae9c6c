#pragma once
// Resources carried inside a program file: typed, named blocks of bytes (numbered resources are
// named by their decimal number, "117"). The build packs them into the ELF section
// ".kestrel_resources" of the program after linking; the reader finds that section through the
// file's section headers and reads what it needs with bounds checks, never loading or running the
// program, so it reads any program file as well as the running one.
//
// Section layout, numbers little-endian, offsets from the start of the section:
//   "KRES", count (u32),
//   count entries: type length (u8), type, name length (u8), name, offset (u64), length (u64),
//   then the blocks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Stream.h"

namespace kestrel {

inline constexpr std::string_view kResourceSectionName = ".kestrel_resources";

struct ResourceBlock {
  std::string Type;
  std::string Name;
  std::vector<uint8_t> Bytes;
};

struct ResourceEntry {
  std::string Type;
  std::string Name;
  uint64_t Offset = 0;  // from the start of the section
  uint64_t Length = 0;
};

// Where a block of a file lies.
struct FileRange {
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

// The section contents for these blocks, in their order. Raises Exception for a type or name that
// is empty or longer than 255 bytes.
std::vector<uint8_t> PackResources(const std::vector<ResourceBlock>& blocks);

// The table of a section whose contents are the whole stream; nothing when it is damaged (wrong
// mark, cut short, an entry reaching past the section).
std::optional<std::vector<ResourceEntry>> ReadResourceTable(TStream& section);

// The contents of the first section of that name in an ELF file (32 or 64 bits, either byte
// order); nothing when the stream holds no ELF file, lacks the section, or the section does not
// lie inside the file.
std::optional<FileRange> FindElfSection(TStream& file, std::string_view name);

// ASCII letters match whatever their case, as resource names always have.
bool SameResourceName(std::string_view a, std::string_view b);

class Resources {
 public:
  virtual ~Resources() = default;
  // The bytes of the resource of this type and name, or nothing.
  virtual std::optional<std::vector<uint8_t>> Find(std::string_view type, std::string_view name) const = 0;
};

// Resources held in memory, for tests.
class MemoryResources final : public Resources {
 public:
  MemoryResources() = default;
  explicit MemoryResources(std::vector<ResourceBlock> blocks) : blocks_(std::move(blocks)) {}
  // The first of equal names wins.
  void Add(std::string type, std::string name, std::vector<uint8_t> bytes);
  std::optional<std::vector<uint8_t>> Find(std::string_view type, std::string_view name) const override;

 private:
  std::vector<ResourceBlock> blocks_;
};

// The resources of a program file. The table is read once; each Find reads its block from the file
// again. A file that cannot be read, is no ELF file, has no resource section or a damaged table
// holds no resources; nothing here raises.
class ElfResources final : public Resources {
 public:
  explicit ElfResources(std::filesystem::path programFile);
  // The same over a whole file's bytes.
  static ElfResources FromImage(std::vector<uint8_t> fileBytes);

  // The table as read: empty for a file without resources.
  const std::vector<ResourceEntry>& Entries() const { return entries_; }
  // The first entry of equal names wins.
  std::optional<std::vector<uint8_t>> Find(std::string_view type, std::string_view name) const override;

 private:
  ElfResources() = default;
  void ReadTable(TStream& file);
  std::optional<std::vector<uint8_t>> ReadBlock(TStream& file, const ResourceEntry& entry) const;

  std::filesystem::path path_;
  std::vector<uint8_t> image_;  // the file's bytes when made from them
  uint64_t sectionOffset_ = 0;
  std::vector<ResourceEntry> entries_;
};

// The resources of the running program (ProgramPath()).
ElfResources ProgramResources();

}  // namespace kestrel
