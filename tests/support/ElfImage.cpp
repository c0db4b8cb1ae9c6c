/*
 * Builds a relocatable ELF file from front to back in one buffer. The header is first reserved as
 * zeros, because the place of the section table is known only after the sections' bytes are in;
 * its fields are then patched in with PutAt, and the table is appended with Put. Both write in the
 * byte order of the layout.
 */
#include "tests/support/ElfImage.h"

namespace kestrel::test {

namespace {

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  void Put(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      // Picks the byte that belongs at place i: 0x1234 in 2 bytes becomes 12 34 in big-endian
      // order and 34 12 otherwise.
      const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
      out.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  // Overwrites bytes that must already be in out; it doesn't make the buffer grow.
  void PutAt(size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
  }
  std::vector<uint8_t> out;

 private:
  bool big_;
};

}  // namespace

std::vector<uint8_t> MakeElfImage(const std::vector<ElfSection>& sections, const ElfLayout& layout) {
  const bool wide = layout.Wide;
  const int word = wide ? 8 : 4;
  const size_t headerSize = wide ? 64 : 52;
  const size_t entrySize = wide ? 64 : 40;

  std::vector<ElfSection> all = sections;
  // The leading 0 makes offset 0 the empty name, which section 0 uses, so the first real name
  // starts at offset 1.
  std::vector<uint8_t> names{0};
  std::vector<uint32_t> nameOffsets;
  // Added before the names are gathered, so that the table holds its own name too; its bytes can
  // be set only after the loop.
  all.push_back(ElfSection{".shstrtab", {}, 3});
  for (const ElfSection& s : all) {
    nameOffsets.push_back(static_cast<uint32_t>(names.size()));
    names.insert(names.end(), s.Name.begin(), s.Name.end());
    names.push_back(0);
  }
  all.back().Bytes = names;

  Writer w(layout.BigEndian);
  w.out.assign(headerSize, 0);
  const uint8_t ident[] = {
      0x7F, 'E', 'L', 'F', static_cast<uint8_t>(wide ? 2 : 1), static_cast<uint8_t>(layout.BigEndian ? 2 : 1), 1};
  std::copy(std::begin(ident), std::end(ident), w.out.begin());
  std::vector<uint64_t> offsets;
  for (const ElfSection& s : all) {
    // A section of type 8 gets an offset as well, though no bytes follow, and its header still
    // tells its size.
    offsets.push_back(w.out.size());
    if (s.Type != 8) w.out.insert(w.out.end(), s.Bytes.begin(), s.Bytes.end());
  }
  while (w.out.size() % 8 != 0) w.out.push_back(0);
  const uint64_t tableOffset = w.out.size();
  // Section 0 is counted but not in all, so indexes in the file are one higher: one section asked
  // for gives a count of 3 and the name table index 2.
  const uint64_t count = all.size() + 1;
  const uint64_t namesIndex = all.size();

  w.PutAt(16, 1, 2);  // relocatable
  w.PutAt(18, 62, 2);
  w.PutAt(20, 1, 4);
  w.PutAt(wide ? 0x28 : 0x20, tableOffset, word);
  w.PutAt(wide ? 0x34 : 0x28, headerSize, 2);
  w.PutAt(wide ? 0x3A : 0x2E, entrySize, 2);
  // A count of 0 here sends the reader to the size field of section 0, and a name index of 0xFFFF
  // to its link field.
  w.PutAt(wide ? 0x3C : 0x30, layout.ExtendedCount ? 0 : count, 2);
  w.PutAt(wide ? 0x3E : 0x32, layout.ExtendedNameIndex ? 0xFFFF : namesIndex, 2);

  auto putEntry = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size, uint32_t link) {
    const size_t start = w.out.size();
    w.Put(name, 4);
    w.Put(type, 4);
    w.Put(0, word);  // flags
    w.Put(0, word);  // address
    w.Put(offset, word);
    w.Put(size, word);
    w.Put(link, 4);
    while (w.out.size() < start + entrySize) w.out.push_back(0);
  };
  putEntry(0, 0, 0, layout.ExtendedCount ? count : 0, layout.ExtendedNameIndex ? static_cast<uint32_t>(namesIndex) : 0);
  for (size_t i = 0; i < all.size(); ++i) {
    putEntry(nameOffsets[i], all[i].Type, offsets[i], all[i].Bytes.size(), 0);
  }
  return w.out;
}

}  // namespace kestrel::test
