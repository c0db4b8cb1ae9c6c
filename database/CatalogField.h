#pragma once
// Field tables: how a record class describes its stored fields, one chunk id each.
//
//   const TCatalogFields& TLcfMusic::Fields() const {
//     static const TCatalogFields fields{
//         field::String<&TLcfMusic::Name>(1, field::kAlwaysWrite, "(OFF)"),
//         field::Int<&TLcfMusic::FadeIn>(2, 0),
//     };
//     return fields;
//   }
//
// Each entry carries the value Initialize sets (initial) and the value the writer omits (omit-when);
// they differ for a few fields. Blocks name the count field they are paired with.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrel {

class TCatalogBaseItem;
class TCatalog;

// How one field is stored.
enum TCatalogFieldKind : uint8_t {
  fkInteger = 0,
  fkFixedBlock = 1,
  fkBlock = 2,
  fkString = 3,
  fkCatalog = 4,
  fkItem = 5,
  fkByte = 6,
  fkDouble = 7,
  fkNone = 8,
};

// Access to a heap block (a std::vector of trivially copyable entries) as bytes.
struct TCatalogBlockAccess {
  size_t EntrySize;
  size_t (*ByteSize)(const void* vec);
  const uint8_t* (*Bytes)(const void* vec);
  // Resizes to entryCount zeroed entries and answers the storage.
  uint8_t* (*Resize)(void* vec, size_t entryCount);
  void (*Clear)(void* vec);
};

struct TCatalogField {
  int32_t Id = 0;
  TCatalogFieldKind Kind = fkNone;
  // Address of the field inside the record (for fkCatalog / fkItem: the owned object).
  void* (*Address)(TCatalogBaseItem& item) = nullptr;
  int32_t Size = 0;  // stored size of fixed blocks, bytes (1) and doubles (8)

  // fkInteger: the member may be any integral type; values pass through int32.
  int32_t (*GetInt)(const TCatalogBaseItem& item) = nullptr;
  void (*SetInt)(TCatalogBaseItem& item, int32_t value) = nullptr;
  int32_t IntInitial = 0;
  int32_t IntDefault = 2147483647;

  uint8_t ByteInitial = 0;
  uint8_t ByteDefault = 0;
  double DoubleInitial = 0;
  double DoubleDefault = 0;

  const char* StringInitial = "";
  bool OmitIfEmpty = false;
  // Integers and bytes: written whatever their value.
  bool AlwaysWrite = false;

  // fkBlock
  const TCatalogBlockAccess* Block = nullptr;
  int32_t* (*Count)(TCatalogBaseItem& item) = nullptr;  // the paired count field, if any

  // Extra writer rule: the chunk is left out when this answers true (tables omitted by content).
  bool (*Omit)(const TCatalogBaseItem& item) = nullptr;

  // Leaves the chunk out of the written list when pred (a const member function of the record
  // answering bool) is true.
  template <auto Pred>
  TCatalogField OmitIf() const;
};

// A record class's fields, sorted by id, with a direct id lookup.
class TCatalogFields {
public:
  TCatalogFields(std::initializer_list<TCatalogField> fields);
  // A subclass's table: the base class's fields and its own.
  TCatalogFields(const TCatalogFields& base, std::initializer_list<TCatalogField> more);
  TCatalogFields() = default;

  std::span<const TCatalogField> All() const { return fields_; }
  const TCatalogField* Find(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= index_.size()) return nullptr;
    const int16_t i = index_[static_cast<size_t>(id)];
    return i < 0 ? nullptr : &fields_[static_cast<size_t>(i)];
  }

private:
  // Sorts the fields by id, checks the ids and builds the lookup.
  void Index();

  std::vector<TCatalogField> fields_;
  std::vector<int16_t> index_;
};

namespace field {

template <class T>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
  using Class = C;
  using Type = T;
};
template <auto M>
using ClassOf = typename MemberTraits<decltype(M)>::Class;
template <auto M>
using TypeOf = typename MemberTraits<decltype(M)>::Type;

template <class T>
struct IsUniquePtr : std::false_type {};
template <class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type {};

template <auto M>
void* AddressOf(TCatalogBaseItem& item) {
  auto& member = static_cast<ClassOf<M>&>(item).*M;
  if constexpr (IsUniquePtr<TypeOf<M>>::value) {
    return member.get();
  } else {
    return &member;
  }
}

template <auto M>
int32_t GetIntOf(const TCatalogBaseItem& item) {
  return static_cast<int32_t>(static_cast<const ClassOf<M>&>(item).*M);
}
template <auto M>
void SetIntOf(TCatalogBaseItem& item, int32_t value) {
  static_cast<ClassOf<M>&>(item).*M = static_cast<TypeOf<M>>(value);
}

template <class E>
const TCatalogBlockAccess* BlockAccessOf() {
  static_assert(std::is_trivially_copyable_v<E>);
  static const TCatalogBlockAccess access{
      sizeof(E),
      [](const void* v) { return static_cast<const std::vector<E>*>(v)->size() * sizeof(E); },
      [](const void* v) { return reinterpret_cast<const uint8_t*>(static_cast<const std::vector<E>*>(v)->data()); },
      [](void* v, size_t entries) {
        auto& vec = *static_cast<std::vector<E>*>(v);
        vec.assign(entries, E{});
        return reinterpret_cast<uint8_t*>(vec.data());
      },
      [](void* v) { static_cast<std::vector<E>*>(v)->clear(); },
  };
  return &access;
}

