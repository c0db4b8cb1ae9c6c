/*
 * Reads and writes records as lists of chunks, each an ID, a length and data, closed by ID 0. A
 * record's Fields table gives the kind, address and defaults of its members, and the same table
 * drives resetting, loading, saving and lookup. A catalog owns items sorted by ID and stores a
 * count followed by each ID and record. Nested records and catalogs recurse through the same
 * methods. Loading resets a record first, so a chunk that is absent leaves the initial value.
 */
#include "database/Catalog.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "database/StreamUtils.h"

namespace kestrel {

// Doubles and blocks are copied as raw memory in both directions, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "stored doubles and words are little-endian");

// ---- TCatalogFields

TCatalogFields::TCatalogFields(std::initializer_list<TCatalogField> fields) : fields_(fields) { Index(); }

// Extends a copy of the base table; Index then sorts the merged list and throws if an added ID
// already exists in the base.
TCatalogFields::TCatalogFields(const TCatalogFields& base, std::initializer_list<TCatalogField> more)
    : fields_(base.fields_) {
  fields_.insert(fields_.end(), more.begin(), more.end());
  Index();
}

// Sorting puts equal IDs side by side, so comparing neighbours finds duplicates. SaveToStream also
// depends on the ascending order. The limit of 30000 on distinct IDs keeps each position within
// int16_t.
void TCatalogFields::Index() {
  std::stable_sort(fields_.begin(), fields_.end(),
                   [](const TCatalogField& a, const TCatalogField& b) { return a.Id < b.Id; });
  int32_t maxId = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].Id <= 0 || fields_[i].Id > 30000) throw std::logic_error("field id out of range");
    if (i > 0 && fields_[i].Id == fields_[i - 1].Id) throw std::logic_error("field id listed twice");
    maxId = std::max(maxId, fields_[i].Id);
  }
  // Maps an ID to its position, -1 where there is none: IDs 1 and 3 give {-1, 0, -1, 1}.
  index_.assign(static_cast<size_t>(maxId) + 1, -1);
  for (size_t i = 0; i < fields_.size(); ++i) index_[static_cast<size_t>(fields_[i].Id)] = static_cast<int16_t>(i);
}

// ---- TCatalogVarData

void TCatalogVarData::SetData(TCatalogFieldKind kind, void* data, int32_t size) {
  // Each setter fills the default that belongs to its kind and leaves the others from an earlier
  // call, so a caller must look at Kind first.
  Kind = kind;
  Data = data;
  Size = size;
  IntDefault = 2147483647;
}

void TCatalogVarData::SetInt(void* data, int32_t defaultValue) {
  Kind = fkInteger;
  Data = data;
  // Integers are stored as variable-length numbers, so there is no fixed size to report.
  Size = 0;
  IntDefault = defaultValue;
}

void TCatalogVarData::SetBool(void* data, uint8_t defaultValue) {
  Kind = fkByte;
  Data = data;
  Size = 1;
  ByteDefault = defaultValue;
}

void TCatalogVarData::SetDouble(void* data, double defaultValue) {
  Kind = fkDouble;
  Data = data;
  Size = 8;
  DoubleDefault = defaultValue;
}

void TCatalogVarData::SetString(void* data, bool omitIfEmpty) {
  Kind = fkString;
  Data = data;
  Size = 0;
  OmitIfEmpty = omitIfEmpty;
}

// ---- TCatalogBaseItem

namespace {

// Byte length a block field writes: Count entries, never more than the block holds.
size_t BlockWriteSize(const TCatalogField& f, TCatalogBaseItem& item, const void* vec) {
  const size_t held = f.Block->ByteSize(vec);
  if (!f.Count) return held;
  // A negative count writes nothing. A count of 5 with 4-byte entries and 12 bytes held writes 12,
  // not 20.
  const int32_t count = std::max(*f.Count(item), 0);
  return std::min(held, static_cast<size_t>(count) * f.Block->EntrySize);
}

// The Omit predicate comes first and wins even over AlwaysWrite. A field left out here reads back
// as its initial value, so it survives a round trip where its default and initial value agree.
// Blocks, catalogs and nested items are written even when empty unless Omit says otherwise.
bool IsOmitted(const TCatalogField& f, const TCatalogBaseItem& item, TCatalogBaseItem& self) {
  if (f.Omit && f.Omit(item)) return true;
  switch (f.Kind) {
    case fkInteger:
      return !f.AlwaysWrite && f.GetInt(item) == f.IntDefault;
    case fkByte:
      return !f.AlwaysWrite && *static_cast<const uint8_t*>(f.Address(self)) == f.ByteDefault;
    case fkDouble: {
      double value;
      // Copied out because the address is untyped. A NaN compares unequal to any default and is
      // therefore written.
      std::memcpy(&value, f.Address(self), sizeof value);
      return value == f.DoubleDefault;
    }
    case fkString:
      return f.OmitIfEmpty && static_cast<const std::string*>(f.Address(self))->empty();
    default:
      return false;
  }
}

void WriteChunkHeader(TStream& stream, int32_t id, size_t length) {
  WriteVarInt(stream, static_cast<uint32_t>(id), false);
  WriteVarInt(stream, static_cast<uint32_t>(length), false);
}

}  // namespace

