#pragma once
// Per-ID byte lists of records (flags and resistance ranks): a count field plus a block of bytes,
// entry k belonging to ID k + 1. Lookups outside the list answer the list's neutral value.
#include <cstdint>
#include <vector>

#include "database/Catalog.h"

namespace kestrel {

// How many conditions and attributes the database holds. Condition and attribute lists are never
// saved longer than these counts; the game database answers them from its catalogs.
class TIdListLimits {
public:
  virtual ~TIdListLimits() = default;
  virtual int32_t ConditionCount() const = 0;
  virtual int32_t AttributeCount() const = 0;
};

// Fixed counts, for records that are saved apart from a database (and for tests).
class TFixedIdListLimits : public TIdListLimits {
public:
  TFixedIdListLimits(int32_t conditions, int32_t attributes) : conditions_(conditions), attributes_(attributes) {}
  int32_t ConditionCount() const override { return conditions_; }
  int32_t AttributeCount() const override { return attributes_; }

private:
  int32_t conditions_;
  int32_t attributes_;
};

// The entry of an ID (from 1); neutral for an ID below 1 or beyond the list.
inline uint8_t IdListEntry(const std::vector<uint8_t>& list, int32_t count, int64_t id, uint8_t neutral) {
  return EntryOr<uint8_t>(list, count, id - 1, neutral);
}

// Resizes a list to n entries (n below 0 counts as 0); new entries take the neutral value.
void ResizeIdList(std::vector<uint8_t>& list, int32_t& count, int32_t n, uint8_t neutral);

// Cuts a list after its last entry other than the neutral value, and to at most limit entries
// (a negative limit: no limit). Count and list agree afterwards.
void TrimIdList(std::vector<uint8_t>& list, int32_t& count, uint8_t neutral, int32_t limit);

// A catalog of records that hold condition and attribute lists. Once it has limits, every item it
// holds, loads or saves trims those lists against them. T has a member
// `const TIdListLimits* IdListLimits`.
template <class T>
class TIdListCatalogOf : public TCatalogOf<T> {
public:
  // limits must outlive the catalog (or be replaced); nullptr: trailing neutral entries only.
  void SetIdListLimits(const TIdListLimits* limits) {
    limits_ = limits;
    for (int32_t i = 0; i < this->Count(); ++i) this->Items(i)->IdListLimits = limits;
  }
  const TIdListLimits* IdListLimits() const { return limits_; }

  void LoadItemFromStream(int32_t index, TStream& stream) override {
    if (limits_) this->Items(index)->IdListLimits = limits_;
    TCatalogOf<T>::LoadItemFromStream(index, stream);
  }
  // Items created after SetIdListLimits take the limits here at the latest.
  void SaveItemToStream(int32_t index, TStream& stream) const override {
    if (limits_) this->Items(index)->IdListLimits = limits_;
    TCatalogOf<T>::SaveItemToStream(index, stream);
  }

private:
  const TIdListLimits* limits_ = nullptr;
};

// Limits of a record: -1 (no limit) without a limits object.
inline int32_t ConditionLimit(const TIdListLimits* limits) { return limits ? limits->ConditionCount() : -1; }
inline int32_t AttributeLimit(const TIdListLimits* limits) { return limits ? limits->AttributeCount() : -1; }

}  // namespace kestrel