inline constexpr bool kAlwaysWrite = false;
inline constexpr bool kOmitIfEmpty = true;

// An integer chunk; omitted when equal to omitWhen (by default the initial value).
template <auto M>
TCatalogField Int(int32_t id, int32_t initial = 0) {
  static_assert(std::is_integral_v<TypeOf<M>>);
  TCatalogField f;
  f.Id = id;
  f.Kind = fkInteger;
  f.Address = &AddressOf<M>;
  f.GetInt = &GetIntOf<M>;
  f.SetInt = &SetIntOf<M>;
  f.IntInitial = initial;
  f.IntDefault = initial;
  return f;
}
template <auto M>
TCatalogField Int(int32_t id, int32_t initial, int32_t omitWhen) {
  TCatalogField f = Int<M>(id, initial);
  f.IntDefault = omitWhen;
  return f;
}
// An integer chunk that is always written.
template <auto M>
TCatalogField IntAlways(int32_t id, int32_t initial = 0) {
  TCatalogField f = Int<M>(id, initial);
  f.AlwaysWrite = true;
  return f;
}

// A one-byte chunk (a Boolean or small number held in a uint8_t).
template <auto M>
TCatalogField Byte(int32_t id, uint8_t initial = 0) {
  static_assert(std::is_same_v<TypeOf<M>, uint8_t>, "byte fields are uint8_t");
  TCatalogField f;
  f.Id = id;
  f.Kind = fkByte;
  f.Address = &AddressOf<M>;
  f.Size = 1;
  f.ByteInitial = initial;
  f.ByteDefault = initial;
  return f;
}
template <auto M>
TCatalogField Byte(int32_t id, uint8_t initial, uint8_t omitWhen) {
  TCatalogField f = Byte<M>(id, initial);
  f.ByteDefault = omitWhen;
  return f;
}
template <auto M>
TCatalogField ByteAlways(int32_t id, uint8_t initial = 0) {
  TCatalogField f = Byte<M>(id, initial);
  f.AlwaysWrite = true;
  return f;
}

template <auto M>
TCatalogField Double(int32_t id, double initial = 0, double omitWhen = 0) {
  static_assert(std::is_same_v<TypeOf<M>, double>);
  TCatalogField f;
  f.Id = id;
  f.Kind = fkDouble;
  f.Address = &AddressOf<M>;
  f.Size = 8;
  f.DoubleInitial = initial;
  f.DoubleDefault = omitWhen;
  return f;
}

template <auto M>
TCatalogField String(int32_t id, bool omitIfEmpty = kOmitIfEmpty, const char* initial = "") {
  static_assert(std::is_same_v<TypeOf<M>, std::string>);
  TCatalogField f;
  f.Id = id;
  f.Kind = fkString;
  f.Address = &AddressOf<M>;
  f.StringInitial = initial;
  f.OmitIfEmpty = omitIfEmpty;
  return f;
}

// Raw bytes of a fixed-size member (an array of bytes or 16-bit words); always written unless
// OmitIf says otherwise. Initialize zero-fills it.
template <auto M>
TCatalogField Fixed(int32_t id) {
  static_assert(std::is_trivially_copyable_v<TypeOf<M>>);
  TCatalogField f;
  f.Id = id;
  f.Kind = fkFixedBlock;
  f.Address = &AddressOf<M>;
  f.Size = static_cast<int32_t>(sizeof(TypeOf<M>));
  return f;
}

// A heap block (std::vector of entries) whose written length is Count x entry size, clipped to
// what the vector holds. After a load, Count is reconciled with the bytes read.
template <auto Vec, auto CountMember>
TCatalogField Block(int32_t id) {
  static_assert(std::is_same_v<TypeOf<CountMember>, int32_t>, "block counts are int32_t");
  using E = typename TypeOf<Vec>::value_type;
  TCatalogField f;
  f.Id = id;
  f.Kind = fkBlock;
  f.Address = &AddressOf<Vec>;
  f.Block = BlockAccessOf<E>();
  f.Count = [](TCatalogBaseItem& item) -> int32_t* { return &(static_cast<ClassOf<CountMember>&>(item).*CountMember); };
  return f;
}
// A heap block written whole, with no count field.
template <auto Vec>
TCatalogField Block(int32_t id) {
  using E = typename TypeOf<Vec>::value_type;
  TCatalogField f;
  f.Id = id;
  f.Kind = fkBlock;
  f.Address = &AddressOf<Vec>;
  f.Block = BlockAccessOf<E>();
  return f;
}

// An owned nested catalog (a member deriving from TCatalog, or a unique_ptr to one).
template <auto M>
TCatalogField Catalog(int32_t id) {
  TCatalogField f;
  f.Id = id;
  f.Kind = fkCatalog;
  f.Address = &AddressOf<M>;
  return f;
}

// An owned nested record (a member deriving from TCatalogBaseItem, or a unique_ptr to one).
template <auto M>
TCatalogField Item(int32_t id) {
  TCatalogField f;
  f.Id = id;
  f.Kind = fkItem;
  f.Address = &AddressOf<M>;
  return f;
}

template <class>
struct MethodTraits;
template <class C>
struct MethodTraits<bool (C::*)() const> {
  using Class = C;
};

}  // namespace field

template <auto Pred>
TCatalogField TCatalogField::OmitIf() const {
  using C = typename field::MethodTraits<decltype(Pred)>::Class;
  TCatalogField f = *this;
  f.Omit = [](const TCatalogBaseItem& item) { return (static_cast<const C&>(item).*Pred)(); };
  return f;
}

}  // namespace kestrel