// A plain base item knows no fields, so loading one passes over all chunks of a record; ReadItems
// uses this to skip items.
const TCatalogFields& TCatalogBaseItem::Fields() const {
  static const TCatalogFields none;
  return none;
}

void TCatalogBaseItem::GetVarData(int32_t id, TCatalogVarData& varData, bool forReading) {
  // Set first so that an unknown ID, or a field omitted for writing, is answered as fkNone.
  varData.Kind = fkNone;
  const TCatalogField* f = Fields().Find(id);
  if (!f) return;
  // Omission matters to a writer alone; a reader still needs the address of the field to fill it.
  if (!forReading && f->Omit && f->Omit(*this)) return;
  void* data = f->Address(*this);
  switch (f->Kind) {
    case fkInteger:
      // An always-written integer has no omitted value: answered as the setter-less default.
      varData.SetInt(data, f->AlwaysWrite ? 2147483647 : f->IntDefault);
      break;
    case fkByte:
      varData.SetBool(data, f->ByteDefault);
      break;
    case fkDouble:
      varData.SetDouble(data, f->DoubleDefault);
      break;
    case fkString:
      varData.SetString(data, f->OmitIfEmpty);
      break;
    case fkBlock:
      // The size reported is what would be saved, which can be less than the block holds.
      varData.SetData(fkBlock, data, static_cast<int32_t>(BlockWriteSize(*f, *this, data)));
      break;
    case fkFixedBlock:
      varData.SetData(fkFixedBlock, data, f->Size);
      break;
    case fkCatalog:
    case fkItem:
      varData.SetData(f->Kind, data, 0);
      break;
    case fkNone:
      break;
  }
}

// Resets nested records and catalogs too, so afterwards nothing of the earlier contents remains in
// the listed fields.
void TCatalogBaseItem::Initialize() {
  for (const TCatalogField& f : Fields().All()) {
    void* data = f.Address(*this);
    switch (f.Kind) {
      case fkInteger:
        f.SetInt(*this, f.IntInitial);
        break;
      case fkByte:
        *static_cast<uint8_t*>(data) = f.ByteInitial;
        break;
      case fkDouble:
        std::memcpy(data, &f.DoubleInitial, sizeof(double));
        break;
      case fkString:
        *static_cast<std::string*>(data) = f.StringInitial;
        break;
      case fkFixedBlock:
        std::memset(data, 0, static_cast<size_t>(f.Size));
        break;
      case fkBlock:
        f.Block->Clear(data);
        break;
      case fkCatalog:
        static_cast<TCatalog*>(data)->Clear();
        break;
      case fkItem:
        static_cast<TCatalogBaseItem*>(data)->Initialize();
        break;
      case fkNone:
        break;
    }
  }
}

void TCatalogBaseItem::Assign(const TCatalogBaseItem& source) {
  if (&source == this) return;  // Initialize would clear the source before it is read
  Initialize();
  // Copying goes through the stored form, so fields that saving leaves out, including those with
  // IDs above 999, end up at their initial values instead of the source's.
  TMemoryStream buffer;
  source.SaveToStream(buffer);
  buffer.SetPosition(0);
  LoadFromStream(buffer);
}

