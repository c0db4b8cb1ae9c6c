#pragma once
// Small ELF files made in memory, with the sections a test asks for.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::test {

struct ElfSection {
  std::string Name;
  std::vector<uint8_t> Bytes;
  uint32_t Type = 1;  // program data; 8 takes no room in the file
};

struct ElfLayout {
  bool Wide = true;  // 64 bits, else 32
  bool BigEndian = false;
  bool ExtendedCount = false;      // the section count kept in section 0
  bool ExtendedNameIndex = false;  // the name table's index kept in section 0
};

// Header, the sections' bytes, the name table (last section), then the section headers; section 0
// is the empty one.
std::vector<uint8_t> MakeElfImage(const std::vector<ElfSection>& sections, const ElfLayout& layout = {});

}  // namespace kestrel::test
