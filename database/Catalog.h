#pragma once
// Stored records and ID-sorted catalogs of them, read and written as chunk lists.
//
// A chunk list is [varint id][varint length][body] per stored field, ids ascending, ended by 00.
// A catalog is [varint count] then [varint ID][chunk list] per item.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/CatalogField.h"
#include "platform/Stream.h"

namespace kestrel {

// The description of one field, as GetVarData answers it.
struct TCatalogVarData {
  TCatalogFieldKind Kind = fkNone;
  void* Data = nullptr;
  int32_t Size = 0;
  int32_t IntDefault = 2147483647;
  uint8_t ByteDefault = 0;
  double DoubleDefault = 0;
  bool OmitIfEmpty = false;

  void SetData(TCatalogFieldKind kind, void* data, int32_t size);
  void SetInt(void* data, int32_t defaultValue);
  void SetBool(void* data, uint8_t defaultValue);
  void SetDouble(void* data, double defaultValue);
  void SetString(void* data, bool omitIfEmpty);
};

// Base of every stored record. A class lists its fields in Fields(); loading, saving, copying and
// initial values all follow that table.
class TCatalogBaseItem {
public:
  TCatalogBaseItem() = default;
  TCatalogBaseItem(const TCatalogBaseItem&) = delete;
  TCatalogBaseItem& operator=(const TCatalogBaseItem&) = delete;
  virtual ~TCatalogBaseItem() = default;

  virtual const TCatalogFields& Fields() const;

  // Describes the field with this id (Kind stays fkNone for an unknown id). When writing
  // (forReading false) a field that its table omits by content is answered as fkNone.
  void GetVarData(int32_t id, TCatalogVarData& varData, bool forReading);

  // Every field to its initial value: numbers and strings from the table, fixed blocks zeroed,
  // blocks emptied, nested catalogs cleared and nested records initialised. Classes with other
  // initial contents override it and call this first.
  virtual void Initialize();
  // Copies by chunk id through the stored form: any record into any other.
  virtual void Assign(const TCatalogBaseItem& source);
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
};

// A record with an ID and a name (whether and where the name is stored is the class's table).
class TCatalogItem : public TCatalogBaseItem {
public:
  explicit TCatalogItem(int32_t id = 0) : ID(id) {}
  virtual void SetID(int32_t id) { ID = id; }

  int32_t ID;
  std::string Name;
};

// An owning list of records of one class, kept in ascending ID order.
class TCatalog {
public:
  // Makes an item with the ID; a factory may carry what the items are built with.
  using Factory = std::function<std::unique_ptr<TCatalogItem>(int32_t id)>;

  explicit TCatalog(Factory itemClass) : itemClass_(std::move(itemClass)) {}
  TCatalog(const TCatalog&) = delete;
  TCatalog& operator=(const TCatalog&) = delete;
  virtual ~TCatalog() = default;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Item at a 0-based position; nullptr outside 0..Count-1.
  TCatalogItem* Items(int32_t index) const;
  // Item with this ID or nullptr.
  TCatalogItem* Find(int32_t id) const;
  // The item with this ID, created in its sorted place when missing.
  TCatalogItem* GetOrCreate(int32_t id);
  // Appends an item with the last ID + 1 (1 for an empty catalog).
  TCatalogItem* AddNext();
  // Removes the item with this ID and moves every later ID down by one.
  void Delete(int32_t id);
  // Removes the item with this ID; the others keep theirs.
  void Remove(int32_t id);
  // Items 1..count, each initialised.
  void Reset(int32_t count);
  void Clear();

  virtual void LoadItemFromStream(int32_t index, TStream& stream);
  // Reads a stored catalog item by item: each ID's chunk list goes into the item that select gives for
  // it, or is passed over when it gives none. What the catalog holds is left to select.
  static void ReadItems(TStream& stream, const std::function<TCatalogBaseItem*(int32_t id)>& select);
  virtual void SaveItemToStream(int32_t index, TStream& stream) const;
  virtual void Assign(const TCatalog& source);
  // On any failure the catalog is left empty and the error passes on.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;

private:
  size_t IndexOfOrCreate(int32_t id);

  Factory itemClass_;
  std::vector<std::unique_ptr<TCatalogItem>> items_;
};

// Runs load on the bytes [start, start + length) of stream as a stream of their own, so that a
// malformed body cannot read into what follows it. length must not reach past the end of stream.
template <class Load>
void LoadBounded(TStream& stream, int64_t start, int32_t length, Load&& load) {
  if (const uint8_t* memory = stream.Memory()) {
    TSpanStream window(std::span<const uint8_t>(memory + start, static_cast<size_t>(length)));
    load(window);
  } else {
    TStreamWindow window(stream, start, length);
    load(window);
  }
}

template <class T>
std::unique_ptr<TCatalogItem> CreateCatalogItem(int32_t id) {
  return std::make_unique<T>(id);
}

// A catalog whose items are of class T (T has a constructor taking the ID).
template <class T>
class TCatalogOf : public TCatalog {
public:
  TCatalogOf() : TCatalog(&CreateCatalogItem<T>) {}
  // Items made by factory (which must make items of class T).
  explicit TCatalogOf(Factory factory) : TCatalog(std::move(factory)) {}

  T* Items(int32_t index) const { return static_cast<T*>(TCatalog::Items(index)); }
  T* Find(int32_t id) const { return static_cast<T*>(TCatalog::Find(id)); }
  T* GetOrCreate(int32_t id) { return static_cast<T*>(TCatalog::GetOrCreate(id)); }
  T* AddNext() { return static_cast<T*>(TCatalog::AddNext()); }
};

// Helpers for per-ID lists (entry k belongs to ID k + 1): the entry or a neutral value.
template <class E>
E EntryOr(const std::vector<E>& list, int32_t count, int64_t index, E neutral) {
  if (index < 0 || index >= count || index >= static_cast<int64_t>(list.size())) return neutral;
  return list[static_cast<size_t>(index)];
}

}  // namespace kestrel