void TCatalogBaseItem::LoadFromStream(TStream& stream) {
  Initialize();
  const TCatalogFields& fields = Fields();
  for (;;) {
    const int32_t id = ReadVarInt(stream);
    if (id == 0) break;
    const int32_t length = ReadVarLength(stream);
    // Remembered so that the position can be set to the chunk's end however much of it the field
    // consumed.
    const int64_t start = stream.Position();
    if (const TCatalogField* f = fields.Find(id)) {
      void* data = f->Address(*this);
      switch (f->Kind) {
        case fkInteger:
          f->SetInt(*this, ReadVarInt(stream));
          break;
        case fkFixedBlock:
        case fkByte:
        case fkDouble:
          // A chunk of another size is ignored and the field keeps its initial value.
          if (length == f->Size) stream.ReadBuffer(data, static_cast<size_t>(length));
          break;
        case fkBlock: {
          // A trailing partial entry is dropped.
          const size_t entries = static_cast<size_t>(length) / f->Block->EntrySize;
          // Ten bytes with 4-byte entries make two entries, and 8 bytes are read; the jump after
          // the switch passes the other two.
          stream.ReadBuffer(f->Block->Resize(data, entries), entries * f->Block->EntrySize);
          break;
        }
        case fkString: {
          auto& text = *static_cast<std::string*>(data);
          text.resize(static_cast<size_t>(length));
          stream.ReadBuffer(text.data(), text.size());
          break;
        }
        case fkCatalog:
          LoadBounded(stream, start, length, [&](TStream& s) { static_cast<TCatalog*>(data)->LoadFromStream(s); });
          break;
        case fkItem:
          LoadBounded(stream, start, length,
                      [&](TStream& s) { static_cast<TCatalogBaseItem*>(data)->LoadFromStream(s); });
          break;
        case fkNone:
          break;
      }
    }
    // Also what skips chunks with unknown IDs. Without it, a field that reads less than its length
    // would shift all later chunks.
    stream.SetPosition(start + length);
  }

  // A count chunk may claim more entries than its block holds: keep only what was read.
  for (const TCatalogField& f : fields.All()) {
    if (f.Kind != fkBlock || !f.Count) continue;
    int32_t& count = *f.Count(*this);
    const size_t entries = f.Block->ByteSize(f.Address(*this)) / f.Block->EntrySize;
    // Done after the loop because the count and its block are separate chunks and may arrive in
    // either order. A count of 10 over three entries becomes 3, and a negative one becomes 0.
    count = static_cast<int32_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(entries)));
  }
}

void TCatalogBaseItem::SaveToStream(TStream& stream) const {
  // The table's accessors are shared by reading and writing; writing does not modify.
  auto& self = const_cast<TCatalogBaseItem&>(*this);
  for (const TCatalogField& f : Fields().All()) {
    // Fields above 999 can be reached through GetVarData but are not stored. The table is sorted,
    // so the first such ID ends the loop.
    if (f.Id > 999) break;
    if (IsOmitted(f, *this, self)) continue;
    void* data = f.Address(self);
    switch (f.Kind) {
      case fkInteger:
        WriteVarInt(stream, static_cast<uint32_t>(f.Id), false);
        // The last argument asks for the length in front of the number, which the loader reads
        // before the value.
        WriteVarInt(stream, static_cast<uint32_t>(f.GetInt(*this)), true);
        break;
      case fkFixedBlock:
      case fkByte:
      case fkDouble:
        WriteChunkHeader(stream, f.Id, static_cast<size_t>(f.Size));
        stream.Write(data, static_cast<size_t>(f.Size));
        break;
      case fkBlock: {
        const size_t size = BlockWriteSize(f, self, data);
        WriteChunkHeader(stream, f.Id, size);
        stream.Write(f.Block->Bytes(data), size);
        break;
      }
      case fkString: {
        const auto& text = *static_cast<const std::string*>(data);
        WriteChunkHeader(stream, f.Id, text.size());
        stream.Write(text.data(), text.size());
        break;
      }
      case fkCatalog:
      case fkItem: {
        // The length goes before the data, so nested contents are written to a buffer first to
        // learn their size.
        TMemoryStream nested;
        if (f.Kind == fkCatalog) {
          static_cast<const TCatalog*>(data)->SaveToStream(nested);
        } else {
          static_cast<const TCatalogBaseItem*>(data)->SaveToStream(nested);
        }
        WriteChunkHeader(stream, f.Id, nested.Bytes().size());
        stream.Write(nested.Bytes().data(), nested.Bytes().size());
        break;
      }
      case fkNone:
        break;
    }
  }
  // Ends the chunk list. No field can be mistaken for it, since Index rejects ID 0.
  WriteVarInt(stream, 0, false);
}

// ---- TCatalog

