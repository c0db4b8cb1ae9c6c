/*
 * Checks the chunk format that records and catalogs share, using small record classes whose field
 * tables tie a chunk id to a member and its default. Most tests go through Saved and Load, which
 * turn an object into spaced hex and back, so expected bytes can be written out by hand. The
 * ChunkList tests cover single records: which fields are left out, how each kind is stored, and
 * what happens to unknown, wrongly sized or truncated chunks. The Catalog tests cover item order,
 * IDs, factories and failed loads. In the hex, integers use 7-bit groups with the highest first.
 */
#include <gtest/gtest.h>

#include "database/Catalog.h"
#include "database/StreamUtils.h"
#include "tests/support/SampleRecord.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using test::HexBytes;
using test::TLeaf;
using test::TSample;
using test::ToHex;

std::string Saved(const TCatalogBaseItem& item) {
  TMemoryStream s;
  item.SaveToStream(s);
  return ToHex(s.Bytes());
}

std::string Saved(const TCatalog& catalog) {
  TMemoryStream s;
  catalog.SaveToStream(s);
  return ToHex(s.Bytes());
}

template <class T>
void Load(T& target, const std::string& hex) {
  TMemoryStream s(HexBytes(hex));
  target.LoadFromStream(s);
  // Leftover bytes mean the reader stopped early, which the field checks of the calling test could
  // miss.
  EXPECT_EQ(s.Remaining(), 0) << hex;
}

