/*
 * Packs named resource blocks into one table and finds them again, either in memory or in a
 * section of an ELF program file. For a program, ElfResources locates the section with
 * FindElfSection, reads its table once through ReadResourceTable and keeps only the entries; Find
 * then fetches a block's bytes on demand. Offsets in the table count from the start of the
 * section, so the section's own offset is added on reading. Sizes and offsets from a file are
 * checked against its length before use, and malformed data gives nothing instead of an exception.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/Files.h"

namespace kestrel {

namespace {

constexpr char kTableMark[4] = {'K', 'R', 'E', 'S'};
// Mark and count, and the smallest entry: two empty names, offset and length.
constexpr uint64_t kTableHeaderSize = 8;
constexpr uint64_t kSmallestEntrySize = 1 + 1 + 8 + 8;

void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Goes from the most significant byte to the least, so only the index depends on the byte order:
// the little-endian bytes 34 12 give 0x1234.
uint64_t GetNumber(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const uint8_t byte = bigEndian ? p[i] : p[bytes - 1 - i];
    value = (value << 8) | byte;
  }
  return value;
}

void PutName(std::vector<uint8_t>& out, const std::string& name) {
  // The length is stored in a single byte, hence the limit of 255.
  if (name.empty() || name.size() > 255) throw Exception("Resource names must have 1 to 255 bytes: \"" + name + "\"");
  out.push_back(static_cast<uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

std::string ReadName(TStream& stream) {
  const uint8_t length = stream.ReadByte();
  std::string name(length, '\0');
  stream.ReadBuffer(name.data(), length);
  return name;
}

uint64_t ReadLittle64(TStream& stream) {
  uint8_t bytes[8];
  stream.ReadBuffer(bytes, sizeof bytes);
  return GetNumber(bytes, 8, false);
}

// The bytes [offset, offset + length) of a stream, or nothing when they are not all there.
std::optional<std::vector<uint8_t>> ReadRange(TStream& stream, uint64_t offset, uint64_t length) {
  const int64_t size = stream.Size();
  // Compares length with what remains after offset; the sum offset + length could wrap round and
  // pass. The check also comes before the allocation, so a wild length reserves no memory.
  if (size < 0 || offset > static_cast<uint64_t>(size) || length > static_cast<uint64_t>(size) - offset) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  stream.SetPosition(static_cast<int64_t>(offset));
  if (stream.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

template <typename Entry>
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view type, std::string_view name) {
  // The first match wins, so an earlier entry hides a later one with the same type and name.
  for (const Entry& entry : entries) {
    if (SameResourceName(entry.Type, type) && SameResourceName(entry.Name, name)) return &entry;
  }
  return nullptr;
}

}  // namespace

std::vector<uint8_t> PackResources(const std::vector<ResourceBlock>& blocks) {
  std::vector<uint8_t> table(kTableMark, kTableMark + 4);
  PutLittle(table, blocks.size(), 4);
  uint64_t tableSize = kTableHeaderSize;
  // Offsets are written before the blocks, so the table's full size is needed first. One block
  // with type "A", name "B" and 5 bytes gives 8 + 18 + 2 = 28: its bytes start at 28 and the
  // result is 33 bytes long.
  for (const ResourceBlock& block : blocks) tableSize += kSmallestEntrySize + block.Type.size() + block.Name.size();
  uint64_t offset = tableSize;
  for (const ResourceBlock& block : blocks) {
    PutName(table, block.Type);
    PutName(table, block.Name);
    PutLittle(table, offset, 8);
    PutLittle(table, block.Bytes.size(), 8);
    offset += block.Bytes.size();
  }
  // Must follow the order of the loop above, which gave out the offsets.
  for (const ResourceBlock& block : blocks) table.insert(table.end(), block.Bytes.begin(), block.Bytes.end());
  return table;
}

std::optional<std::vector<ResourceEntry>> ReadResourceTable(TStream& section) {
  try {
    const int64_t signedSize = section.Size();
    if (signedSize < static_cast<int64_t>(kTableHeaderSize)) return std::nullopt;
    const auto size = static_cast<uint64_t>(signedSize);
    section.SetPosition(0);
    uint8_t header[kTableHeaderSize];
    section.ReadBuffer(header, sizeof header);
    if (std::memcmp(header, kTableMark, sizeof kTableMark) != 0) return std::nullopt;
    const uint64_t count = GetNumber(header + 4, 4, false);
    // Bounds the count by what the section could hold before memory is set aside: a section of 44
    // bytes has room for at most (44 - 8) / 18 = 2 entries.
    if (count > (size - kTableHeaderSize) / kSmallestEntrySize) return std::nullopt;
    std::vector<ResourceEntry> entries(static_cast<size_t>(count));
    for (ResourceEntry& entry : entries) {
      entry.Type = ReadName(section);
      entry.Name = ReadName(section);
      entry.Offset = ReadLittle64(section);
      entry.Length = ReadLittle64(section);
      // ElfResources relies on this when it adds the section's offset: each block lies within the
      // section.
      if (entry.Offset > size || entry.Length > size - entry.Offset) return std::nullopt;
    }
    return entries;
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}

std::optional<FileRange> FindElfSection(TStream& file, std::string_view name) {
  constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file
  constexpr uint32_t kExtendedIndex = 0xFFFF;
  try {
    const int64_t signedSize = file.Size();
    if (signedSize < 0) return std::nullopt;
    const auto fileSize = static_cast<uint64_t>(signedSize);
    uint8_t header[64] = {};
    file.SetPosition(0);
    const size_t headerRead = file.Read(header, sizeof header);
    // 52 bytes is a whole 32-bit ELF header; the 64-bit one needs 64 and is checked below. The
    // mark is split in two literals because \x would otherwise take the E as a further hex digit.
    if (headerRead < 52 || std::memcmp(header,
                                       "\x7F"
                                       "ELF",
                                       4) != 0)
      return std::nullopt;
    // Byte 4 gives the class, 1 for 32-bit and 2 for 64-bit; byte 5 the byte order, 1 for little
    // and 2 for big. Both steer every later read, so files for other machines can be read too.
    const bool wide = header[4] == 2;
    if ((header[4] != 1 && !wide) || (header[5] != 1 && header[5] != 2)) return std::nullopt;
    if (wide && headerRead < 64) return std::nullopt;
    const bool big = header[5] == 2;
    auto number = [big](const uint8_t* p, int bytes) { return GetNumber(p, bytes, big); };

    const int word = wide ? 8 : 4;
    // Section table offset, entry size, entry count and the index of the section holding the
    // names; the positions differ because addresses are wider in the 64-bit header.
    const uint64_t tableOffset = number(header + (wide ? 0x28 : 0x20), word);
    const uint64_t entrySize = number(header + (wide ? 0x3A : 0x2E), 2);
    uint64_t count = number(header + (wide ? 0x3C : 0x30), 2);
    uint64_t namesIndex = number(header + (wide ? 0x3E : 0x32), 2);
    const uint64_t neededEntrySize = wide ? 64 : 40;
    // Entries may be larger than the known fields, and the file's own size is used as the step.
    // These checks also keep the divisions below from dividing by zero and the subtractions from
    // wrapping.
    if (tableOffset == 0 || entrySize < neededEntrySize || tableOffset > fileSize) return std::nullopt;

    struct Section {
      uint64_t name, type, offset, size, link;
    };
    auto sectionAt = [&](uint64_t index) -> std::optional<Section> {
      // Only an entry lying wholly within the file is read.
      if (index >= (fileSize - tableOffset) / entrySize) return std::nullopt;
      uint8_t entry[64];
      file.SetPosition(static_cast<int64_t>(tableOffset + index * entrySize));
      file.ReadBuffer(entry, neededEntrySize);
      if (wide)
        return Section{number(entry, 4), number(entry + 4, 4), number(entry + 24, 8), number(entry + 32, 8),
                       number(entry + 40, 4)};
      return Section{number(entry, 4), number(entry + 4, 4), number(entry + 16, 4), number(entry + 20, 4),
                     number(entry + 24, 4)};
    };
    // Counts too large for the header are kept in section 0.
    if (count == 0 || namesIndex == kExtendedIndex) {
      const auto first = sectionAt(0);
      if (!first) return std::nullopt;
      // If section 0 gives no count either, it stays 0 and the test below answers nothing.
      if (count == 0) count = first->size;
      if (namesIndex == kExtendedIndex) namesIndex = first->link;
    }
    // Keeps the search loop within the number of entries the file can hold.
    if (count > (fileSize - tableOffset) / entrySize || namesIndex >= count) return std::nullopt;

    auto inFile = [fileSize](const Section& s) {
      return s.type != kNoBits && s.offset <= fileSize && s.size <= fileSize - s.offset;
    };
    const auto names = sectionAt(namesIndex);
    if (!names || !inFile(*names)) return std::nullopt;

    // The wanted name with its closing NUL, compared with each section's name in the name table.
    std::string wanted(name);
    wanted.push_back('\0');
    std::string candidate(wanted.size(), '\0');
    for (uint64_t i = 0; i < count; ++i) {
      const auto section = sectionAt(i);
      if (!section) return std::nullopt;
      // A name that cannot fit in the rest of the name table is no match, but the search goes on.
      // With 10 bytes of names, a name at 8 leaves 2, too few for ".a" and its NUL.
      if (section->name > names->size || wanted.size() > names->size - section->name) continue;
      file.SetPosition(static_cast<int64_t>(names->offset + section->name));
      file.ReadBuffer(candidate.data(), candidate.size());
      // The NUL takes part in the comparison, so ".ab" does not match ".a".
      if (candidate != wanted) continue;
      // The first section of that name decides; if it has no bytes in the file, later ones are not
      // tried.
      if (!inFile(*section)) return std::nullopt;
      return FileRange{section->offset, section->size};
    }
    return std::nullopt;
  } catch (const EStreamError&) {
    return std::nullopt;
  }
}

bool SameResourceName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // The sizes must be compared first: this form of std::equal would read past the end of a shorter
  // b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// ---- MemoryResources

void MemoryResources::Add(std::string type, std::string name, std::vector<uint8_t> bytes) {
  // Duplicates are not refused; Find returns the one added first.
  blocks_.push_back(ResourceBlock{std::move(type), std::move(name), std::move(bytes)});
}

std::optional<std::vector<uint8_t>> MemoryResources::Find(std::string_view type, std::string_view name) const {
  const ResourceBlock* block = FindEntry(blocks_, type, name);
  if (!block) return std::nullopt;
  return block->Bytes;
}

// ---- ElfResources

ElfResources::ElfResources(std::filesystem::path programFile) : path_(std::move(programFile)) {
  // A program file that cannot be opened or read counts as one without resources, so construction
  // does not fail for it.
  try {
    TFileStream file(path_, TFileMode::OpenRead);
    ReadTable(file);
  } catch (const std::exception&) {
    entries_.clear();
  }
}

ElfResources ElfResources::FromImage(std::vector<uint8_t> fileBytes) {
  ElfResources resources;
  resources.image_ = std::move(fileBytes);
  // Made over the member after the move, since fileBytes no longer holds the data. path_ stays
  // empty, which tells Find to read from image_.
  TSpanStream file(resources.image_);
  resources.ReadTable(file);
  return resources;
}

void ElfResources::ReadTable(TStream& file) {
  const auto section = FindElfSection(file, kResourceSectionName);
  if (!section) return;
  // The window makes positions count from the start of the section, as the table's offsets do.
  TStreamWindow contents(file, static_cast<int64_t>(section->Offset), static_cast<int64_t>(section->Length));
  auto entries = ReadResourceTable(contents);
  if (!entries) return;
  // Set together with the entries, and only once the whole table has been accepted.
  sectionOffset_ = section->Offset;
  entries_ = std::move(*entries);
}

std::optional<std::vector<uint8_t>> ElfResources::ReadBlock(TStream& file, const ResourceEntry& entry) const {
  // With the section at 4096, an entry at 28 is read from 4124. ReadRange checks the range again,
  // as the file may have become shorter since the table was read.
  return ReadRange(file, sectionOffset_ + entry.Offset, entry.Length);
}

std::optional<std::vector<uint8_t>> ElfResources::Find(std::string_view type, std::string_view name) const {
  const ResourceEntry* entry = FindEntry(entries_, type, name);
  if (!entry) return std::nullopt;
  try {
    if (path_.empty()) {
      TSpanStream file(image_);
      return ReadBlock(file, *entry);
    }
    // Opened for each lookup, so no file stays open between calls.
    TFileStream file(path_, TFileMode::OpenRead);
    return ReadBlock(file, *entry);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reads the table afresh on every call; keep the result when looking up several resources.
ElfResources ProgramResources() { return ElfResources(ProgramPath()); }

}  // namespace kestrel