TCatalogItem* TCatalog::Items(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

TCatalogItem* TCatalog::Find(int32_t id) const {
  // The last item has the largest ID, so anything above it is absent.
  if (items_.empty() || items_.back()->ID < id) return nullptr;
  // Without gaps, ID n sits at position n - 1 and is found at once. With IDs 1, 2 and 5, a search
  // for 2 ends here and one for 5 goes on to the binary search.
  if (id >= 1 && id <= Count() && items_[static_cast<size_t>(id - 1)]->ID == id) {
    return items_[static_cast<size_t>(id - 1)].get();
  }
  // Items are kept sorted by ID, so a binary search finds what a scan from the start would.
  auto it = std::lower_bound(items_.begin(), items_.end(), id, [](const auto& item, int32_t v) { return item->ID < v; });
  return it != items_.end() && (*it)->ID == id ? it->get() : nullptr;
}

// Keeps the order that Find needs: a new largest ID is appended, another is inserted at its sorted
// place, and an existing one is reused. The index holds until the next insertion or removal.
size_t TCatalog::IndexOfOrCreate(int32_t id) {
  if (items_.empty() || items_.back()->ID < id) {
    items_.push_back(itemClass_(id));
    return items_.size() - 1;
  }
  auto it = std::lower_bound(items_.begin(), items_.end(), id, [](const auto& item, int32_t v) { return item->ID < v; });
  if (it == items_.end() || (*it)->ID != id) it = items_.insert(it, itemClass_(id));
  return static_cast<size_t>(it - items_.begin());
}

TCatalogItem* TCatalog::GetOrCreate(int32_t id) { return items_[IndexOfOrCreate(id)].get(); }

// After 2147483647 comes -2147483648, which sorts to the front; if that ID already exists, its
// item is returned instead of a new one.
TCatalogItem* TCatalog::AddNext() {
  if (items_.empty()) return GetOrCreate(1);
  // 32-bit arithmetic: after the largest ID comes the smallest (an ID read from a file may be either).
  return GetOrCreate(static_cast<int32_t>(static_cast<uint32_t>(items_.back()->ID) + 1u));
}

void TCatalog::Delete(int32_t id) {
  auto it = std::find_if(items_.begin(), items_.end(), [id](const auto& item) { return item->ID == id; });
  if (it == items_.end()) return;
  it = items_.erase(it);
  // Later items all move down by one, so order is kept and gaps stay: deleting 2 from 1, 2, 3, 5
  // leaves 1, 2, 4.
  for (; it != items_.end(); ++it) (*it)->SetID((*it)->ID - 1);
}

// Unlike Delete, the other items keep their IDs, which leaves a gap.
void TCatalog::Remove(int32_t id) {
  auto it = std::find_if(items_.begin(), items_.end(), [id](const auto& item) { return item->ID == id; });
  if (it != items_.end()) items_.erase(it);
}

// Leaves items 1 to count with no gaps, or an empty catalog when count is zero or negative.
void TCatalog::Reset(int32_t count) {
  Clear();
  for (int32_t id = 1; id <= count; ++id) GetOrCreate(id);
}

void TCatalog::Clear() { items_.clear(); }

// The index must be in range: Items answers nullptr otherwise and is not checked here.
void TCatalog::LoadItemFromStream(int32_t index, TStream& stream) { Items(index)->LoadFromStream(stream); }

void TCatalog::SaveItemToStream(int32_t index, TStream& stream) const { Items(index)->SaveToStream(stream); }

void TCatalog::Assign(const TCatalog& source) {
  if (&source == this) return;
  // Destroys the present items, so pointers obtained from this catalog earlier no longer hold.
  Clear();
  for (const auto& item : source.items_) GetOrCreate(item->ID)->Assign(*item);
}

// Reads the stored form of a catalog into items chosen by the caller. A null answer from select
// skips that item, but its chunks must still be read to reach the next one. If reading throws,
// items already loaded keep their new contents.
void TCatalog::ReadItems(TStream& stream, const std::function<TCatalogBaseItem*(int32_t id)>& select) {
  const int32_t count = ReadVarInt(stream);
  // Every item takes at least two bytes (its ID and the end of its chunk list).
  if (count < 0 || count > stream.Remaining() / 2) throw EReadError();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = ReadVarInt(stream);
    if (TCatalogBaseItem* item = select(id)) {
      item->LoadFromStream(stream);
    } else {
      TCatalogBaseItem passedOver;
      passedOver.LoadFromStream(stream);
    }
  }
}

void TCatalog::LoadFromStream(TStream& stream) {
  Clear();
  try {
    const int32_t count = ReadVarInt(stream);
    // Every item takes at least two bytes (its ID and the end of its chunk list).
    if (count < 0 || count > stream.Remaining() / 2) throw EReadError();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t id = ReadVarInt(stream);
      // If an ID occurs twice, the second record resets and refills the same item, so the last one
      // wins.
      LoadItemFromStream(static_cast<int32_t>(IndexOfOrCreate(id)), stream);
    }
  } catch (...) {
    // A failed load leaves the catalog empty rather than half filled, and the caller still gets
    // the exception.
    Clear();
    throw;
  }
}

// Items carry no length of their own; the 0 that closes each record's chunk list is what separates
// one from the next.
void TCatalog::SaveToStream(TStream& stream) const {
  WriteVarInt(stream, static_cast<uint32_t>(items_.size()), false);
  for (int32_t i = 0; i < Count(); ++i) {
    WriteVarInt(stream, static_cast<uint32_t>(items_[static_cast<size_t>(i)]->ID), false);
    SaveItemToStream(i, stream);
  }
}

}  // namespace kestrel