class TOneInt : public TCatalogItem {
public:
  // The member starts at 0 and Initialize replaces that with the table's default of 1, so the
  // first check below shows that the table was applied.
  explicit TOneInt(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override {
    // One table serves every object of the class; it holds member pointers, not values.
    static const TCatalogFields fields{field::Int<&TOneInt::Value>(1, 1)};
    return fields;
  }
  int32_t Value = 0;
};

TEST(ChunkList, RecordAtItsDefaultsIsOneZeroByte) {
  TOneInt item;
  EXPECT_EQ(item.Value, 1);
  EXPECT_EQ(Saved(item), "00");
  item.Value = 0;
  EXPECT_EQ(Saved(item), "01 01 00 00");
  // The item held 0, so getting 1 back shows that a missing chunk resets its field to the default.
  Load(item, "00");
  EXPECT_EQ(item.Value, 1);
}

class TAlwaysInt : public TCatalogItem {
public:
  explicit TAlwaysInt(int32_t id = 0) : TCatalogItem(id) { Initialize(); }
  const TCatalogFields& Fields() const override {
    static const TCatalogFields fields{field::IntAlways<&TAlwaysInt::Always>(1, 5), field::Int<&TAlwaysInt::Usual>(2, 5)};
    return fields;
  }
  int32_t Always = 0;
  int32_t Usual = 0;
};

TEST(ChunkList, AlwaysWrittenIntegerIsDescribedWithoutAnOmittedValue) {
  TAlwaysInt item;
  // Both fields hold 5, but only Always appears: chunk 1, length 1, value 5, then the end of the
  // record.
  EXPECT_EQ(Saved(item), "01 01 05 00");
  // The descriptor must not promise an omission the writer does not make.
  TCatalogVarData var;
  item.GetVarData(1, var, false);
  EXPECT_EQ(var.Kind, fkInteger);
  EXPECT_EQ(var.IntDefault, 2147483647);
  item.GetVarData(2, var, false);
  EXPECT_EQ(var.IntDefault, 5);
}

TEST(ChunkList, DefaultSampleWritesOnlyWhatItsTableRequires) {
  TSample sample;
  // B (initial 2, omitted at 1), the always-written label, the block, the nested catalog and item.
  EXPECT_EQ(Saved(sample), "02 01 02 03 05 28 4F 46 46 29 08 00 09 01 00 0A 01 00 00");
}

TEST(ChunkList, EveryKindRoundTripsByteForByte) {
  TSample sample;
  sample.A = 0;
  sample.B = 300;
  // Written as a chunk of length 0, since leaving it out would bring back the initial \"(OFF)\" on
  // load.
  sample.Label = "";
  sample.Flag = 1;
  sample.Ratio = 0.5;
  sample.Words = {1, 0x0203};
  sample.ListCount = 2;
  sample.List = {5, 0x1234, 9};  // only ListCount entries are written
  sample.Children.GetOrCreate(2)->Value = 3;
  sample.Children.GetOrCreate(1)->Name = "x";
  sample.Child.Value = -1;
  sample.Small = -2;
  sample.Name = "Zed";
  sample.Hidden = 77;  // id 1000: never written

  // 300 is 82 2C, or 2 * 128 + 44. Fixed blocks, word lists and doubles are little-endian instead,
  // so 0x0203 is 03 02 and 0x1234 is 34 12. Children were created as 2 then 1 but are stored in ID
  // order.
  const std::string golden =
      "01 01 00 "
      "02 02 82 2C "
      "03 00 "
      "04 01 01 "
      "05 08 00 00 00 00 00 00 E0 3F "
      "06 04 01 00 03 02 "
      "07 01 02 "
      "08 04 05 00 34 12 "
      "09 0B 02 01 02 01 78 00 02 01 01 03 00 "
      "0A 08 01 05 8F FF FF FF 7F 00 "
      "0B 05 8F FF FF FF 7E "
      "0C 03 5A 65 64 "
      "00";
  EXPECT_EQ(Saved(sample), ToHex(HexBytes(golden)));

  TSample loaded;
  Load(loaded, golden);
  EXPECT_EQ(loaded.A, 0);
  EXPECT_EQ(loaded.B, 300);
  EXPECT_EQ(loaded.Label, "");
  EXPECT_EQ(loaded.Flag, 1);
  EXPECT_EQ(loaded.Ratio, 0.5);
  EXPECT_EQ(loaded.Words[1], 0x0203);
  EXPECT_EQ(loaded.ListCount, 2);
  EXPECT_EQ(loaded.List, (std::vector<uint16_t>{5, 0x1234}));
  ASSERT_EQ(loaded.Children.Count(), 2);
  EXPECT_EQ(loaded.Children.Find(1)->Name, "x");
  EXPECT_EQ(loaded.Children.Find(2)->Value, 3);
  EXPECT_EQ(loaded.Child.Value, -1);
  EXPECT_EQ(loaded.Small, -2);
  EXPECT_EQ(loaded.Name, "Zed");
  EXPECT_EQ(loaded.Hidden, 0);
  EXPECT_EQ(Saved(loaded), ToHex(HexBytes(golden)));
}

TEST(ChunkList, StringChunkKeepsBytesAbove127) {
  TLeaf leaf;
  leaf.Name = "\x83\x65\x83\x58\xE9\xFF";  // Shift-JIS テス, then two Western bytes
  const std::string golden = "02 06 83 65 83 58 E9 FF 00";
  EXPECT_EQ(Saved(leaf), golden);
  TLeaf loaded;
  Load(loaded, golden);
  EXPECT_EQ(loaded.Name, leaf.Name);
}

TEST(ChunkList, InitialValueDiffersFromOmittedValue) {
  TSample sample;
  sample.B = 1;  // equal to the writer's default: left out, and read back as the initial 2
  TSample loaded;
  Load(loaded, Saved(sample));
  EXPECT_EQ(loaded.B, 2);
}

TEST(ChunkList, SkipsUnknownIdsAndMisSizedFixedChunks) {
  TSample sample;
  // 0x32 is unknown; chunk 6 with 3 bytes and chunk 4 with 2 bytes do not match their sizes.
  Load(sample, "32 03 AA BB CC 06 03 01 02 03 04 02 09 09 0B 01 05 00");
  // Words keeps its initial 7 and Flag its 0, because a chunk of the wrong size is passed over by
  // its stated length. Small, which comes after them, is therefore still read correctly.
  EXPECT_EQ(sample.Words[0], 7);
  EXPECT_EQ(sample.Flag, 0);
  EXPECT_EQ(sample.Small, 5);
  // Higher ids than the table knows, and id 1000, are read too.
  Load(sample, "87 68 01 09 00");
  EXPECT_EQ(sample.Hidden, 9);
}

TEST(ChunkList, IntegerHeldInSixteenBitsKeepsTheLowBits) {
  TSample sample;
  Load(sample, "0B 03 84 80 05 00");  // 0x10005
  // 84 80 05 is 4 * 16384 + 0 * 128 + 5 = 65541, and its low 16 bits are 5.
  EXPECT_EQ(sample.Small, 5);
}

TEST(ChunkList, OmittedByContentOnlyWhenWriting) {
  TSample sample;
  TCatalogVarData var;
  // With false the method answers for writing: Words still has its initial content, so fkNone
  // tells the writer to leave it out. With true it answers for reading and must give the address
  // and size to fill, whatever the content.
  sample.GetVarData(6, var, false);
  EXPECT_EQ(var.Kind, fkNone);
  sample.GetVarData(6, var, true);
  EXPECT_EQ(var.Kind, fkFixedBlock);
  EXPECT_EQ(var.Size, 4);
  EXPECT_EQ(var.Data, sample.Words.data());
  sample.GetVarData(2, var, false);
  EXPECT_EQ(var.Kind, fkInteger);
  EXPECT_EQ(var.IntDefault, 1);
  sample.GetVarData(3, var, false);
  EXPECT_EQ(var.Kind, fkString);
  EXPECT_FALSE(var.OmitIfEmpty);
  sample.GetVarData(99, var, true);
  EXPECT_EQ(var.Kind, fkNone);
}

TEST(ChunkList, BlockCountIsReconciledWithTheBytesRead) {
  // The count ends up between 0 and the number of whole entries: a claim of 5 with a 4-byte block
  // gives 4 / 2 = 2. Saving writes ListCount entries, so a larger count would ask for ones the
  // list does not hold.
  const struct {
    const char* hex;
    int32_t count;
    size_t entries;
  } cases[] = {
      {"07 01 05 08 04 01 00 02 00 00", 2, 2},  // count claims 5, block holds 2
      {"07 01 01 08 04 01 00 02 00 00", 1, 2},  // count below the block: kept
      {"07 01 03 00", 0, 0},                    // count without a block
      {"07 05 8F FF FF FF 7F 08 02 01 00 00", 0, 1},  // negative count
      {"07 01 02 08 03 01 00 02 00", 1, 1},     // odd length: one whole entry
  };
  for (const auto& c : cases) {
    TSample sample;
    Load(sample, c.hex);
    EXPECT_EQ(sample.ListCount, c.count) << c.hex;
    EXPECT_EQ(sample.List.size(), c.entries) << c.hex;
  }
}

TEST(ChunkList, LengthsBeyondTheDataFailBeforeAllocating) {
  // In order: a string of length -1, a block of 2147483647 bytes, an unknown chunk of 6 * 128 =
  // 768 bytes with one byte left, and a string of length -16. Skipping a chunk thus checks its
  // length as reading does.
  for (const char* hex : {"0C 8F FF FF FF 7F 00", "08 87 FF FF FF 7F", "32 86 00 00", "0C 8F FF FF FF 70"}) {
    TSample sample;
    TMemoryStream s(HexBytes(hex));
    EXPECT_THROW(sample.LoadFromStream(s), EReadError) << hex;
  }
}

TEST(ChunkList, NestedListCannotReadPastItsChunk) {
  // Chunk 10's body lacks the end of its chunk list; the bytes after it must not be taken for it.
  TSample sample;
  TMemoryStream s(HexBytes("0A 03 01 01 05 0C 02 68 69 00"));
  // Unbounded, the child would take 0C 02 68 69 as a chunk of its own and the last 00 as its end.
  EXPECT_THROW(sample.LoadFromStream(s), EReadError);

  // A nested catalog that claims two items but holds one.
  TMemoryStream c(HexBytes("09 04 02 01 00 00 02 00 00"));
  EXPECT_THROW(sample.LoadFromStream(c), EReadError);
}

TEST(ChunkList, AssignCopiesByChunkIdAcrossClasses) {
  TSample source;
  source.A = 42;
  source.Name = "n";
  source.Children.GetOrCreate(4)->Value = 8;
  TSample copy;
  copy.Assign(source);
  EXPECT_EQ(Saved(copy), Saved(source));
  EXPECT_EQ(copy.Children.Find(4)->Value, 8);

  TLeaf leaf;  // field 1 is Value, field 2 a string: A lands in Value, B's chunk id 2 is no string
  leaf.Assign(source);
  EXPECT_EQ(leaf.Value, 42);
}

TEST(ChunkList, AssignToItselfKeepsTheRecord) {
  TSample sample;
  sample.A = 42;
  sample.Children.GetOrCreate(2)->Value = 5;
  const std::string before = Saved(sample);
  // An Assign that cleared the target before copying would lose A and the children here.
  sample.Assign(sample);
  EXPECT_EQ(Saved(sample), before);
}

// A subclass adding a chunk of its own to its base's table, made by a factory that hands it a tag.
class TTaggedInt : public TOneInt {
public:
  // The base constructor runs first, with the base's table, and Extra is set to 0 after it.
  // Initialize has to run again here to give Extra its default of 5.
  TTaggedInt(int32_t id, const char* tag) : TOneInt(id), Tag(tag) { Initialize(); }
  const TCatalogFields& Fields() const override {
    // Chunk 2 is added to a copy of the base's entries, so Value keeps chunk 1.
    static const TCatalogFields fields(TOneInt::Fields(), {field::Int<&TTaggedInt::Extra>(2, 5)});
    return fields;
  }
  // Not in the field table, so it is neither saved nor loaded and comes from the factory alone.
  const char* Tag;
  int32_t Extra = 0;
};

TEST(Catalog, FactoriesMayCarryWhatTheirItemsAreBuiltWith) {
  const char* tag = "map";
  // Loading creates items by ID through this factory, which is how they get a tag that the bytes
  // do not carry.
  TCatalogOf<TTaggedInt> catalog([tag](int32_t id) { return std::make_unique<TTaggedInt>(id, tag); });
  Load(catalog, "02 04 01 01 03 02 01 00 00 07 00");  // item 4: Value 3, Extra 0; item 7: defaults
  ASSERT_EQ(catalog.Count(), 2);
  EXPECT_EQ(catalog.Find(4)->Tag, tag);
  EXPECT_EQ(catalog.Find(4)->Value, 3);
  EXPECT_EQ(catalog.Find(4)->Extra, 0);
  EXPECT_EQ(catalog.Find(7)->Value, 1);
  EXPECT_EQ(catalog.Find(7)->Extra, 5);
  EXPECT_EQ(Saved(catalog), "02 04 01 01 03 02 01 00 00 07 00");
}

TEST(Catalog, LoadsItemsInIdOrderWhateverTheStoredOrder) {
  // The stored count of 4 includes the repeated 1; saving writes 3, the number of items really
  // held.
  TCatalogOf<TLeaf> catalog;
  Load(catalog, "04 03 00 01 01 01 07 00 02 00 01 01 01 09 00");  // 3, 1, 2, and 1 again
  ASSERT_EQ(catalog.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(catalog.Items(i)->ID, i + 1);
  EXPECT_EQ(catalog.Find(1)->Value, 9);  // a repeated ID loads into the same item again
  EXPECT_EQ(Saved(catalog), "03 01 01 01 09 00 02 00 03 00");
}

TEST(Catalog, ListOperations) {
  TCatalogOf<TLeaf> catalog;
  EXPECT_EQ(catalog.Find(1), nullptr);
  EXPECT_EQ(catalog.AddNext()->ID, 1);
  catalog.Reset(5);
  for (int id = 1; id <= 5; ++id) catalog.Find(id)->Value = id * 10;
  EXPECT_EQ(catalog.Items(-1), nullptr);
  EXPECT_EQ(catalog.Items(5), nullptr);
  EXPECT_EQ(catalog.Find(10), nullptr);
  EXPECT_EQ(catalog.Find(0), nullptr);

  // The argument is an ID, not an index: item 2 goes and the later ones move down by one, so IDs
  // noted before a Delete may name another item afterwards.
  catalog.Delete(2);
  ASSERT_EQ(catalog.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(catalog.Items(i)->ID, i + 1);
  EXPECT_EQ(catalog.Find(2)->Value, 30);  // the former 3
  EXPECT_EQ(catalog.Find(4)->Value, 50);
  // An ID that is not present is ignored.
  catalog.Delete(9);
  EXPECT_EQ(catalog.Count(), 4);

  // Sparse IDs: inserted in order, found without the dense fast path.
  catalog.GetOrCreate(100)->Value = 1;
  catalog.GetOrCreate(50)->Value = 2;
  EXPECT_EQ(catalog.Items(4)->ID, 50);
  EXPECT_EQ(catalog.Find(100)->Value, 1);
  EXPECT_EQ(catalog.Find(51), nullptr);
  // The next ID is the largest plus one, not the count plus one, which would be 7 here.
  EXPECT_EQ(catalog.AddNext()->ID, 101);

  TCatalogOf<TLeaf> copy;
  copy.Assign(catalog);
  EXPECT_EQ(Saved(copy), Saved(catalog));
}

TEST(Catalog, AddNextAfterTheLargestIdWraps) {
  TCatalogOf<TLeaf> catalog;
  Load(catalog, "01 87 FF FF FF 7F 00");  // one item with ID 2147483647
  // 2147483647 + 1 wraps to the lowest ID, so the new item goes to the front and not to the end.
  EXPECT_EQ(catalog.AddNext()->ID, INT32_MIN);
  ASSERT_EQ(catalog.Count(), 2);
  EXPECT_EQ(catalog.Items(0)->ID, INT32_MIN);  // still in ID order
  EXPECT_EQ(catalog.Find(INT32_MIN), catalog.Items(0));
}

TEST(Catalog, TruncatedStreamAtEveryOffsetFailsAndLeavesItEmpty) {
  TCatalogOf<TSample> catalog;
  auto* first = catalog.GetOrCreate(1);
  first->Name = "first";
  first->ListCount = 1;
  first->List = {3};
  first->Children.GetOrCreate(2)->Value = 5;
  catalog.GetOrCreate(2)->Ratio = 2.0;
  TMemoryStream full;
  catalog.SaveToStream(full);
  const auto& bytes = full.Bytes();

  // The full length is left out because it alone loads. Prefix 0 lacks even the item count, and
  // the longest prefix lacks just the final 00.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TCatalogOf<TSample> target;
    // Filled beforehand, so a count of 0 shows that the failed load cleared the old items as well
    // as the partly read ones.
    target.Reset(3);
    TMemoryStream s(bytes.data(), n);
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << "prefix " << n;
    EXPECT_EQ(target.Count(), 0) << "prefix " << n;
  }
}

TEST(Catalog, HugeItemCountFailsAtOnce) {
  TCatalogOf<TLeaf> catalog;
  // The count reads as 2147483647, but the two bytes after it hold a single empty item with ID 1.
  TMemoryStream s(HexBytes("87 FF FF FF 7F 01 00"));
  EXPECT_THROW(catalog.LoadFromStream(s), EReadError);
}

TEST(Catalog, LoadsFromAFileStreamThroughBoundedWindows) {
  TSample sample;
  sample.Children.GetOrCreate(3)->Name = "abc";
  sample.Child.Value = 12;
  // Declared before the reading stream, so that stream is destroyed before the directory object.
  test::TempDir dir;
  {
    // The inner scope ends the writing stream before the same file is opened for reading.
    TFileStream out(dir / "s.bin", TFileMode::Create);
    sample.SaveToStream(out);
  }
  TSample loaded;
  TFileStream in(dir / "s.bin", TFileMode::OpenRead);
  loaded.LoadFromStream(in);
  EXPECT_EQ(Saved(loaded), Saved(sample));
}

}  // namespace
}  // namespace kestrel
